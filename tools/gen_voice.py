#!/usr/bin/env python3
"""Speaks every subtitle line in English and writes data/audio/<clip>.wav.

The clip list comes from tools/voice_lines.json ([{"clip": "World_1_1", "key": "sub_portal"},
...]; a row may carry "text" instead of "key"), the words from data/lang/English.json. A clip
name that appears on several rows is spoken once, from its first row that has a key (the
localized line), so each clip matches the subtitle shown with it.

Needs espeak-ng and sox (apt-get install -y --no-install-recommends espeak-ng sox). The result
is 22050 Hz, mono, 16-bit PCM with 0.3 s of silence at the end, since a subtitle stays on
screen for exactly the length of its clip.

Usage: python3 tools/gen_voice.py [--out DIR] [--only CLIP ...]
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

VOICE = ["-v", "en-us+f3", "-s", "150", "-p", "60"]
TAIL_SECONDS = "0.3"
CLIP_NAME = re.compile(r"^World_[1-8]_[1-9][a-z]?$")


def load_lines(root):
    with open(os.path.join(root, "tools", "voice_lines.json"), encoding="utf-8") as fh:
        rows = json.load(fh)
    with open(os.path.join(root, "data", "lang", "English.json"), encoding="utf-8") as fh:
        texts = {item["key"]: item["value"] for item in json.load(fh)["items"]}
    lines = {}
    for row in rows:
        clip = row["clip"]
        if not CLIP_NAME.match(clip):
            # the clip name becomes a file name: accept only the game's own pattern
            raise SystemExit(f"gen_voice: unexpected clip name {clip!r}")
        if "key" in row:
            if row["key"] not in texts:
                raise SystemExit(f"gen_voice: {row['key']} is missing from English.json")
            if clip not in lines or not lines[clip][1]:
                lines[clip] = (texts[row["key"]], True)
        elif clip not in lines:
            lines[clip] = (row["text"], False)
    return {clip: text for clip, (text, _) in lines.items()}


def speak(text, out_path, tmp):
    raw = os.path.join(tmp, "raw.wav")
    # the text goes in on standard input, so no line can be taken for an option
    subprocess.run(["espeak-ng", *VOICE, "--stdin", "-w", raw], input=text.encode("utf-8"), check=True)
    subprocess.run(["sox", raw, "-r", "22050", "-c", "1", "-b", "16", "-e", "signed-integer", out_path,
                    "norm", "-1", "pad", "0", TAIL_SECONDS], check=True)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap.add_argument("--out", default=os.path.join(root, "data", "audio"))
    ap.add_argument("--only", nargs="*", default=None)
    args = ap.parse_args(argv)
    for tool in ("espeak-ng", "sox"):
        if shutil.which(tool) is None:
            print(f"gen_voice: {tool} not found (apt-get install espeak-ng sox)", file=sys.stderr)
            return 1
    lines = load_lines(root)
    os.makedirs(args.out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for clip, text in sorted(lines.items()):
            if args.only and clip not in args.only:
                continue
            speak(text, os.path.join(args.out, clip + ".wav"), tmp)
            print(f"{clip}.wav: {text}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
