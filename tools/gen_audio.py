#!/usr/bin/env python3
"""Synthesises the game's sound effects and music loops into data/audio/.

Effects are written as WAV (22050 Hz, mono, 16-bit PCM). Music loops are rendered the same way
into a temporary folder and then encoded to Ogg Vorbis with `oggenc` (package vorbis-tools);
without oggenc the music step is skipped with a message. Every sound comes from a fixed random
seed, so re-running the script gives the same files.

Music is rendered into a ring buffer exactly one loop long: the tail of any note that rings
past the end is added to the start, so the loop point has no click and no gap.

Usage: python3 tools/gen_audio.py [--out DIR] [--only NAME ...] [--no-music]
"""

import argparse
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import wave
from multiprocessing import Pool

RATE = 22050
TWO_PI = 2 * math.pi


# ---------------------------------------------------------------------------------------------
# Small building blocks
# ---------------------------------------------------------------------------------------------


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def mix_into(buf, sig, start=0, gain=1.0, ring=False):
    """Adds sig into buf at sample offset start; ring=True wraps past the end."""
    n = len(buf)
    if ring:
        for i, v in enumerate(sig):
            buf[(start + i) % n] += v * gain
        return
    end = min(n, start + len(sig))
    for i in range(max(0, start), end):
        buf[i] += sig[i - start] * gain


def env_adsr(n, a, d, s, r):
    """Attack/decay/sustain/release envelope over n samples (times in seconds)."""
    a, d, r = int(a * RATE), int(d * RATE), int(r * RATE)
    out = []
    for i in range(n):
        if i < a:
            v = i / max(a, 1)
        elif i < a + d:
            v = 1 - (1 - s) * (i - a) / max(d, 1)
        else:
            v = s
        if i > n - r:
            v *= max(0.0, (n - i) / max(r, 1))
        out.append(v)
    return out


def tone(freq, seconds, wave_shape="sine", decay=None, attack=0.005, release=0.02, vibrato=0.0,
         vib_rate=5.0, harmonics=None, glide_to=None):
    """One note. freq may glide to glide_to; decay is an exponential time constant."""
    n = int(seconds * RATE)
    out = [0.0] * n
    phase = 0.0
    harmonics = harmonics or {"sine": [(1, 1.0)],
                              "soft": [(1, 1.0), (2, 0.25), (3, 0.08)],
                              "tri": [(1, 1.0), (3, -1 / 9), (5, 1 / 25), (7, -1 / 49)],
                              "square": [(1, 1.0), (3, 1 / 3), (5, 1 / 5), (7, 1 / 7)],
                              "bell": [(1, 1.0), (2.76, 0.35), (5.4, 0.12)],
                              "organ": [(1, 1.0), (2, 0.5), (4, 0.2)]}[wave_shape]
    a_n, r_n = max(1, int(attack * RATE)), max(1, int(release * RATE))
    for i in range(n):
        t = i / RATE
        f = freq if glide_to is None else freq + (glide_to - freq) * (i / n)
        if vibrato:
            f *= 1 + vibrato * math.sin(TWO_PI * vib_rate * t)
        phase += TWO_PI * f / RATE
        v = 0.0
        for h, amp in harmonics:
            v += amp * math.sin(phase * h)
        e = 1.0
        if i < a_n:
            e = i / a_n
        if decay:
            e *= math.exp(-t / decay)
        if i > n - r_n:
            e *= (n - i) / r_n
        out[i] = v * e
    return out


def noise(seconds, rng, colour="white"):
    n = int(seconds * RATE)
    out = []
    b = 0.0
    for _ in range(n):
        w = rng.uniform(-1, 1)
        if colour == "brown":
            b = (b + 0.02 * w) / 1.02
            out.append(b * 3.5)
        else:
            out.append(w)
    return out


def lowpass(sig, cutoff):
    """One-pole low-pass; cutoff may be a number or a function of the sample index."""
    y = 0.0
    out = []
    for i, x in enumerate(sig):
        c = cutoff(i) if callable(cutoff) else cutoff
        a = 1 - math.exp(-TWO_PI * c / RATE)
        y += a * (x - y)
        out.append(y)
    return out


def highpass(sig, cutoff):
    lp = lowpass(sig, cutoff)
    return [x - l for x, l in zip(sig, lp)]


def bandpass(sig, centre, q=2.0):
    """Chamberlin state-variable band-pass; centre may be a function of the sample index."""
    low = band = 0.0
    out = []
    damp = 1.0 / q
    for i, x in enumerate(sig):
        fc = centre(i) if callable(centre) else centre
        f = 2 * math.sin(math.pi * min(fc, RATE / 6) / RATE)
        high = x - low - damp * band
        band += f * high
        low += f * band
        out.append(band)
    return out


def shape(sig, envelope):
    return [s * e for s, e in zip(sig, envelope)]


def fade(sig, fade_in=0.003, fade_out=0.02):
    n = len(sig)
    a, r = int(fade_in * RATE), int(fade_out * RATE)
    out = list(sig)
    for i in range(min(a, n)):
        out[i] *= i / a
    for i in range(min(r, n)):
        out[n - 1 - i] *= i / r
    return out


def normalise(sig, peak=0.85):
    m = max((abs(v) for v in sig), default=0.0)
    if m == 0:
        return sig
    g = peak / m
    return [v * g for v in sig]


def soft_limit(sig, drive=1.2):
    k = math.tanh(drive)
    return [math.tanh(v * drive) / k for v in sig]


def write_wav(path, sig):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        frames = bytearray()
        for v in sig:
            s = int(max(-1.0, min(1.0, v)) * 32767)
            frames += struct.pack("<h", s)
        w.writeframes(bytes(frames))


def note_freq(midi):
    return 440.0 * 2 ** ((midi - 69) / 12)


# ---------------------------------------------------------------------------------------------
# Sound effects (each returns samples in -1..1)
# ---------------------------------------------------------------------------------------------


def sfx_click(rng):
    s = tone(1400, 0.06, "sine", decay=0.012, attack=0.0005)
    n = noise(0.01, rng)
    mix_into(s, fade(highpass(n, 3000), 0.0005, 0.005), 0, 0.3)
    return s


def sfx_jump(rng):
    return tone(320, 0.26, "soft", glide_to=860, attack=0.005, release=0.08, decay=0.2)


def sfx_idle_switch(rng):
    s = silence(0.2)
    mix_into(s, tone(660, 0.08, "soft", decay=0.05), 0)
    mix_into(s, tone(990, 0.1, "soft", decay=0.06), int(0.07 * RATE))
    return s


def sfx_cry(rng):
    s = silence(0.9)
    for k, (f0, f1, at) in enumerate([(760, 560, 0.0), (700, 480, 0.3), (640, 380, 0.55)]):
        mix_into(s, tone(f0, 0.32, "soft", glide_to=f1, vibrato=0.03, vib_rate=9, attack=0.02, release=0.1),
                 int(at * RATE), 0.8 - k * 0.15)
    return s


def sfx_star_pickup(rng):
    s = silence(0.6)
    for k, m in enumerate([84, 88, 91, 96]):
        mix_into(s, tone(note_freq(m), 0.35, "bell", decay=0.12), int(k * 0.055 * RATE), 0.6)
    return s


def sfx_soul(rng):
    s = tone(300, 1.2, "soft", glide_to=900, vibrato=0.02, vib_rate=6, attack=0.15, release=0.4)
    t = tone(450, 1.2, "sine", glide_to=1350, attack=0.3, release=0.4)
    mix_into(s, t, 0, 0.4)
    trem = [0.6 + 0.4 * math.sin(TWO_PI * 7 * i / RATE) for i in range(len(s))]
    return shape(s, trem)


def sfx_win(rng):
    s = silence(1.45)
    for k, m in enumerate([72, 76, 79]):
        mix_into(s, tone(note_freq(m), 0.22, "soft", decay=0.15), int(k * 0.12 * RATE), 0.6)
    for m in (72, 76, 79, 84):
        mix_into(s, tone(note_freq(m), 1.05, "organ", decay=0.5, attack=0.01, release=0.3), int(0.38 * RATE), 0.3)
    return s


def sfx_loss(rng):
    s = silence(1.45)
    for k, m in enumerate([67, 66, 65]):
        mix_into(s, tone(note_freq(m), 0.34, "tri", attack=0.02, release=0.08, vibrato=0.01), int(k * 0.33 * RATE), 0.6)
    mix_into(s, tone(note_freq(64), 0.45, "tri", attack=0.02, release=0.2, vibrato=0.025, vib_rate=6), int(0.99 * RATE), 0.6)
    return s


def sfx_scroll(rng):
    s = silence(0.7)
    rustle = bandpass(noise(0.35, rng), 2500, 1.5)
    env = [math.sin(math.pi * i / len(rustle)) ** 2 for i in range(len(rustle))]
    mix_into(s, shape(rustle, env), 0, 0.8)
    mix_into(s, tone(note_freq(88), 0.4, "bell", decay=0.15), int(0.25 * RATE), 0.4)
    mix_into(s, tone(note_freq(93), 0.4, "bell", decay=0.15), int(0.33 * RATE), 0.35)
    return s


def loop_crossfade(sig, seconds, overlap):
    """Makes sig loop seamlessly: the extra tail is faded into the head."""
    n, f = int(seconds * RATE), int(overlap * RATE)
    out = sig[:n]
    for i in range(f):
        t = i / f
        out[i] = sig[i] * t + sig[n + i] * (1 - t)
    return out


def sfx_rain(rng):
    total = 4.0 + 0.5
    hiss = lowpass(highpass(noise(total, rng), 800), 5000)
    base = lowpass(noise(total, rng, "brown"), 600)
    s = [h * 0.35 + b * 0.5 for h, b in zip(hiss, base)]
    for _ in range(160):
        at = rng.uniform(0, total - 0.05)
        f = rng.uniform(1500, 4200)
        drop = tone(f, 0.03, "sine", decay=0.008, attack=0.0005, glide_to=f * 0.7)
        mix_into(s, drop, int(at * RATE), rng.uniform(0.05, 0.18))
    return loop_crossfade(s, 4.0, 0.5)


def sfx_thunder(rng):
    n = 2.6
    crack = highpass(noise(0.25, rng), 1500)
    crack = shape(crack, [math.exp(-i / (0.05 * RATE)) for i in range(len(crack))])
    rumble = lowpass(noise(n, rng, "brown"), lambda i: 300 - 200 * i / (n * RATE))
    env = [(1 - math.exp(-i / (0.05 * RATE))) * math.exp(-i / (0.9 * RATE)) * (1 + 0.4 * math.sin(i / RATE * 9)) for i in
           range(len(rumble))]
    s = shape(rumble, env)
    s = normalise(s, 0.9)
    mix_into(s, crack, 0, 0.5)
    return s


def sfx_walk(rng):
    s = tone(140, 0.12, "sine", decay=0.03, glide_to=90, attack=0.001)
    mix_into(s, fade(lowpass(noise(0.05, rng), 1200), 0.001, 0.03), 0, 0.4)
    return s


def sfx_hint(rng):
    s = silence(0.95)
    for k, m in enumerate([79, 83, 86, 91, 95]):
        mix_into(s, tone(note_freq(m), 0.5, "bell", decay=0.2), int(k * 0.07 * RATE), 0.45)
    sh = bandpass(noise(0.9, rng), lambda i: 3000 + 3000 * i / (0.9 * RATE), 4)
    mix_into(s, shape(sh, env_adsr(len(sh), 0.2, 0.3, 0.3, 0.3)), 0, 0.3)
    return s


def sfx_splash(rng):
    s = silence(0.7)
    burst = bandpass(noise(0.5, rng), lambda i: 2500 - 1800 * i / (0.5 * RATE), 1.2)
    mix_into(s, shape(burst, [math.exp(-i / (0.12 * RATE)) for i in range(len(burst))]), 0, 1.0)
    for k in range(6):
        f = rng.uniform(500, 1100)
        mix_into(s, tone(f, 0.06, "sine", glide_to=f * 1.8, decay=0.03), int(rng.uniform(0.1, 0.55) * RATE), 0.25)
    return s


def sfx_pop(rng):
    return tone(900, 0.1, "sine", glide_to=300, decay=0.04, attack=0.001)


def sfx_whoosh(rng):
    n = noise(0.55, rng)
    sweep = bandpass(n, lambda i: 400 + 2400 * math.sin(math.pi * i / (0.55 * RATE)), 1.5)
    return shape(sweep, [math.sin(math.pi * i / len(sweep)) ** 1.5 for i in range(len(sweep))])


def sfx_unlock(rng):
    s = silence(0.7)
    mix_into(s, fade(bandpass(noise(0.04, rng), 3000, 3), 0.0005, 0.01), 0, 0.8)
    mix_into(s, tone(note_freq(79), 0.4, "bell", decay=0.15), int(0.08 * RATE), 0.5)
    mix_into(s, tone(note_freq(86), 0.5, "bell", decay=0.2), int(0.2 * RATE), 0.5)
    return s


EFFECTS = {
    "click": sfx_click, "jump": sfx_jump, "idle_switch": sfx_idle_switch, "cry": sfx_cry,
    "star_pickup": sfx_star_pickup, "soul": sfx_soul, "win": sfx_win, "loss": sfx_loss,
    "scroll": sfx_scroll, "rain": sfx_rain, "thunder": sfx_thunder, "walk": sfx_walk,
    "hint": sfx_hint, "splash": sfx_splash, "pop": sfx_pop, "whoosh": sfx_whoosh,
    "unlock": sfx_unlock,
}

# ---------------------------------------------------------------------------------------------
# Music loops
# ---------------------------------------------------------------------------------------------

SCALES = {
    "major": [0, 2, 4, 5, 7, 9, 11],
    "minor": [0, 2, 3, 5, 7, 8, 10],
    "dorian": [0, 2, 3, 5, 7, 9, 10],
    "lydian": [0, 2, 4, 6, 7, 9, 11],
    "mixolydian": [0, 2, 4, 5, 7, 9, 10],
    "harmonic": [0, 2, 3, 5, 7, 8, 11],
    "hijaz": [0, 1, 4, 5, 7, 8, 10],
}

# name: root (MIDI), scale, tempo, chord degrees (one per bar), lead voice, rhythm feel, drums
TRACKS = {
    "music_menu": dict(root=60, scale="major", bpm=104, chords=[0, 5, 3, 4], lead="soft", feel="bouncy", drums=True,
                       seed=1),
    "music_story": dict(root=65, scale="major", bpm=72, chords=[0, 2, 3, 0, 5, 4], lead="flute", feel="calm",
                        drums=False, seed=2),
    "music_world_1": dict(root=67, scale="major", bpm=108, chords=[0, 3, 4, 0, 5, 3, 1, 4], lead="pluck",
                          feel="bouncy", drums=True, seed=3),
    "music_world_2": dict(root=57, scale="minor", bpm=84, chords=[0, 5, 2, 6], lead="bell", feel="calm", drums=False,
                          seed=4),
    "music_world_3": dict(root=62, scale="dorian", bpm=112, chords=[0, 3, 0, 6], lead="square", feel="bouncy",
                          drums=True, seed=5),
    "music_world_4": dict(root=63, scale="lydian", bpm=96, chords=[0, 1, 0, 4], lead="bell", feel="arp", drums=True,
                          seed=6),
    "music_world_5": dict(root=62, scale="harmonic", bpm=78, chords=[0, 5, 3, 4], lead="musicbox", feel="calm",
                          drums=False, seed=7),
    "music_world_6": dict(root=64, scale="hijaz", bpm=92, chords=[0, 6, 5, 0], lead="flute", feel="arp", drums=True,
                          seed=8),
    "music_world_7": dict(root=57, scale="mixolydian", bpm=88, chords=[0, 6, 3, 0], lead="pluck", feel="calm",
                          drums=True, seed=9),
    "music_world_8": dict(root=60, scale="lydian", bpm=80, chords=[0, 1, 5, 4], lead="musicbox", feel="arp",
                          drums=False, seed=10),
}

LEADS = {
    "soft": dict(wave_shape="soft", decay=0.35, attack=0.01, release=0.06),
    "pluck": dict(wave_shape="tri", decay=0.18, attack=0.003, release=0.05),
    "bell": dict(wave_shape="bell", decay=0.5, attack=0.003, release=0.1),
    "square": dict(wave_shape="square", decay=0.2, attack=0.005, release=0.05),
    "flute": dict(wave_shape="soft", attack=0.06, release=0.12, vibrato=0.006, vib_rate=5),
    "musicbox": dict(wave_shape="bell", decay=0.3, attack=0.002, release=0.08),
}


def degree_note(root, scale, degree, octave=0):
    steps = SCALES[scale]
    o, k = divmod(degree, len(steps))
    return root + steps[k] + 12 * (o + octave)


def bars_for(bpm, target=38.0):
    """Whole bars closest to the target length (rounded to the chord cycle by the caller)."""
    return max(8, round(target * bpm / 240))


def render_track(name):
    cfg = TRACKS[name]
    rng = random.Random(cfg["seed"])
    beat = 60 / cfg["bpm"]
    cycle = len(cfg["chords"])
    bars = bars_for(cfg["bpm"])
    bars = max(cycle, round(bars / cycle) * cycle)
    while bars * 4 * beat > 45:
        bars -= cycle
    while bars * 4 * beat < 30:
        bars += cycle
    total = int(bars * 4 * beat * RATE)
    buf = [0.0] * total
    root, scale = cfg["root"], cfg["scale"]
    lead = LEADS[cfg["lead"]]
    # a melodic motif per chord cycle, repeated with small variations so the loop feels composed
    motif = []
    pos = rng.choice([0, 2, 4])
    for _ in range(cycle * 8):
        step = rng.choice([-2, -1, -1, 0, 1, 1, 2, 3, -3])
        pos = max(-2, min(9, pos + step))
        motif.append(pos)
    rhythm_bouncy = [1, 0, 1, 1, 1, 0, 1, 0]
    rhythm_calm = [1, 0, 0, 0, 1, 0, 1, 0]
    for bar in range(bars):
        chord = cfg["chords"][bar % cycle]
        bar_start = bar * 4 * beat
        second_half = (bar // cycle) % 2 == 1
        # pad: the chord's three tones, slow attack
        for k in (0, 2, 4):
            f = note_freq(degree_note(root, scale, chord + k, -1))
            pad = tone(f, 4 * beat + 0.3, "sine", attack=0.4, release=0.5, vibrato=0.002, vib_rate=0.7)
            mix_into(buf, pad, int(bar_start * RATE), 0.06, ring=True)
        # bass: root on beats 1 and 3 (fifth on 3 in bouncy feels)
        for b, off in ((0, 0), (2, 4 if cfg["feel"] == "bouncy" else 0)):
            f = note_freq(degree_note(root, scale, chord + off, -2))
            mix_into(buf, tone(f, beat * 1.8, "tri", decay=0.6, attack=0.01, release=0.1),
                     int((bar_start + b * beat) * RATE), 0.28, ring=True)
        # melody
        if cfg["feel"] == "arp":
            for e in range(8):
                deg = chord + [0, 2, 4, 7, 4, 2, 4, 9][e] + (0 if not second_half else [0, 0, 1, 0, 0, -1, 0, 0][e])
                f = note_freq(degree_note(root, scale, deg, 1))
                mix_into(buf, tone(f, beat * 0.9, **lead), int((bar_start + e * beat / 2) * RATE), 0.16, ring=True)
        else:
            pattern = rhythm_bouncy if cfg["feel"] == "bouncy" else rhythm_calm
            for e in range(8):
                if not pattern[e]:
                    continue
                m = motif[(bar % cycle) * 8 + e]
                if second_half and e in (4, 6):
                    m += 1
                # lean towards chord tones on strong eighths
                if e in (0, 4):
                    m = chord + min((0, 2, 4, 7), key=lambda c: abs(chord + c - m))
                length = beat * (1.8 if cfg["feel"] == "calm" else 0.9)
                f = note_freq(degree_note(root, scale, m, 0 if cfg["lead"] != "musicbox" else 1))
                mix_into(buf, tone(f, length, **lead), int((bar_start + e * beat / 2) * RATE), 0.22, ring=True)
        # light drums
        if cfg["drums"]:
            for b in range(4):
                t0 = int((bar_start + b * beat) * RATE)
                if b in (0, 2):
                    kick = tone(110, 0.18, "sine", glide_to=45, decay=0.06, attack=0.001)
                    mix_into(buf, kick, t0, 0.35, ring=True)
                hat = fade(highpass(noise(0.04, rng), 6000), 0.0005, 0.03)
                mix_into(buf, hat, t0 + int(beat / 2 * RATE), 0.08, ring=True)
                if b in (1, 3):
                    snare = fade(bandpass(noise(0.12, rng), 1800, 1.0), 0.001, 0.1)
                    mix_into(buf, snare, t0, 0.12, ring=True)
    return soft_limit(normalise(buf, 0.8), 1.1)


def encode_ogg(wav_path, ogg_path, serial):
    # a fixed stream serial keeps the output identical from run to run
    subprocess.run(["oggenc", "-Q", "-q", "0", "-s", str(serial), "-o", ogg_path, wav_path], check=True)


def music_job(args):
    name, tmp, out_dir = args
    sig = render_track(name)
    wav_path = os.path.join(tmp, name + ".wav")
    write_wav(wav_path, sig)
    encode_ogg(wav_path, os.path.join(out_dir, name + ".ogg"), 1000 + TRACKS[name]["seed"])
    return name, len(sig) / RATE


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap.add_argument("--out", default=os.path.join(root, "data", "audio"))
    ap.add_argument("--only", nargs="*", default=None)
    ap.add_argument("--no-music", action="store_true")
    args = ap.parse_args(argv)
    os.makedirs(args.out, exist_ok=True)

    def wanted(name):
        return not args.only or name in args.only

    for name, fn in EFFECTS.items():
        if not wanted(name):
            continue
        rng = random.Random(sum(map(ord, name)))
        sig = fade(normalise(fn(rng), 0.8), 0.001, 0.01)
        write_wav(os.path.join(args.out, name + ".wav"), sig)
        print(f"{name}.wav {len(sig) / RATE:.2f} s")
    if args.no_music:
        return 0
    if shutil.which("oggenc") is None:
        print("oggenc not found (apt-get install vorbis-tools); music loops skipped", file=sys.stderr)
        return 1
    names = [n for n in TRACKS if wanted(n)]
    with tempfile.TemporaryDirectory() as tmp, Pool(min(len(names), os.cpu_count() or 1) or 1) as pool:
        for name, secs in pool.imap_unordered(music_job, [(n, tmp, args.out) for n in names]):
            print(f"{name}.ogg {secs:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
