#!/usr/bin/env python3
"""Writes every sprite of the game as an SVG file into data/sprites/.

One shared palette, one outline helper and a handful of shape helpers keep the whole set in a
single flat, friendly style. The output only uses what SDL2_image's built-in SVG rasteriser
understands: path, rect, circle, ellipse, polygon, polyline, line, g with transform, plain
paint attributes and linear/radial gradients (defined before use). Re-running the script
rewrites the same files byte for byte (all randomness is seeded per picture).

Usage: python3 tools/gen_art.py [--out DIR] [--only NAME_PREFIX ...]
"""

import argparse
import math
import os
import random
import sys

# ---------------------------------------------------------------------------------------------
# Palette
# ---------------------------------------------------------------------------------------------

OUT = "#3a2e3f"  # the soft dark outline used everywhere
OW = 4  # outline width in px at 100 px per world unit
WHITE = "#ffffff"
CREAM = "#fff6df"

SHELL = ("#5dae4b", "#8fd46a", "#3e8a3c")  # hero shell: base, light, dark
SKIN = ("#b9e07a", "#8fbf55")  # hero skin: base, shade
BELLY = "#f4dc8c"
SCARF = "#ef5b5b"
BRO_SHELL = ("#4f98d6", "#85c3f0", "#2f6fa8")  # the lost brother
BRO_SKIN = ("#c9e38c", "#9fc162")
BRO_SCARF = "#ffc93c"

STAR = ("#ffd23f", "#fff2a8", "#f2a31b")  # base, highlight, edge
WOOD = ("#c98b4f", "#e3ad72", "#9a6234")
STONE = ("#a7a5b3", "#c9c8d3", "#7d7b8c")
GOLD = ("#ffc93c", "#fff0a0", "#d9961a")
SILVER = ("#c9d1dc", "#f4f7fb", "#8d98a8")
BRONZE = ("#d58a4e", "#f1b987", "#a25c2a")
GREY = ("#b8b9c4", "#dcdde4", "#8b8c99")

UI_GREEN = ("#5cc45a", "#8fe07f", "#3c9a3e")
UI_TEAL = ("#3db4d0", "#7fd7ea", "#2a86a3")
UI_ORANGE = ("#ff9f1c", "#ffc766", "#d97b06")
UI_RED = ("#ef5b5b", "#ff9191", "#c03c45")
UI_GREY = ("#a9abb8", "#d3d4dd", "#7f8191")
PARCHMENT = ("#fbe7bf", "#fff5dc", "#e0bf85")
NIGHT_PANEL = ("#2e3557", "#454e7a", "#1d2240")

# Per-world colours: sky top, sky bottom, far, mid, near, ground top, ground soil.
WORLDS = {
    1: dict(name="forest", sky=("#7fc8f8", "#d8f1ff"), far="#9fd3b0", mid="#6cbb5e",
            near="#3f8f45", top="#6fc24f", soil="#9a6a3e", soil2="#7f5531"),
    2: dict(name="rain", sky=("#4d5b78", "#8e9bb3"), far="#6a7d8c", mid="#4d6b5a",
            near="#2f4a3f", top="#4f8d4a", soil="#6e5240", soil2="#574032"),
    3: dict(name="mine", sky=("#f3a76b", "#fbe0b5"), far="#c98f6a", mid="#9c6546",
            near="#5e3b2c", top="#a8774f", soil="#7a5239", soil2="#5f3e2b"),
    4: dict(name="water", sky=("#63c7d8", "#d3f3f2"), far="#8fb9c4", mid="#5f8fa3",
            near="#35606f", top="#8c9aa6", soil="#5f6b78", soil2="#4a5460"),
    5: dict(name="cemetery", sky=("#1c1f45", "#4a3f7a"), far="#3b3566", mid="#2a2650",
            near="#15142e", top="#4d6b4f", soil="#3f3347", soil2="#2f2737"),
    6: dict(name="desert", sky=("#f7c46c", "#fff1c9"), far="#e9b26e", mid="#e39b52",
            near="#b8733a", top="#f2c777", soil="#d9a35a", soil2="#c18a45"),
    7: dict(name="oasis", sky=("#ff8f6b", "#ffe0a3"), far="#f0a96f", mid="#5fae6a",
            near="#2f7a4f", top="#f5d38a", soil="#d9a861", soil2="#bf8c4a"),
    8: dict(name="snow", sky=("#a9d6f5", "#eef8ff"), far="#c3d9ec", mid="#e9f3fb",
            near="#7fa3c2", top="#f4f9ff", soil="#8aa7c0", soil2="#6f8da8"),
}

# ---------------------------------------------------------------------------------------------
# SVG writer and shape helpers
# ---------------------------------------------------------------------------------------------


def fmt(v):
    """Short decimal text for a number; other values pass through."""
    if isinstance(v, bool):
        return "1" if v else "0"
    if isinstance(v, (int, float)):
        s = f"{float(v):.2f}".rstrip("0").rstrip(".")
        return "0" if s in ("-0", "") else s
    return str(v)


def attrs(kw):
    out = []
    for k, v in kw.items():
        if v is None:
            continue
        out.append(f' {k.rstrip("_").replace("_", "-")}="{fmt(v)}"')
    return "".join(out)


class Doc:
    """One SVG picture: gradient definitions first (the rasteriser wants them before use)."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.defs = []
        self.body = []
        self.next_id = 0

    def add(self, *items):
        for it in items:
            if isinstance(it, (list, tuple)):
                self.add(*it)
            elif it:
                self.body.append(it)

    def text(self):
        head = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{self.w}" height="{self.h}" '
                f'viewBox="0 0 {self.w} {self.h}">\n')
        defs = "<defs>\n" + "\n".join(self.defs) + "\n</defs>\n" if self.defs else ""
        return head + defs + "\n".join(self.body) + "\n</svg>\n"


DOC = None  # the picture being drawn; gradients register on it


def stops_xml(stops):
    out = []
    for st in stops:
        off, col = st[0], st[1]
        op = st[2] if len(st) > 2 else None
        out.append(f'<stop offset="{fmt(off)}" stop-color="{col}"'
                   + (f' stop-opacity="{fmt(op)}"' if op is not None else "") + "/>")
    return "".join(out)


def pct(v):
    """Object-box gradient coordinates are written as percentages: the rasteriser reads bare
    numbers there as pixels."""
    return fmt(v * 100) + "%"


def lin(stops, x1=0, y1=0, x2=0, y2=1, user=False):
    """A linear gradient (object-box units unless user=True); returns its paint reference."""
    DOC.next_id += 1
    gid = f"g{DOC.next_id}"
    units = ' gradientUnits="userSpaceOnUse"' if user else ""
    c = fmt if user else pct
    DOC.defs.append(f'<linearGradient id="{gid}" x1="{c(x1)}" y1="{c(y1)}" x2="{c(x2)}" '
                    f'y2="{c(y2)}"{units}>{stops_xml(stops)}</linearGradient>')
    return f"url(#{gid})"


def rad(stops, cx=0.5, cy=0.5, r=0.5, user=False):
    DOC.next_id += 1
    gid = f"g{DOC.next_id}"
    units = ' gradientUnits="userSpaceOnUse"' if user else ""
    c = fmt if user else pct
    DOC.defs.append(f'<radialGradient id="{gid}" cx="{c(cx)}" cy="{c(cy)}" r="{c(r)}"'
                    f'{units}>{stops_xml(stops)}</radialGradient>')
    return f"url(#{gid})"


def vgrad(top, bottom):
    return lin([(0, top), (1, bottom)])


def paint(fill="none", ol=False, sw=None, stroke=None, op=None, fop=None, sop=None):
    """Paint attributes; ol=True gives the shared soft dark outline."""
    p = {"fill": fill}
    if ol or stroke:
        p["stroke"] = stroke or OUT
        p["stroke_width"] = OW if sw is None else sw
        p["stroke_linejoin"] = "round"
        p["stroke_linecap"] = "round"
    if op is not None:
        p["opacity"] = op
    if fop is not None:
        p["fill_opacity"] = fop
    if sop is not None:
        p["stroke_opacity"] = sop
    return p


def R(x, y, w, h, fill, rx=0, **kw):
    return f"<rect{attrs(dict(x=x, y=y, width=w, height=h, rx=rx or None, **paint(fill, **kw)))}/>"


def C(cx, cy, r, fill, **kw):
    return f"<circle{attrs(dict(cx=cx, cy=cy, r=r, **paint(fill, **kw)))}/>"


def E(cx, cy, rx, ry, fill, **kw):
    return f"<ellipse{attrs(dict(cx=cx, cy=cy, rx=rx, ry=ry, **paint(fill, **kw)))}/>"


def P(d, fill, **kw):
    return f"<path{attrs(dict(d=d, **paint(fill, **kw)))}/>"


def pts(points):
    return " ".join(f"{fmt(x)},{fmt(y)}" for x, y in points)


def PG(points, fill, **kw):
    return f"<polygon{attrs(dict(points=pts(points), **paint(fill, **kw)))}/>"


def PL(points, stroke, sw, **kw):
    return f"<polyline{attrs(dict(points=pts(points), **paint('none', stroke=stroke, sw=sw, **kw)))}/>"


def L(x1, y1, x2, y2, stroke=OUT, sw=OW, **kw):
    return f"<line{attrs(dict(x1=x1, y1=y1, x2=x2, y2=y2, **paint('none', stroke=stroke, sw=sw, **kw)))}/>"


def G(children, t=None, op=None):
    inner = "".join(c for c in flatten(children) if c)
    return f"<g{attrs(dict(transform=t, opacity=op))}>{inner}</g>"


def flatten(items):
    for it in items:
        if isinstance(it, (list, tuple)):
            yield from flatten(it)
        else:
            yield it


def tr(x, y, s=None, rot=None):
    t = f"translate({fmt(x)} {fmt(y)})"
    if rot:
        t += f" rotate({fmt(rot)})"
    if s is not None:
        t += f" scale({fmt(s[0])} {fmt(s[1])})" if isinstance(s, tuple) else f" scale({fmt(s)})"
    return t


def smooth(points, closed=True):
    """A Catmull-Rom curve through the points, as path data."""
    n = len(points)
    d = [f"M{fmt(points[0][0])},{fmt(points[0][1])}"]
    last = n if closed else n - 1
    for i in range(last):
        p0 = points[(i - 1) % n] if closed else points[max(i - 1, 0)]
        p1 = points[i]
        p2 = points[(i + 1) % n]
        p3 = points[(i + 2) % n] if closed else points[min(i + 2, n - 1)]
        c1 = (p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6)
        c2 = (p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6)
        d.append(f"C{fmt(c1[0])},{fmt(c1[1])} {fmt(c2[0])},{fmt(c2[1])} {fmt(p2[0])},{fmt(p2[1])}")
    if closed:
        d.append("Z")
    return "".join(d)


def star_pts(cx, cy, ro, ri, n=5, rot=-90):
    out = []
    for i in range(2 * n):
        a = math.radians(rot + i * 180 / n)
        r = ro if i % 2 == 0 else ri
        out.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return out


def round_star(cx, cy, ro, ri, n=5, rot=-90):
    """A star with softly rounded points (curves through the tips)."""
    p = star_pts(cx, cy, ro, ri, n, rot)
    d = [f"M{fmt(p[-1][0])},{fmt(p[-1][1])}"]
    for i in range(0, 2 * n, 2):
        tip, nxt = p[i], p[i + 1]
        d.append(f"Q{fmt(tip[0])},{fmt(tip[1])} {fmt(nxt[0])},{fmt(nxt[1])}")
    return "".join(d) + "Z"


def blob(cx, cy, rx, ry, n, rng, jitter=0.18, rot=0):
    """An irregular round blob (bushes, clouds, rocks)."""
    points = []
    for i in range(n):
        a = rot + 2 * math.pi * i / n
        k = 1 + rng.uniform(-jitter, jitter)
        points.append((cx + rx * k * math.cos(a), cy + ry * k * math.sin(a)))
    return smooth(points)


def cloud_path(cx, cy, w, h):
    """A flat-bottomed fluffy cloud."""
    x0, x1 = cx - w / 2, cx + w / 2
    b = cy + h / 2
    return (f"M{fmt(x0)},{fmt(b)}"
            f"C{fmt(x0 - h * 0.35)},{fmt(b)} {fmt(x0 - h * 0.2)},{fmt(cy - h * 0.1)} {fmt(x0 + w * 0.12)},{fmt(cy)}"
            f"C{fmt(x0 + w * 0.1)},{fmt(cy - h * 0.7)} {fmt(cx - w * 0.05)},{fmt(cy - h * 0.75)} {fmt(cx - w * 0.02)},{fmt(cy - h * 0.35)}"
            f"C{fmt(cx + w * 0.05)},{fmt(cy - h * 0.95)} {fmt(x1 - w * 0.05)},{fmt(cy - h * 0.7)} {fmt(x1 - w * 0.12)},{fmt(cy - h * 0.1)}"
            f"C{fmt(x1 + h * 0.2)},{fmt(cy - h * 0.1)} {fmt(x1 + h * 0.35)},{fmt(b)} {fmt(x1)},{fmt(b)}Z")


def stroke2(d, w, color, outline=OUT, ow=OW):
    """A thick stroked line with the shared outline around it (outline drawn underneath)."""
    return [P(d, "none", stroke=outline, sw=w + 2 * ow), P(d, "none", stroke=color, sw=w)]


def shine(cx, cy, rx, ry, op=0.35, rot=0):
    """A soft white highlight."""
    e = E(0, 0, rx, ry, WHITE, op=op)
    return G([e], t=tr(cx, cy, rot=rot))


def sparkle(cx, cy, r, fill=WHITE, op=1.0, ol=False):
    """A four-pointed twinkle."""
    q = r * 0.22
    d = (f"M{fmt(cx)},{fmt(cy - r)}Q{fmt(cx + q)},{fmt(cy - q)} {fmt(cx + r)},{fmt(cy)}"
         f"Q{fmt(cx + q)},{fmt(cy + q)} {fmt(cx)},{fmt(cy + r)}Q{fmt(cx - q)},{fmt(cy + q)} {fmt(cx - r)},{fmt(cy)}"
         f"Q{fmt(cx - q)},{fmt(cy - q)} {fmt(cx)},{fmt(cy - r)}Z")
    return P(d, fill, op=op, ol=ol, sw=OW * 0.6)


def wrap(rng, width, x, half, fn):
    """Draws fn(x) and, where it crosses the left or right edge, a copy one width away, so a
    picture of that width tiles without a seam. Every copy sees the same random numbers."""
    state = rng.getstate()
    out = [fn(x)]
    for shift in ([width] if x - half < 0 else []) + ([-width] if x + half > width else []):
        rng.setstate(state)
        out.append(fn(x + shift))
    return out


def ridge(width, base, waves, bottom, step=30, smooth_it=True):
    """A closed silhouette whose top edge y(x) repeats with the picture's width."""
    points = []
    for i in range(0, int(width / step) + 1):
        x = i * step
        y = base + sum(a * math.sin(2 * math.pi * k * x / width + ph) for a, k, ph in waves)
        points.append((x, y))
    if smooth_it:
        d = smooth(points, closed=False)
    else:
        d = "M" + " L".join(f"{fmt(x)},{fmt(y)}" for x, y in points)
    return d + f"L{fmt(width)},{fmt(bottom)}L0,{fmt(bottom)}Z"


def hill(width, base, waves, bottom, fill, stroke=OUT):
    """A filled ridge with the outline along its top edge only (no seam lines at the sides)."""
    top = ridge(width, base, waves, bottom)
    top_only = top[:top.rindex("L" + fmt(width))]
    return [P(top, fill), P(top_only, "none", stroke=stroke, sw=OW)]


def ridge_y(width, base, waves, x):
    return base + sum(a * math.sin(2 * math.pi * k * x / width + ph) for a, k, ph in waves)


# ---------------------------------------------------------------------------------------------
# The turtle (drawn facing +x in a 120 x 80 box, feet on y = 78)
# ---------------------------------------------------------------------------------------------


def leg(hx, hy, angle, length, fill, lift=0, ow=OW):
    body = R(-7, -4, 14, length + 4, fill, rx=7, ol=True, sw=ow)
    toe = E(2, length - 2, 8.5, 5, fill, ol=True, sw=ow)
    return G([body, toe], t=f"translate({fmt(hx)} {fmt(hy - lift)}) rotate({fmt(angle)})")


def shell_group(shell, ow=OW, squash=0.0):
    base, light, dark = shell
    top = 8 + squash
    dome = P(f"M14,56C14,{fmt(top + 14)} 34,{fmt(top)} 56,{fmt(top)}C78,{fmt(top)} 98,{fmt(top + 14)} 98,56Z",
             lin([(0, light), (0.55, base), (1, dark)]), ol=True, sw=ow)
    plate_c = PG([(46, top + 14), (66, top + 14), (73, top + 28), (66, 44), (46, 44), (39, top + 28)],
                 light, ol=True, sw=ow * 0.7, fop=0.9)
    plate_l = P(f"M20,50C22,{fmt(top + 26)} 28,{fmt(top + 17)} 37,{fmt(top + 14)}L34,{fmt(top + 29)}L41,48Z",
                light, ol=True, sw=ow * 0.7, fop=0.8)
    plate_r = P(f"M92,50C90,{fmt(top + 26)} 84,{fmt(top + 17)} 75,{fmt(top + 14)}L78,{fmt(top + 29)}L71,48Z",
                light, ol=True, sw=ow * 0.7, fop=0.8)
    rim = R(10, 49, 92, 11, BELLY, rx=5.5, ol=True, sw=ow)
    gloss = shine(44, top + 10, 12, 4.5, op=0.45, rot=-12)
    return [dome, plate_c, plate_l, plate_r, rim, gloss]


def turtle_art(frame=0, mode="walk", shell=SHELL, skin=SKIN, scarf=SCARF, ow=OW, face="happy"):
    """The hero (or, with other colours, the brother). mode: walk, idle, dead, scared."""
    sk, sk_dark = skin
    parts = []
    if mode == "walk":
        ph = frame * math.pi / 2
        a = 24 * math.sin(ph)
        lift1 = max(0.0, math.cos(ph)) * 4
        lift2 = max(0.0, -math.cos(ph)) * 4
        legs = dict(nf=(a, lift1), fb=(a, lift1), nb=(-a, lift2), ff=(-a, lift2))
        bob = -1.5 if frame % 2 else 0
        length = 18
    else:
        legs = dict(nf=(6, 0), fb=(-4, 0), nb=(-6, 0), ff=(4, 0))
        if mode == "dead":
            legs = dict(nf=(-28, 0), fb=(-18, 0), nb=(28, 0), ff=(18, 0))
        bob = 0
        length = 15 if mode == "idle" else 18
    hip = 58
    # far legs (behind the shell)
    parts.append(leg(42, hip, legs["fb"][0], length, sk_dark, legs["fb"][1], ow))
    parts.append(leg(82, hip, legs["ff"][0], length, sk_dark, legs["ff"][1], ow))
    body = []
    body.append(PG([(16, 52), (3, 58), (17, 61)], sk, ol=True, sw=ow))  # tail
    if mode == "idle":
        hx, hy, hr = 99, 45, 11.5
    else:
        hx, hy, hr = 103, 38, 12.5
    neck = P(f"M86,54C90,{fmt(hy + 4)} {fmt(hx - 8)},{fmt(hy + 2)} {fmt(hx)},{fmt(hy)}L{fmt(hx + 2)},{fmt(hy + 10)}"
             f"C{fmt(hx - 6)},{fmt(hy + 14)} 94,58 88,58Z", sk, ol=True, sw=ow)
    head = C(hx, hy, hr, sk, ol=True, sw=ow)
    body += [neck, head]
    body += shell_group(shell, ow)
    if scarf:
        body.append(P(f"M84,50Q91,46 97,49L96,56Q90,55 85,57Z", scarf, ol=True, sw=ow * 0.8))
        body.append(P("M87,55L81,63L88,62Z", scarf, ol=True, sw=ow * 0.8))
    # face
    ex, ey = hx + 4, hy - 2
    if mode == "dead":
        for dx in (0,):
            body.append(L(ex - 3.5 + dx, ey - 3.5, ex + 3.5 + dx, ey + 3.5, OUT, ow * 0.7))
            body.append(L(ex - 3.5 + dx, ey + 3.5, ex + 3.5 + dx, ey - 3.5, OUT, ow * 0.7))
        body.append(P(f"M{fmt(hx + 1)},{fmt(hy + 7)}Q{fmt(hx + 5)},{fmt(hy + 5)} {fmt(hx + 9)},{fmt(hy + 7)}", "none",
                      stroke=OUT, sw=ow * 0.6))
    elif mode == "idle" or face == "sleepy":
        body.append(P(f"M{fmt(ex - 4)},{fmt(ey + 1)}Q{fmt(ex)},{fmt(ey + 4)} {fmt(ex + 4)},{fmt(ey + 1)}", "none",
                      stroke=OUT, sw=ow * 0.7))
        body.append(E(hx + 1, hy + 5, 3, 1.8, "#f59a9a", op=0.6))
    else:
        big = face in ("scared", "wow")
        body.append(E(ex, ey, 4.6 if big else 4.2, 5.4 if big else 5, WHITE, ol=True, sw=ow * 0.55))
        body.append(C(ex + 1.2, ey + 0.6, 2.5 if not big else 1.8, OUT))
        body.append(C(ex + 2, ey - 0.6, 0.9, WHITE))
        body.append(E(hx - 1, hy + 5, 3, 1.8, "#f59a9a", op=0.6))
        if face == "sad":
            body.append(P(f"M{fmt(hx + 3)},{fmt(hy + 9)}Q{fmt(hx + 7)},{fmt(hy + 6)} {fmt(hx + 11)},{fmt(hy + 9)}",
                          "none", stroke=OUT, sw=ow * 0.6))
            body.append(P(f"M{fmt(ex + 3)},{fmt(ey + 5)}q2,4 0,6q-2,-2 0,-6Z", "#7fd0ff", ol=True, sw=ow * 0.3))
        elif big:
            body.append(E(hx + 7, hy + 7.5, 2.2, 2.8, OUT))
        else:
            body.append(P(f"M{fmt(hx + 3)},{fmt(hy + 6)}Q{fmt(hx + 7)},{fmt(hy + 10)} {fmt(hx + 11)},{fmt(hy + 5.5)}",
                          "none", stroke=OUT, sw=ow * 0.6))
    parts.append(G(body, t=f"translate(0 {fmt(bob)})" if bob else None))
    parts.append(leg(36, hip, legs["nb"][0], length, sk, legs["nb"][1], ow))
    parts.append(leg(76, hip, legs["nf"][0], length, sk, legs["nf"][1], ow))
    return parts


def brother_art(frame=0, mode="walk", face="happy", ow=OW):
    return turtle_art(frame, mode, BRO_SHELL, BRO_SKIN, BRO_SCARF, ow, face)


def save(doc, name, out_dir):
    path = os.path.join(out_dir, name + ".svg")
    with open(path, "w", encoding="utf-8", newline="\n") as fh:
        fh.write(doc.text())


def new(w, h):
    global DOC
    DOC = Doc(w, h)
    return DOC


# Every generator below registers itself here: name -> function returning a Doc.
SPRITES = {}


def sprite(name):
    def reg(fn):
        SPRITES[name] = fn
        return fn
    return reg


def register_many(names, fn):
    for n, args in names:
        SPRITES[n] = (lambda a=args: fn(*a))


# ---- turtle states ----------------------------------------------------------------------------


def turtle_walk(i):
    d = new(120, 80)
    d.add(turtle_art(frame=i))
    return d


register_many([(f"turtle_walk_{i + 1}", (i,)) for i in range(4)], turtle_walk)


@sprite("turtle_idle")
def turtle_idle():
    d = new(120, 80)
    d.add(turtle_art(mode="idle"))
    return d


def turtle_dead(i):
    d = new(120, 80)
    op = [1.0, 0.65, 0.3][i]
    flipped = G(turtle_art(mode="dead"), t="translate(0 87) scale(1 -1)")
    items = [flipped]
    if i == 0:
        items += [sparkle(100, 16, 6, STAR[0], ol=True), sparkle(86, 8, 4, STAR[0], ol=True)]
    d.add(G(items, t=f"translate(0 {fmt(i * -4)})", op=op))
    return d


register_many([(f"turtle_dead_{i + 1}", (i,)) for i in range(3)], turtle_dead)


@sprite("turtle_frozen")
def turtle_frozen():
    d = new(150, 110)
    d.add(G(turtle_art(mode="walk", frame=0, face="scared"), t="translate(15 18)"))
    ice = lin([(0, "#e6fbff"), (1, "#8fd8f2")], 0, 0, 1, 1)
    d.add(R(4, 4, 142, 102, ice, rx=14, ol=True, stroke="#3a78a8", op=0.6))
    d.add(P("M18,20L44,12L30,40Z", WHITE, op=0.5))
    d.add(P("M110,86L136,70L130,96Z", WHITE, op=0.35))
    d.add(L(20, 88, 34, 74, WHITE, 4, op=0.6), L(118, 18, 132, 30, WHITE, 4, op=0.6))
    d.add(P("M4,30L14,36L8,46L18,54", "none", stroke="#3a78a8", sw=2.5, op=0.6))
    d.add(sparkle(126, 22, 8), sparkle(24, 74, 5))
    return d


@sprite("turtle_soul")
def turtle_soul():
    d = new(90, 100)
    ghost = lin([(0, "#eafcff"), (0.7, "#b9ecff"), (1, "#b9ecff", 0)])
    body = ("M45,14C66,14 78,30 78,50L78,70Q72,78 66,70Q60,80 54,72Q48,82 42,72Q36,80 30,72"
            "Q24,80 18,70Q12,76 12,68L12,50C12,30 24,14 45,14Z")
    d.add(E(45, 8, 16, 5, "none", stroke=STAR[0], sw=3.5, op=0.9))
    d.add(P(body, ghost, ol=True, stroke="#7fc4e0", sw=3, op=0.85))
    d.add(P("M24,44C28,30 36,24 45,24C54,24 62,30 66,44Z", "#ffffff", op=0.45))
    d.add(P("M32,50Q36,54 40,50", "none", stroke="#4d7f99", sw=3),
          P("M50,50Q54,54 58,50", "none", stroke="#4d7f99", sw=3))
    d.add(P("M40,60Q45,64 50,60", "none", stroke="#4d7f99", sw=2.5))
    d.add(sparkle(80, 24, 6, op=0.9), sparkle(10, 36, 4, op=0.8), sparkle(76, 86, 4, op=0.7))
    return d


@sprite("star_pickup")
def star_pickup():
    d = new(160, 160)
    d.add(C(80, 80, 70, rad([(0, "#fff6c4", 0.9), (0.6, "#ffe27a", 0.35), (1, "#ffd23f", 0)])))
    for i in range(12):
        a = math.radians(i * 30)
        r0, r1 = 30, 70 if i % 2 == 0 else 56
        d.add(L(80 + r0 * math.cos(a), 80 + r0 * math.sin(a), 80 + r1 * math.cos(a), 80 + r1 * math.sin(a),
                STAR[0], 6 if i % 2 == 0 else 4, op=0.9))
    d.add(P(round_star(80, 80, 30, 14), STAR[0], ol=True))
    for (x, y, r) in [(30, 30, 10), (132, 40, 8), (124, 126, 11), (34, 122, 7), (80, 14, 6)]:
        d.add(sparkle(x, y, r, WHITE))
    return d


# ---- level pieces -----------------------------------------------------------------------------


def star_shape(cx, cy, ro, ri=None, fill=None, ow=OW):
    ri = ri or ro * 0.5
    base, hi, edge = STAR
    g = fill or lin([(0, hi), (0.5, base), (1, edge)])
    return [P(round_star(cx, cy, ro, ri), g, ol=True, sw=ow),
            P(round_star(cx - ro * 0.1, cy - ro * 0.12, ro * 0.45, ri * 0.45), WHITE, op=0.35)]


@sprite("star")
def star():
    d = new(80, 80)
    d.add(C(40, 42, 38, rad([(0, "#fff3a0", 0.8), (1, "#ffd23f", 0)])))
    d.add(star_shape(40, 42, 32))
    d.add(E(33, 44, 2.6, 3.4, OUT), E(47, 44, 2.6, 3.4, OUT))
    d.add(P("M35,51Q40,55 45,51", "none", stroke=OUT, sw=2.5))
    d.add(sparkle(70, 12, 6))
    return d


@sprite("star_icon_full")
def star_icon_full():
    d = new(100, 100)
    d.add(star_shape(50, 53, 44, 21))
    return d


@sprite("star_icon_empty")
def star_icon_empty():
    d = new(100, 100)
    d.add(P(round_star(50, 53, 44, 21), "#5a5068", ol=True, fop=0.45, stroke="#8b8499"))
    d.add(P(round_star(50, 53, 30, 14), "none", stroke="#ffffff", sw=3, op=0.25))
    return d


def scroll_art(x, y, s=1.0, ow=OW):
    paper = lin([(0, PARCHMENT[1]), (1, PARCHMENT[2])])
    items = [
        R(14, 18, 52, 44, paper, rx=4, ol=True, sw=ow),
        R(8, 12, 12, 56, lin([(0, "#e9c98d"), (0.5, "#fff0cf"), (1, "#c99c5a")], 0, 0, 1, 0), rx=6, ol=True, sw=ow),
        R(60, 12, 12, 56, lin([(0, "#e9c98d"), (0.5, "#fff0cf"), (1, "#c99c5a")], 0, 0, 1, 0), rx=6, ol=True, sw=ow),
        L(26, 30, 54, 30, "#c9a46a", 3), L(26, 40, 50, 40, "#c9a46a", 3), L(26, 50, 46, 50, "#c9a46a", 3),
        R(36, 14, 8, 52, SCARF, rx=2, ol=True, sw=ow * 0.7),
        C(40, 40, 7, "#c03c45", ol=True, sw=ow * 0.7),
    ]
    return G(items, t=tr(x, y, s))


@sprite("scroll")
def scroll():
    d = new(80, 80)
    d.add(C(40, 40, 38, rad([(0, "#fff3c8", 0.7), (1, "#ffe08a", 0)])))
    d.add(scroll_art(0, 0))
    return d


def cave_exit(x, y, s=1.0):
    rock = lin([(0, STONE[1]), (1, STONE[2])])
    items = [
        P("M10,236L10,110C10,40 60,8 100,8C140,8 190,40 190,110L190,236Z", rock, ol=True),
        P("M44,236L44,118C44,70 70,46 100,46C130,46 156,70 156,118L156,236Z",
          lin([(0, "#1d1830"), (1, "#3a2f52")]), ol=True),
        P("M60,236L60,124C60,88 80,70 100,70C120,70 140,88 140,124L140,236Z", "#120f20", op=0.6),
    ]
    for (cx, cy, rx, ry) in [(26, 120, 12, 16), (176, 128, 11, 15), (60, 30, 16, 10), (140, 30, 16, 10),
                             (100, 20, 18, 8), (24, 196, 10, 14), (178, 200, 10, 14)]:
        items.append(E(cx, cy, rx, ry, STONE[1], ol=True, sw=3))
    items.append(P("M4,236Q30,214 52,232Q60,220 70,236Z", WORLDS[1]["top"], ol=True, sw=3))
    items.append(P("M130,236Q144,218 158,232Q176,212 196,236Z", WORLDS[1]["top"], ol=True, sw=3))
    items.append(L(100, 54, 100, 84, OUT, 3))
    items.append(C(100, 92, 9, "#ffd86b", ol=True, sw=3))
    items.append(C(100, 92, 16, "#ffd86b", op=0.3))
    return G(items, t=tr(x, y, s))


@sprite("exit")
def exit_():
    d = new(200, 240)
    d.add(cave_exit(0, 0))
    return d


@sprite("exit_glow")
def exit_glow():
    d = new(220, 260)
    d.add(E(110, 140, 105, 120, rad([(0, "#ffffff", 0.95), (0.35, "#bff0ff", 0.7), (0.7, "#8fb8ff", 0.3),
                                     (1, "#8f7bff", 0)])))
    for i, (r, op) in enumerate([(80, 0.5), (60, 0.6), (40, 0.7)]):
        d.add(E(110, 150, r * 0.75, r, "none", stroke="#ffffff", sw=4 - i, op=op))
    for (x, y, r) in [(50, 60, 8), (176, 90, 6), (70, 220, 7), (160, 210, 9), (110, 30, 6)]:
        d.add(sparkle(x, y, r, WHITE, op=0.9))
    return d


@sprite("respawn_marker")
def respawn_marker():
    d = new(60, 60)
    d.add(C(30, 30, 24, "none", stroke="#7fd7ea", sw=3, op=0.45))
    d.add(PG([(30, 12), (40, 26), (34, 26), (34, 44), (26, 44), (26, 26), (20, 26)], "#7fd7ea", op=0.4))
    return d


@sprite("platform")
def platform():
    """A 1 x 0.3 unit plank; the left and right edges carry no outline so tiles join up."""
    d = new(100, 30)
    base, hi, dark = WOOD
    d.add(R(0, 2, 100, 26, lin([(0, hi), (0.45, base), (1, dark)])))
    d.add(L(0, 3, 100, 3, OUT, OW), L(0, 27, 100, 27, OUT, OW))
    d.add(L(0, 15, 100, 15, dark, 2, op=0.6))
    d.add(L(50, 5, 50, 25, OUT, 2.5, op=0.7))
    d.add(C(8, 9, 2.2, OUT, op=0.7), C(42, 9, 2.2, OUT, op=0.7), C(58, 21, 2.2, OUT, op=0.7),
          C(92, 21, 2.2, OUT, op=0.7))
    d.add(P("M14,20Q22,17 30,20", "none", stroke=dark, sw=2, op=0.7),
          P("M64,9Q74,6 84,9", "none", stroke=dark, sw=2, op=0.7))
    d.add(L(2, 6.5, 98, 6.5, WHITE, 2, op=0.35))
    return d


def ground_tile(n):
    """A 2 x 1 unit block top: the theme's top layer over soil, tileable left to right."""
    w = WORLDS[n]
    rng = random.Random(100 + n)
    d = new(200, 100)
    d.add(R(0, 18, 200, 82, lin([(0, w["soil"]), (1, w["soil2"])])))
    # soil flecks and stones, kept away from the side edges so tiles join cleanly
    for _ in range(7):
        x, y = rng.uniform(14, 186), rng.uniform(44, 90)
        d.add(E(x, y, rng.uniform(5, 10), rng.uniform(3, 6), w["soil2"] if n != 8 else "#9fb8cf", op=0.8))
    for _ in range(4):
        x, y = rng.uniform(16, 184), rng.uniform(50, 88)
        d.add(C(x, y, rng.uniform(1.5, 3), WHITE, op=0.18))
    top = w["top"]
    if n in (1, 2, 5, 7):
        # grass with a wavy lower edge (period 50 px, so it repeats across the tile edges)
        grass = lin([(0, "#ffffff", 0.25), (0.2, top), (1, top)])
        d.add(P(f"M0,4L200,4L200,30{reverse_wave(200)}Z", top))
        d.add(P(f"M0,4L200,4L200,30{reverse_wave(200)}Z", grass))
        for x in range(10, 200, 25):
            d.add(P(f"M{x},6l3,-5l3,5", "none", stroke="#ffffff", sw=2, op=0.3))
    elif n == 3:
        d.add(R(0, 4, 200, 24, top))
        for x in (25, 75, 125, 175):
            d.add(R(x - 18, 10, 36, 12, "#8a5d3b", rx=3, ol=True, sw=2.5))
        d.add(L(0, 9, 200, 9, "#7b7f8c", 4), L(0, 9, 200, 9, "#c9ccd6", 1.5))
    elif n == 4:
        d.add(R(0, 4, 200, 26, lin([(0, "#b8c3cc"), (1, top)])))
        for x in range(0, 200, 50):
            d.add(L(x, 6, x, 28, "#5f6b78", 2.5))
            d.add(C(x + 8, 17, 2.5, "#5f6b78"), C(x + 42, 17, 2.5, "#5f6b78"))
        d.add(L(0, 30, 200, 30, "#4a5460", 3))
    elif n in (6,):
        d.add(P(f"M0,4L200,4L200,26{reverse_wave(200, 34, 22)}Z", top))
        for x in range(20, 200, 40):
            d.add(P(f"M{x},14q8,-4 16,0", "none", stroke="#d9a35a", sw=2.5, op=0.8))
    else:  # snow
        d.add(P(f"M0,4L200,4L200,30{reverse_wave(200, 40, 26)}Z", top))
        for x in range(12, 200, 40):
            d.add(C(x, 36, 5, top), C(x + 18, 33, 4, top))
        d.add(L(0, 8, 200, 8, "#ffffff", 3, op=0.8))
    if n == 7:
        for x in (30, 130):
            d.add(C(x, 50, 4, "#ffffff", op=0.25), C(x + 30, 70, 3, "#ffffff", op=0.25))
    if n == 5:
        for x in (40, 140):
            d.add(P(f"M{x},4l-4,-4m4,4l0,-5m0,5l4,-4", "none", stroke="#6f8f70", sw=2))
    d.add(L(0, 3, 200, 3, OUT, OW))
    return d


def reverse_wave(width, lo=40, hi=22):
    """The lower edge of a top layer, right to left, repeating every 50 px."""
    mid = (lo + hi) / 2
    seg = []
    for x in range(width, 0, -50):
        seg.append(f"Q{fmt(x - 12.5)},{fmt(hi)} {fmt(x - 25)},{fmt(mid)} Q{fmt(x - 37.5)},{fmt(lo)} {fmt(x - 50)},{fmt(mid)}")
    return f"L{fmt(width)},{fmt(mid)}" + "".join(seg) + "L0,4"


register_many([(f"ground_{n}", (n,)) for n in range(1, 9)], ground_tile)


@sprite("block")
def block():
    d = new(100, 100)
    base, hi, dark = WOOD
    d.add(R(4, 4, 92, 92, lin([(0, hi), (1, base)]), rx=6, ol=True))
    d.add(R(16, 16, 68, 68, "none", rx=2, stroke=dark, sw=3))
    d.add(P("M18,28L28,18L82,72L72,82Z", hi, ol=True, sw=3))
    for (x, y) in [(12, 12), (88, 12), (12, 88), (88, 88)]:
        d.add(C(x, y, 3, OUT))
    d.add(L(8, 9, 92, 9, WHITE, 2.5, op=0.4))
    return d


@sprite("magical_source")
def magical_source():
    d = new(200, 200)
    rng = random.Random(7)
    d.add(C(100, 100, 90, rad([(0, "#ffffff", 0.8), (0.3, "#d9b8ff", 0.5), (1, "#9f7bff", 0)])))
    for _ in range(14):
        a = rng.uniform(0, 2 * math.pi)
        r = rng.uniform(20, 80)
        x, y = 100 + r * math.cos(a), 100 + r * math.sin(a)
        col = rng.choice([STAR[0], "#ffffff", "#c9a8ff", "#8fe8ff"])
        d.add(sparkle(x, y, rng.uniform(5, 12), col, op=0.95))
    for _ in range(18):
        a = rng.uniform(0, 2 * math.pi)
        r = rng.uniform(10, 85)
        d.add(C(100 + r * math.cos(a), 100 + r * math.sin(a), rng.uniform(1.5, 4), "#ffffff", op=0.8))
    d.add(P(round_star(100, 100, 22, 10), STAR[0], ol=True))
    return d


@sprite("click_circel")
def click_circel():
    d = new(120, 120)
    d.add(C(60, 60, 54, "none", stroke="#ffffff", sw=6, op=0.85))
    d.add(C(60, 60, 54, "none", stroke="#7fd7ea", sw=2, op=0.9))
    d.add(C(60, 60, 36, "none", stroke="#ffffff", sw=4, op=0.55))
    d.add(C(60, 60, 20, "#ffffff", op=0.25))
    return d


@sprite("kill_zone")
def kill_zone():
    d = new(100, 100)
    d.add(R(2, 2, 96, 96, "#ff3030", fop=0.1))
    # dashes as separate lines (no dash arrays needed)
    for a in range(6, 96, 16):
        b = min(a + 9, 98)
        d.add(L(a, 2, b, 2, "#ff3030", 3, op=0.6), L(a, 98, b, 98, "#ff3030", 3, op=0.6),
              L(2, a, 2, b, "#ff3030", 3, op=0.6), L(98, a, 98, b, "#ff3030", 3, op=0.6))
    d.add(L(30, 30, 70, 70, "#ff3030", 4, op=0.4), L(70, 30, 30, 70, "#ff3030", 4, op=0.4))
    return d


# ---- interface skin ---------------------------------------------------------------------------


def button_body(x, y, w, h, colours, r=None):
    base, hi, dark = colours
    r = h / 2 if r is None else r
    return [
        R(x, y + 6, w, h - 6, dark, rx=r, ol=True),
        R(x, y, w, h - 8, lin([(0, hi), (0.6, base), (1, base)]), rx=r, ol=True),
        R(x + r * 0.5, y + 6, w - r, (h - 8) * 0.28, WHITE, rx=(h - 8) * 0.14, op=0.3),
    ]


@sprite("ui_button")
def ui_button():
    d = new(300, 100)
    d.add(button_body(4, 4, 292, 92, UI_GREEN, r=30))
    return d


@sprite("ui_button_small")
def ui_button_small():
    d = new(120, 120)
    d.add(badge(UI_TEAL))
    return d


def panel(w, h, colours, frame):
    base, hi, dark = colours
    return [
        R(6, 12, w - 12, h - 16, "#000000", rx=40, op=0.18),
        R(4, 4, w - 8, h - 12, frame, rx=40, ol=True),
        R(22, 22, w - 44, h - 48, lin([(0, hi), (1, base)]), rx=28, ol=True, sw=3),
        R(40, 32, w - 80, 18, WHITE, rx=9, op=0.25),
    ]


@sprite("ui_panel")
def ui_panel():
    d = new(900, 600)
    d.add(panel(900, 600, PARCHMENT, lin([(0, WOOD[1]), (1, WOOD[2])])))
    for (x, y) in [(22, 22), (878, 22), (22, 566), (878, 566)]:
        d.add(C(x, y, 8, GOLD[0], ol=True, sw=3))
    return d


@sprite("ui_panel_dark")
def ui_panel_dark():
    d = new(900, 600)
    d.add(R(6, 12, 888, 584, "#000000", rx=40, op=0.25))
    d.add(R(4, 4, 892, 588, lin([(0, NIGHT_PANEL[1]), (1, NIGHT_PANEL[2])]), rx=40, ol=True))
    d.add(R(22, 22, 856, 552, "none", rx=28, stroke="#8d95c9", sw=3, op=0.6))
    d.add(R(40, 32, 820, 14, WHITE, rx=7, op=0.12))
    return d


@sprite("ui_bar_top")
def ui_bar_top():
    d = new(1920, 120)
    d.add(R(0, 0, 1920, 104, lin([(0, "#3a3f6b", 0.85), (1, "#23274a", 0.85)])))
    d.add(L(0, 104, 1920, 104, OUT, 6))
    d.add(L(0, 98, 1920, 98, WHITE, 2, op=0.2))
    return d


def badge(colours, r=54, cx=60, cy=60):
    base, hi, dark = colours
    return [
        C(cx, cy + 3, r, dark, ol=True),
        C(cx, cy - 1, r - 4, lin([(0, hi), (0.7, base), (1, base)])),
        C(cx, cy + 3, r, "none", ol=True),
        E(cx, cy - r * 0.55, r * 0.55, r * 0.2, WHITE, op=0.3),
    ]


def icon(colours, glyph_items, active=False):
    d = new(120, 120)
    if active:
        d.add(C(60, 60, 59, "#fff1a8", op=0.7))
    d.add(badge(colours, r=52 if active else 54))
    d.add(glyph_items)
    return d


def wp(d, sw=OW):
    """A white glyph shape with the outline."""
    return P(d, WHITE, ol=True, sw=sw)


def gear_path(cx, cy, ro, ri, teeth):
    p = []
    for i in range(teeth * 2):
        a0 = math.pi * i / teeth
        a1 = math.pi * (i + 1) / teeth
        r = ro if i % 2 == 0 else ri
        p.append((cx + r * math.cos(a0 + 0.08), cy + r * math.sin(a0 + 0.08)))
        p.append((cx + r * math.cos(a1 - 0.08), cy + r * math.sin(a1 - 0.08)))
    return p


def speaker():
    return wp("M28,48L42,48L58,34L58,86L42,72L28,72Z")


def dbl_triangle(x=0):
    return [wp(f"M{28 + x},38L58,60L{28 + x},82Z"), wp("M58,38L88,60L58,82Z")]


def shell_glyph():
    return [P("M30,72C30,46 46,36 60,36C74,36 90,46 90,72Z", WHITE, ol=True),
            P("M50,46L70,46L76,60L70,70L50,70L44,60Z", "none", stroke=OUT, sw=3),
            R(26, 68, 68, 10, WHITE, rx=5, ol=True)]


def restart_glyph():
    d = "M84,60A24,24 0 1 1 72,39"
    return stroke2(d, 10, WHITE) + [wp("M64,26L88,36L68,52Z")]


def house_glyph():
    return [wp("M60,28L92,56L84,56L84,88L36,88L36,56L28,56Z"), R(52, 66, 16, 22, UI_TEAL[2], rx=3, ol=True, sw=3)]


def grid_glyph():
    out = []
    for i in range(3):
        for j in range(3):
            out.append(R(32 + i * 20, 32 + j * 20, 16, 16, WHITE, rx=4, ol=True, sw=3))
    return out


def check_glyph():
    return stroke2("M36,62L52,78L84,42", 12, WHITE)


def cross_glyph():
    return stroke2("M40,40L80,80", 12, WHITE) + stroke2("M80,40L40,80", 12, WHITE)


def arrow_glyph(right=True):
    if right:
        return [wp("M30,52L62,52L62,36L92,60L62,84L62,68L30,68Z")]
    return [wp("M90,52L58,52L58,36L28,60L58,84L58,68L90,68Z")]


def lock_glyph(cx=60, cy=60, s=1.0, body=GOLD):
    return G(stroke2("M-14,-4L-14,-16A14,14 0 0 1 14,-16L14,-4", 7, "#e4e6ee") +
             [R(-22, -6, 44, 34, lin([(0, body[1]), (1, body[0])]), rx=7, ol=True),
              C(0, 8, 5, OUT), R(-2, 8, 4, 10, OUT)], t=tr(cx, cy, s))


def medal_glyph():
    return [PG([(44, 28), (56, 28), (64, 52), (52, 52)], UI_RED[0], ol=True, sw=3),
            PG([(76, 28), (64, 28), (56, 52), (68, 52)], "#4f98d6", ol=True, sw=3),
            C(60, 70, 20, lin([(0, GOLD[1]), (1, GOLD[0])]), ol=True),
            P(round_star(60, 70, 11, 5), GOLD[2])]


def bulb_glyph(lit=True):
    glass = lin([(0, "#fffbe0"), (1, STAR[0])]) if lit else "#e4e5ec"
    items = []
    if lit:
        items.append(C(60, 50, 30, "#fff6b0", op=0.5))
    items += [P("M60,26C76,26 86,38 86,52C86,62 78,68 74,76L46,76C42,68 34,62 34,52C34,38 44,26 60,26Z",
                glass, ol=True),
              R(46, 76, 28, 14, "#cfd3de", rx=4, ol=True, sw=3),
              R(50, 90, 20, 6, "#9aa0ae", rx=3, ol=True, sw=3),
              P("M52,62Q56,54 60,62Q64,54 68,62", "none", stroke=OUT if lit else "#8b8c99", sw=3)]
    return items


def gauge_glyph():
    return [P("M26,78A34,34 0 1 1 94,78Z", WHITE, ol=True),
            P("M36,74A24,24 0 0 1 50,50", "none", stroke=UI_GREEN[0], sw=6),
            P("M54,46A24,24 0 0 1 74,50", "none", stroke=UI_ORANGE[0], sw=6),
            P("M78,54A24,24 0 0 1 84,74", "none", stroke=UI_RED[0], sw=6),
            L(60, 74, 78, 52, OUT, 5), C(60, 74, 6, OUT)]


def gear_glyph():
    return [PG(gear_path(60, 60, 32, 24, 8), WHITE, ol=True), C(60, 60, 10, UI_TEAL[2], ol=True, sw=3)]


ICONS = {
    "icon_pause": (UI_TEAL, lambda: [R(38, 34, 16, 52, WHITE, rx=5, ol=True), R(66, 34, 16, 52, WHITE, rx=5, ol=True)]),
    "icon_play": (UI_GREEN, lambda: [wp("M44,32L88,60L44,88Z")]),
    "icon_sound_on": (UI_TEAL, lambda: [speaker()] + stroke2("M68,48Q76,60 68,72", 5, WHITE)
                      + stroke2("M78,38Q92,60 78,82", 5, WHITE)),
    "icon_sound_off": (UI_TEAL, lambda: [speaker()] + stroke2("M70,48L90,72", 6, UI_RED[0])
                       + stroke2("M90,48L70,72", 6, UI_RED[0])),
    "icon_fast": (UI_TEAL, lambda: dbl_triangle()),
    "icon_fast_on": (UI_ORANGE, lambda: dbl_triangle()),
    "icon_idle": (UI_TEAL, shell_glyph),
    "icon_idle_on": (UI_ORANGE, shell_glyph),
    "icon_restart": (UI_TEAL, restart_glyph),
    "icon_hint": (GOLD, lambda: bulb_glyph(True)),
    "icon_hint_grey": (UI_GREY, lambda: bulb_glyph(False)),
    "icon_menu": (UI_TEAL, house_glyph),
    "icon_levels": (UI_TEAL, grid_glyph),
    "icon_next": (UI_GREEN, lambda: [wp("M36,34L76,60L36,86Z"), R(76, 34, 12, 52, WHITE, rx=4, ol=True)]),
    "icon_close": (UI_RED, cross_glyph),
    "icon_ok": (UI_GREEN, check_glyph),
    "icon_back": (UI_TEAL, lambda: arrow_glyph(False)),
    "icon_lock": (UI_GREY, lambda: [lock_glyph(60, 58)]),
    "icon_achievement": (UI_TEAL, medal_glyph),
    "icon_settings": (UI_TEAL, gear_glyph),
    "icon_skip": (UI_TEAL, lambda: dbl_triangle(-4) + [R(86, 38, 10, 44, WHITE, rx=4, ol=True)]),
    "icon_speed": (UI_TEAL, gauge_glyph),
}

for _name, (_col, _fn) in ICONS.items():
    SPRITES[_name] = (lambda c=_col, f=_fn, n=_name: icon(c, f(), active=n.endswith("_on")))


def trophy(colours, faded=False):
    d = new(200, 240)
    base, hi, dark = colours
    metal = lin([(0, hi), (0.45, base), (1, dark)], 0, 0, 1, 0)
    items = [
        P("M52,52C20,52 18,100 62,112", "none", stroke=OUT, sw=20),
        P("M52,52C20,52 18,100 62,112", "none", stroke=base, sw=12),
        P("M148,52C180,52 182,100 138,112", "none", stroke=OUT, sw=20),
        P("M148,52C180,52 182,100 138,112", "none", stroke=base, sw=12),
        P("M44,30L156,30C156,100 132,138 100,140C68,138 44,100 44,30Z", metal, ol=True),
        R(86, 138, 28, 34, dark, ol=True),
        R(56, 170, 88, 22, metal, rx=6, ol=True),
        R(40, 190, 120, 38, lin([(0, "#7a5a44"), (1, "#5a3f30")]), rx=8, ol=True),
        R(70, 200, 60, 16, hi, rx=4, ol=True, sw=3, op=0.9),
        P("M60,40L70,40C70,80 78,104 90,118C72,110 60,84 60,40Z", WHITE, op=0.4),
    ]
    if not faded:
        items.append(P(round_star(100, 78, 24, 11), hi, ol=True, sw=3))
        items += [sparkle(164, 22, 10), sparkle(30, 150, 7)]
    d.add(G(items, op=0.45 if faded else None))
    return d


SPRITES["trophy_gold"] = lambda: trophy(GOLD)
SPRITES["trophy_silver"] = lambda: trophy(SILVER)
SPRITES["trophy_bronze"] = lambda: trophy(BRONZE)
SPRITES["trophy_none"] = lambda: trophy(GREY, faded=True)


@sprite("health_bar_back")
def health_bar_back():
    d = new(200, 30)
    d.add(R(2, 2, 196, 26, "#3a2e3f", rx=13, ol=True, fop=0.8))
    d.add(R(6, 6, 188, 18, "#5a4e62", rx=9))
    return d


@sprite("health_bar_fill")
def health_bar_fill():
    d = new(192, 22)
    d.add(R(0, 0, 192, 22, lin([(0, "#9ff08f"), (0.5, UI_GREEN[0]), (1, UI_GREEN[2])]), rx=11))
    d.add(R(8, 3, 176, 6, WHITE, rx=3, op=0.4))
    return d


@sprite("subtitle_panel")
def subtitle_panel():
    d = new(1400, 160)
    d.add(R(4, 4, 1392, 152, "#1d2240", rx=36, ol=True, fop=0.78, stroke="#8d95c9", sw=3))
    d.add(R(30, 14, 1340, 10, WHITE, rx=5, op=0.12))
    return d


@sprite("slider_track")
def slider_track():
    d = new(600, 40)
    d.add(R(4, 6, 592, 28, "#5a4e62", rx=14, ol=True))
    d.add(R(12, 12, 576, 8, "#000000", rx=4, op=0.2))
    return d


@sprite("slider_handle")
def slider_handle():
    d = new(70, 70)
    d.add(badge(UI_ORANGE, r=30, cx=35, cy=34))
    return d


def toggle(on):
    d = new(160, 80)
    col = UI_GREEN if on else UI_GREY
    d.add(R(4, 8, 152, 64, lin([(0, col[2]), (1, col[0])]), rx=32, ol=True))
    knob_x = 116 if on else 44
    d.add(C(knob_x, 40, 28, lin([(0, WHITE), (1, "#dfe2ea")]), ol=True))
    d.add(E(knob_x, 28, 14, 6, WHITE, op=0.6))
    if on:
        d.add(stroke2("M34,40L44,50L62,30", 6, WHITE))
    else:
        d.add(C(112, 40, 10, "none", stroke=WHITE, sw=5))
    return d


SPRITES["toggle_on"] = lambda: toggle(True)
SPRITES["toggle_off"] = lambda: toggle(False)


@sprite("loading_spinner")
def loading_spinner():
    d = new(160, 160)
    for i in range(10):
        a = math.radians(-90 + i * 36)
        d.add(C(80 + 58 * math.cos(a), 80 + 58 * math.sin(a), 8 + i * 0.7, UI_TEAL[0], ol=True, sw=3,
                op=0.2 + 0.08 * i))
    d.add(G(turtle_art(frame=1, ow=5), t="translate(44 52) scale(0.6)"))
    return d


# ---- cursors (64 x 64, the pointing tip at 0,0) -------------------------------------------------


@sprite("cursor_base")
def cursor_base():
    d = new(64, 64)
    d.add(PG([(2, 2), (2, 46), (14, 36), (22, 56), (32, 52), (24, 33), (40, 33)], WHITE, ol=True))
    d.add(PG([(8, 14), (8, 34), (14, 29)], "#dfe6f0"))
    return d


@sprite("cursor_turtle")
def cursor_turtle():
    d = new(64, 64)
    base, hi, dark = SHELL
    d.add(P("M2,2L40,14C58,20 62,40 50,52C38,62 20,58 14,40Z", lin([(0, hi), (1, dark)], 0, 0, 1, 1), ol=True))
    d.add(PG([(26, 24), (40, 26), (44, 38), (34, 46), (22, 40)], hi, ol=True, sw=2.5, fop=0.9))
    d.add(E(52, 56, 6, 5, SKIN[0], ol=True, sw=3))
    d.add(E(24, 16, 6, 2.5, WHITE, op=0.5, ))
    return d


@sprite("cursor_thumbs_up")
def cursor_thumbs_up():
    d = new(64, 64)
    sk = "#ffd6a8"
    d.add(P("M4,4C12,2 20,8 20,16L20,24L40,24C46,24 48,30 44,32C50,33 50,40 44,41C49,43 48,49 43,50"
            "C47,52 45,58 40,58L18,58C12,58 10,54 10,48L10,26C10,20 4,14 4,4Z", sk, ol=True))
    d.add(R(0, 30, 12, 30, "#4f98d6", rx=3, ol=True))
    d.add(P("M22,33L42,33M22,42L42,42M22,50L40,50", "none", stroke="#c98f6a", sw=2.5))
    d.add(E(9, 10, 3, 1.5, WHITE, op=0.6))
    return d


# ---- flags (160 x 100) --------------------------------------------------------------------------


def flag(items):
    d = new(160, 100)
    d.add(G(items, t="translate(4 4) scale(0.95 0.92)"))
    d.add(R(4, 4, 152, 92, "none", ol=True, rx=4))
    d.add(P("M8,8L152,8L152,26C110,36 50,14 8,26Z", WHITE, op=0.12))
    return d


def stripes_v(cols):
    w = 160 / len(cols)
    return [R(i * w, 0, w + 0.5, 100, c) for i, c in enumerate(cols)]


def stripes_h(cols, weights=None):
    weights = weights or [1] * len(cols)
    total = sum(weights)
    out, y = [], 0.0
    for c, wgt in zip(cols, weights):
        h = 100 * wgt / total
        out.append(R(0, y, 160, h + 0.5, c))
        y += h
    return out


def diagonal_band(h, flip=False):
    """The corner-to-corner band of half-width h, cut to the 160 x 100 field."""
    th = math.atan2(100, 160)
    ax, ay = h / math.sin(th), h / math.cos(th)
    p = [(0, 0), (ax, 0), (160, 100 - ay), (160, 100), (160 - ax, 100), (0, ay)]
    if flip:
        p = [(160 - x, y) for x, y in p]
    return p


def uk_flag():
    blue, red = "#1f4aa8", "#d7263d"
    return [R(0, 0, 160, 100, blue),
            PG(diagonal_band(10), WHITE), PG(diagonal_band(10, True), WHITE),
            PG(diagonal_band(3.5), red), PG(diagonal_band(3.5, True), red),
            R(66, 0, 28, 100, WHITE), R(0, 36, 160, 28, WHITE),
            R(71, 0, 18, 100, red), R(0, 41, 160, 18, red)]


def korea_flag():
    out = [R(0, 0, 160, 100, WHITE)]
    cx, cy, r = 80, 50, 22
    out.append(P(f"M{cx - r},{cy}A{r},{r} 0 0 1 {cx + r},{cy}A{r / 2},{r / 2} 0 0 1 {cx},{cy}"
                 f"A{r / 2},{r / 2} 0 0 0 {cx - r},{cy}Z", "#d7263d"))
    out.append(P(f"M{cx - r},{cy}A{r},{r} 0 0 0 {cx + r},{cy}A{r / 2},{r / 2} 0 0 1 {cx},{cy}"
                 f"A{r / 2},{r / 2} 0 0 0 {cx - r},{cy}Z", "#1f4aa8"))

    def trigram(x, y, rot, breaks):
        bars = []
        for i, br in enumerate(breaks):
            yy = -8 + i * 7
            if br:
                bars += [R(-10, yy, 8, 4.5, "#111111"), R(2, yy, 8, 4.5, "#111111")]
            else:
                bars.append(R(-10, yy, 20, 4.5, "#111111"))
        return G(bars, t=tr(x, y, rot=rot))

    out += [trigram(34, 22, -56, (0, 0, 0)), trigram(126, 78, -56, (1, 1, 1)),
            trigram(126, 22, 56, (1, 0, 1)), trigram(34, 78, 56, (0, 1, 0))]
    return out


def china_flag():
    out = [R(0, 0, 160, 100, "#de2910")]
    out.append(PG(star_pts(28, 28, 16, 6.2), "#ffde00"))
    for (x, y) in [(54, 10), (64, 22), (64, 38), (54, 50)]:
        out.append(PG(star_pts(x, y, 5.5, 2.1, rot=-90 + math.degrees(math.atan2(28 - y, 28 - x))), "#ffde00"))
    return out


def portugal_flag():
    return [R(0, 0, 64, 100, "#046a38"), R(64, 0, 96, 100, "#da291c"),
            C(64, 50, 20, "none", stroke="#ffe100", sw=5),
            L(44, 50, 84, 50, "#ffe100", 3), L(64, 30, 64, 70, "#ffe100", 2),
            R(56, 40, 16, 20, WHITE, rx=2, ol=True, sw=2, stroke="#da291c"),
            R(61, 45, 6, 10, "#1f4aa8")]


FLAGS = {
    "flag_english": uk_flag,
    "flag_french": lambda: stripes_v(["#1f4aa8", WHITE, "#e1252f"]),
    "flag_italian": lambda: stripes_v(["#119246", WHITE, "#ce2b37"]),
    "flag_german": lambda: stripes_h(["#1b1b1b", "#dd0000", "#ffce00"]),
    "flag_spanish": lambda: stripes_h(["#c60b1e", "#ffc400", "#c60b1e"], [1, 2, 1])
                     + [R(38, 38, 16, 24, "#c60b1e", rx=4, ol=True, sw=2, stroke="#9b6b1f"),
                        R(42, 34, 8, 5, "#ffc400", ol=True, sw=1.5, stroke="#9b6b1f")],
    "flag_japanese": lambda: [R(0, 0, 160, 100, WHITE), C(80, 50, 27, "#bc002d")],
    "flag_chinese": china_flag,
    "flag_korean": korea_flag,
    "flag_polish": lambda: stripes_h([WHITE, "#dc143c"]),
    "flag_portuguese": portugal_flag,
    "flag_russian": lambda: stripes_h([WHITE, "#0039a6", "#d52b1e"]),
    "flag_danish": lambda: [R(0, 0, 160, 100, "#c8102e"), R(48, 0, 16, 100, WHITE), R(0, 42, 160, 16, WHITE)],
}

for _name, _fn in FLAGS.items():
    SPRITES[_name] = (lambda f=_fn: flag(f()))

# ---------------------------------------------------------------------------------------------
# Scenery helpers (backdrops, the world map and the story pictures share them)
# ---------------------------------------------------------------------------------------------

BG_W, BG_H = 3840, 1080


def tree_round(x, base, h, col, dark, rng, ol=False):
    crown_r = h * 0.32
    trunk = R(x - h * 0.05, base - h * 0.5, h * 0.1, h * 0.5, dark, rx=h * 0.03, ol=ol, sw=3)
    crown = P(blob(x, base - h * 0.62, crown_r, crown_r * 1.05, 9, rng, 0.12), col, ol=ol, sw=3)
    hi = E(x - crown_r * 0.3, base - h * 0.75, crown_r * 0.45, crown_r * 0.3, WHITE, op=0.15)
    return [trunk, crown, hi]


def pine(x, base, h, col, snow=None, trunk="#6b4a33", ol=False):
    w = h * 0.42
    items = [R(x - h * 0.04, base - h * 0.18, h * 0.08, h * 0.18, trunk, ol=ol, sw=3)]
    for i in range(3):
        top = base - h + i * h * 0.22
        bot = base - h * 0.15 - (2 - i) * h * 0.2
        ww = w * (0.55 + i * 0.25)
        items.append(PG([(x, top), (x + ww, bot), (x - ww, bot)], col, ol=ol, sw=3))
        if snow:
            items.append(PG([(x, top), (x + ww * 0.35, top + (bot - top) * 0.35), (x, top + (bot - top) * 0.28),
                             (x - ww * 0.35, top + (bot - top) * 0.35)], snow))
    return items


def bush(x, base, w, h, col, rng, ol=False):
    return P(blob(x, base - h * 0.45, w / 2, h / 2, 10, rng, 0.15) , col, ol=ol, sw=3)


def cloud(x, y, w, h, col, op=1.0, ol=False):
    return P(cloud_path(x, y, w, h), col, op=op, ol=ol, sw=3)


def grass_row(width, base, col, rng, step=22, hgt=26):
    d = [f"M0,{fmt(base + 40)}L0,{fmt(base)}"]
    x = 0
    while x < width:
        h = rng.uniform(hgt * 0.5, hgt)
        d.append(f"L{fmt(x + step * 0.5)},{fmt(base - h)}L{fmt(x + step)},{fmt(base)}")
        x += step
    d.append(f"L{fmt(width)},{fmt(base + 40)}Z")
    return P("".join(d), col)


def gravestone(x, base, w, h, col, dark, cross=False, ol=True):
    if cross:
        return [R(x - w * 0.12, base - h, w * 0.24, h, col, ol=ol, sw=3),
                R(x - w * 0.45, base - h * 0.75, w * 0.9, w * 0.24, col, ol=ol, sw=3)]
    return [P(f"M{fmt(x - w / 2)},{fmt(base)}L{fmt(x - w / 2)},{fmt(base - h + w / 2)}"
              f"A{fmt(w / 2)},{fmt(w / 2)} 0 0 1 {fmt(x + w / 2)},{fmt(base - h + w / 2)}L{fmt(x + w / 2)},{fmt(base)}Z",
              col, ol=ol, sw=3),
            L(x - w * 0.25, base - h * 0.6, x + w * 0.25, base - h * 0.6, dark, 3),
            L(x - w * 0.2, base - h * 0.45, x + w * 0.2, base - h * 0.45, dark, 3)]


def bare_tree(x, base, h, col, rng, sw=10):
    d = [f"M{fmt(x)},{fmt(base)}L{fmt(x)},{fmt(base - h * 0.55)}"]
    for side in (-1, 1, -1, 1):
        y0 = base - h * rng.uniform(0.45, 0.8)
        x1 = x + side * h * rng.uniform(0.2, 0.4)
        y1 = y0 - h * rng.uniform(0.15, 0.35)
        d.append(f"M{fmt(x)},{fmt(y0)}Q{fmt((x + x1) / 2)},{fmt(y0)} {fmt(x1)},{fmt(y1)}")
    d.append(f"M{fmt(x)},{fmt(base - h * 0.55)}L{fmt(x + h * 0.05)},{fmt(base - h)}")
    return P("".join(d), "none", stroke=col, sw=sw)


def pyramid(x, base, w, h, col, shade):
    return [PG([(x, base - h), (x + w / 2, base), (x - w / 2, base)], col),
            PG([(x, base - h), (x + w / 2, base), (x + w * 0.1, base)], shade)]


def palm(x, base, h, trunk, leaf, lean=0.15, ol=False):
    tx, ty = x + h * lean, base - h
    items = [P(f"M{fmt(x - 8)},{fmt(base)}Q{fmt(x + h * lean * 0.2)},{fmt(base - h * 0.5)} {fmt(tx - 5)},{fmt(ty)}"
               f"L{fmt(tx + 5)},{fmt(ty)}Q{fmt(x + h * lean * 0.2 + 14)},{fmt(base - h * 0.5)} {fmt(x + 8)},{fmt(base)}Z",
               trunk, ol=ol, sw=3)]
    for a in (-160, -125, -90, -55, -20, 200):
        r = math.radians(a)
        ex, ey = tx + math.cos(r) * h * 0.42, ty + math.sin(r) * h * 0.3 + h * 0.12
        cx, cy = tx + math.cos(r) * h * 0.25, ty + math.sin(r) * h * 0.35 - h * 0.05
        items.append(P(f"M{fmt(tx)},{fmt(ty)}Q{fmt(cx)},{fmt(cy - h * 0.06)} {fmt(ex)},{fmt(ey)}"
                       f"Q{fmt(cx)},{fmt(cy + h * 0.04)} {fmt(tx)},{fmt(ty)}Z", leaf, ol=ol, sw=3))
    items.append(C(tx, ty + 4, h * 0.03, "#7a4f2a"))
    return items


def mountain(x, base, w, h, col, snow=None, shade=None):
    items = [PG([(x - w / 2, base), (x - w * 0.08, base - h), (x + w * 0.05, base - h * 0.92), (x + w / 2, base)], col)]
    if shade:
        items.append(PG([(x - w * 0.08, base - h), (x + w * 0.05, base - h * 0.92), (x + w / 2, base), (x + w * 0.05, base)],
                        shade))
    if snow:
        items.append(PG([(x - w * 0.08, base - h), (x + w * 0.05, base - h * 0.92), (x + w * 0.13, base - h * 0.7),
                         (x + w * 0.02, base - h * 0.74), (x - w * 0.06, base - h * 0.66), (x - w * 0.16, base - h * 0.72)],
                        snow))
    return items


def pipe_h(x0, x1, y, r, col, dark, hi):
    items = [R(x0, y - r, x1 - x0, 2 * r, lin([(0, hi), (0.5, col), (1, dark)]))]
    for x in range(int(x0) + 60, int(x1), 240):
        items.append(R(x, y - r - 6, 24, 2 * r + 12, dark, rx=4))
    return items


def pipe_v(x, y0, y1, r, col, dark, hi):
    items = [R(x - r, y0, 2 * r, y1 - y0, lin([(0, hi), (0.5, col), (1, dark)], 0, 0, 1, 0))]
    for y in range(int(y0) + 40, int(y1), 200):
        items.append(R(x - r - 6, y, 2 * r + 12, 20, dark, rx=4))
    return items


def trestle(x0, x1, top, base, col, step=120):
    items = [R(x0, top - 14, x1 - x0, 16, col)]
    x = x0
    while x <= x1:
        items.append(R(x - 6, top, 12, base - top, col))
        if x + step <= x1:
            items.append(L(x, top + 10, x + step, base, col, 6))
            items.append(L(x + step, top + 10, x, base, col, 6))
        x += step
    items.append(L(x0, top - 18, x1, top - 18, "#6e6f7a", 5))
    return items


def mine_cart(x, base, s, col, ol=True):
    return G([PG([(-60, -70), (60, -70), (46, -16), (-46, -16)], col, ol=ol),
              R(-64, -78, 128, 12, "#7b7f8c", rx=4, ol=ol),
              C(-30, -12, 14, "#4a4a56", ol=ol), C(30, -12, 14, "#4a4a56", ol=ol),
              C(-30, -12, 5, "#b8b9c4"), C(30, -12, 5, "#b8b9c4"),
              P(blob(0, -82, 40, 14, 8, random.Random(3)), "#ffd23f", ol=ol)], t=tr(x, base, s))


def lantern(x, y, s=1.0, glow=True):
    items = []
    if glow:
        items.append(C(0, 30, 70, rad([(0, "#ffe9a0", 0.6), (1, "#ffd23f", 0)])))
    items += [L(0, -40, 0, 10, OUT, 4), R(-14, 10, 28, 38, "#ffd86b", rx=6, ol=True), R(-18, 4, 36, 10, "#5a4e62", rx=3, ol=True),
              R(-18, 46, 36, 8, "#5a4e62", rx=3, ol=True)]
    return G(items, t=tr(x, y, s))


def moon(x, y, r):
    return [C(x, y, r * 2.2, rad([(0, "#fff8d6", 0.35), (1, "#fff8d6", 0)])),
            C(x, y, r, "#fff3c4"), C(x - r * 0.3, y - r * 0.2, r * 0.18, "#e8dca8"),
            C(x + r * 0.35, y + r * 0.3, r * 0.12, "#e8dca8"), C(x + r * 0.1, y - r * 0.45, r * 0.1, "#e8dca8")]


def sun(x, y, r, col="#fff1a8", glow="#ffe27a"):
    return [C(x, y, r * 2.6, rad([(0, glow, 0.55), (1, glow, 0)])), C(x, y, r, col)]


def stars_field(width, height, rng, n, col="#ffffff"):
    out = []
    for _ in range(n):
        x, y = rng.uniform(0, width), rng.uniform(0, height)
        r = rng.uniform(1.5, 4)
        if r > 3.4:
            out.append(sparkle(x, y, r * 2.2, col, op=0.9))
        else:
            out.append(C(x, y, r, col, op=rng.uniform(0.4, 0.9)))
    return out


def sky(width, height, top, bottom):
    return R(0, 0, width, height, lin([(0, top), (1, bottom)]))


def spread(width, count, rng, jitter=0.35):
    """Evenly spaced x positions with a little jitter (whole picture, wrapping)."""
    step = width / count
    return [(i + 0.5 + rng.uniform(-jitter, jitter)) * step for i in range(count)]


# ---- the four layers of each world --------------------------------------------------------------


def layer_sky(n, W, H, rng):
    w = WORLDS[n]
    items = [sky(W, H, *w["sky"])]
    if n == 1:
        items += sun(W * 0.2, 200, 90)
        for x in spread(W, 7, rng):
            items += wrap(rng, W, x, 260, lambda xx: cloud(xx, rng.uniform(180, 420), rng.uniform(280, 420), 110, WHITE, 0.9))
    elif n == 2:
        for y, col, op in [(120, "#3b465e", 1.0), (260, "#4a5670", 0.9), (380, "#5d6983", 0.7)]:
            items.append(P(ridge(W, y, [(40, 3, 0.3), (25, 7, 1.2), (14, 13, 2.0)], 0, step=40).replace(
                f"L{fmt(W)},0L0,0Z", f"L{fmt(W)},0L0,0Z"), col, op=op))
        for x in spread(W, 9, rng):
            items += wrap(rng, W, x, 300, lambda xx: cloud(xx, rng.uniform(300, 520), rng.uniform(360, 520), 130,
                                                      "#66728c", 0.85))
    elif n == 3:
        items += sun(W * 0.7, 330, 110, "#ffe6b0", "#ffb870")
        for x in spread(W, 5, rng):
            items += wrap(rng, W, x, 260, lambda xx: cloud(xx, rng.uniform(150, 320), rng.uniform(300, 460), 80, "#ffd2a8", 0.8))
    elif n == 4:
        items += sun(W * 0.35, 180, 80)
        for x in spread(W, 6, rng):
            items += wrap(rng, W, x, 260, lambda xx: cloud(xx, rng.uniform(160, 380), rng.uniform(300, 460), 100, WHITE, 0.85))
    elif n == 5:
        items += stars_field(W, H * 0.7, rng, 160)
        items += moon(W * 0.75, 230, 110)
        for x in spread(W, 5, rng):
            items += wrap(rng, W, x, 300, lambda xx: cloud(xx, rng.uniform(260, 480), rng.uniform(380, 560), 70, "#5a4f8a", 0.6))
    elif n == 6:
        items += sun(W * 0.55, 190, 100)
        items.append(R(0, H * 0.55, W, H * 0.45, lin([(0, "#fff1c9", 0), (1, "#ffe3a3", 0.8)])))
    elif n == 7:
        items += sun(W * 0.5, 520, 300, "#fff0b8", "#ffd27a")
        for x in spread(W, 4, rng):
            items += wrap(rng, W, x, 260, lambda xx: cloud(xx, rng.uniform(120, 260), rng.uniform(320, 460), 60, "#ffc2a0", 0.7))
    elif n == 8:
        items += sun(W * 0.8, 170, 70, "#ffffff", "#ffffff")
        for x in spread(W, 6, rng):
            items += wrap(rng, W, x, 260, lambda xx: cloud(xx, rng.uniform(140, 360), rng.uniform(320, 460), 100, WHITE, 0.9))
    return items


def layer_far(n, W, H, rng):
    w = WORLDS[n]
    far = w["far"]
    items = []
    if n in (1, 2):
        items.append(P(ridge(W, 560, [(60, 2, 0.4), (35, 5, 1.7), (18, 11, 0.2)], H), far))
        shade = "#8cc4a0" if n == 1 else "#5b6d7b"
        for x in spread(W, 22, rng, 0.45):
            base = ridge_y(W, 560, [(60, 2, 0.4), (35, 5, 1.7), (18, 11, 0.2)], x) + 12
            items += wrap(rng, W, x, 40, lambda xx, b=base: tree_round(xx, b, rng.uniform(90, 140), shade, shade, rng))
    elif n == 3:
        waves = [(50, 2, 1.0), (30, 6, 0.3)]
        items.append(P(ridge(W, 560, waves, H, smooth_it=False), far))
        for x in spread(W, 7, rng):
            def mesa(xx):
                top = 560 - rng.uniform(120, 220)
                ww = rng.uniform(220, 360)
                return [PG([(xx - ww / 2, 700), (xx - ww * 0.35, top), (xx + ww * 0.35, top), (xx + ww / 2, 700)], "#d59c77"),
                        R(xx - ww * 0.35, top, ww * 0.7, 14, "#e6b190")]
            items += wrap(rng, W, x, 180, mesa)
    elif n == 4:
        items.append(P(ridge(W, 620, [(30, 3, 0.1), (16, 8, 1.1)], H), far))
        for x in spread(W, 6, rng):
            def tower(xx):
                h = rng.uniform(240, 320)
                return [R(xx - 10, 620 - h, 20, h, "#7ea7b3"), R(xx - 50, 620 - h * 0.8, 8, h * 0.8, "#7ea7b3"),
                        R(xx + 42, 620 - h * 0.8, 8, h * 0.8, "#7ea7b3"),
                        E(xx, 620 - h, 80, 60, "#86afbb"), R(xx - 80, 620 - h, 160, 40, "#86afbb")]
            items += wrap(rng, W, x, 90, tower)
        for x in spread(W, 5, rng):
            def factory(xx):
                return [R(xx - 140, 500, 280, 150, "#7ea7b3"), R(xx + 60, 380, 34, 140, "#7ea7b3"),
                        PG([(xx - 140, 500), (xx - 80, 460), (xx - 80, 500), (xx - 20, 460), (xx - 20, 500), (xx + 40, 460),
                            (xx + 40, 500)], "#7ea7b3"),
                        C(xx + 77, 350, 26, "#c6dde3", op=0.7), C(xx + 100, 318, 20, "#c6dde3", op=0.5)]
            items += wrap(rng, W, x, 160, factory)
    elif n == 5:
        waves = [(50, 2, 0.9), (30, 5, 2.2), (12, 13, 0.5)]
        items.append(P(ridge(W, 600, waves, H), far))
        church_x = W * 0.4
        items += [R(church_x - 90, 420, 180, 200, "#332d5c"), PG([(church_x - 110, 430), (church_x, 340), (church_x + 110, 430)], "#332d5c"),
                  R(church_x + 40, 260, 50, 180, "#332d5c"), PG([(church_x + 30, 270), (church_x + 65, 180), (church_x + 100, 270)], "#332d5c"),
                  R(church_x - 20, 480, 40, 60, "#ffe9a0", rx=20, op=0.6)]
        for x in spread(W, 12, rng, 0.45):
            base = ridge_y(W, 600, waves, x) + 10
            items += wrap(rng, W, x, 80, lambda xx, b=base: [bare_tree(xx, b, rng.uniform(140, 220), "#332d5c", rng, 9)])
    elif n in (6, 7):
        waves = [(40, 2, 0.5), (22, 5, 1.9)]
        if n == 6:
            for x in spread(W, 6, rng):
                def pyr(xx):
                    ww = rng.uniform(380, 560)
                    return pyramid(xx, 640, ww, ww * 0.62, "#f0c07e", "#dca565")
                items += wrap(rng, W, x, 300, pyr)
        items.append(P(ridge(W, 640, waves, H), far))
        if n == 7:
            for x in spread(W, 10, rng, 0.45):
                base = ridge_y(W, 640, waves, x) + 8
                items += wrap(rng, W, x, 90, lambda xx, b=base: palm(xx, b, rng.uniform(140, 200), "#d9925f", "#e39f6a"))
    elif n == 8:
        for x in spread(W, 8, rng, 0.3):
            def mtn(xx):
                ww = rng.uniform(600, 900)
                return mountain(xx, 720, ww, rng.uniform(380, 520), "#b9d0e6", "#ffffff", "#a5bfd9")
            items += wrap(rng, W, x, 460, mtn)
        items.append(P(ridge(W, 700, [(24, 3, 0.5), (12, 9, 1.3)], H), "#d9e8f5"))
    return items


def layer_mid(n, W, H, rng):
    w = WORLDS[n]
    mid = w["mid"]
    items = []
    waves = [(45, 3, 0.7), (25, 7, 2.3), (10, 17, 0.1)]
    base_y = 760
    if n == 1:
        for x in spread(W, 18, rng, 0.45):
            b = ridge_y(W, base_y, waves, x) + 20
            kind = rng.random()
            if kind < 0.55:
                items += wrap(rng, W, x, 90, lambda xx, b=b: tree_round(xx, b, rng.uniform(220, 300), "#58a94e", "#7a5536", rng, True))
            else:
                items += wrap(rng, W, x, 90, lambda xx, b=b: pine(xx, b, rng.uniform(240, 320), "#3f8f4a", None, "#6b4a33", True))
        items += hill(W, base_y, waves, H, mid)
        for x in spread(W, 14, rng):
            b = ridge_y(W, base_y, waves, x)
            items += wrap(rng, W, x, 20, lambda xx, b=b: [C(xx, b + 30, 7, "#ffffff"), C(xx, b + 30, 3, STAR[0])])
    elif n == 2:
        for x in spread(W, 16, rng, 0.45):
            b = ridge_y(W, base_y, waves, x) + 20
            items += wrap(rng, W, x, 90, lambda xx, b=b: tree_round(xx, b, rng.uniform(220, 300), "#46705a", "#4f3b2e", rng, True))
        items += hill(W, base_y, waves, H, mid)
        for x in spread(W, 8, rng):
            b = ridge_y(W, base_y, waves, x) + 60
            items += wrap(rng, W, x, 80, lambda xx, b=b: E(xx, b, 80, 12, "#7f95ad", op=0.7))
    elif n == 3:
        items += hill(W, base_y, waves, H, mid)
        items += trestle(0, W, 640, 900, "#7a4f33", 160)
        for x in spread(W, 4, rng):
            items += wrap(rng, W, x, 80, lambda xx: [mine_cart(xx, 622, 1.0, "#9c6546")])
        for x in spread(W, 6, rng):
            def entrance(xx):
                b = ridge_y(W, base_y, waves, xx) + 40
                return [P(f"M{fmt(xx - 70)},{fmt(b + 60)}L{fmt(xx - 70)},{fmt(b - 60)}Q{fmt(xx)},{fmt(b - 130)} {fmt(xx + 70)},{fmt(b - 60)}"
                          f"L{fmt(xx + 70)},{fmt(b + 60)}Z", "#2a1a14", ol=True),
                        R(xx - 84, b - 80, 16, 140, "#8a5d3b", ol=True, sw=3), R(xx + 68, b - 80, 16, 140, "#8a5d3b", ol=True, sw=3),
                        R(xx - 90, b - 92, 180, 18, "#8a5d3b", ol=True, sw=3)]
            items += wrap(rng, W, x, 100, entrance)
    elif n == 4:
        items += hill(W, base_y, waves, H, mid)
        items += pipe_h(0, W, 560, 34, "#7fa9b8", "#4d7585", "#b7d7e0")
        for x in spread(W, 7, rng, 0.2):
            items += wrap(rng, W, x, 50, lambda xx: pipe_v(xx, 560, H, 30, "#7fa9b8", "#4d7585", "#b7d7e0")
                          + [C(xx, 560, 46, "#5f8fa3", ol=True), C(xx, 560, 22, "#c9e3ea", ol=True, sw=3),
                             L(xx - 18, 560, xx + 18, 560, OUT, 5)])
        for x in spread(W, 3, rng):
            def tank(xx):
                return [R(xx - 150, 380, 300, 300, lin([(0, "#b7d7e0"), (1, "#5f8fa3")], 0, 0, 1, 0), rx=30, ol=True),
                        R(xx - 150, 440, 300, 16, "#4d7585"), R(xx - 150, 600, 300, 16, "#4d7585"),
                        R(xx - 120, 470, 30, 110, "#8fe0f0", rx=12, ol=True, sw=3)]
            items += wrap(rng, W, x, 160, tank)
    elif n == 5:
        items += hill(W, base_y, waves, H, mid, "#141228")
        for x in spread(W, 22, rng, 0.45):
            b = ridge_y(W, base_y, waves, x) + 36
            items += wrap(rng, W, x, 50, lambda xx, b=b: gravestone(xx, b, rng.uniform(60, 90), rng.uniform(90, 140), "#6d6a8f",
                                                                   "#4a4770", rng.random() < 0.3, True))
        for x in spread(W, 5, rng):
            b = ridge_y(W, base_y, waves, x) + 40
            items += wrap(rng, W, x, 120, lambda xx, b=b: [bare_tree(xx, b, rng.uniform(260, 360), "#1f1c3d", rng, 16)])
        for x in spread(W, 16, rng):
            items += wrap(rng, W, x, 20, lambda xx: C(xx, rng.uniform(500, 700), 5, "#c6ff8f", op=0.7))
    elif n == 6:
        items.append(P(ridge(W, base_y, [(50, 3, 0.2), (28, 6, 1.1)], H), mid))
        items.append(P(ridge(W, base_y + 60, [(35, 4, 1.9), (20, 9, 0.4)], H), "#eba763"))
        for x in spread(W, 3, rng):
            items += wrap(rng, W, x, 220, lambda xx: pyramid(xx, 780, 420, 280, "#e8b472", "#cf9553")
                          + [R(xx - 24, 730, 48, 50, "#7a4f2a", rx=20)])
    elif n == 7:
        items.append(P(ridge(W, base_y, waves, H), "#e6bd7a"))
        for x in spread(W, 3, rng):
            def pool(xx):
                return [E(xx, 840, 360, 60, lin([(0, "#7fd7ea"), (1, "#3db4d0")]), ol=True),
                        E(xx - 80, 830, 120, 10, WHITE, op=0.5)]
            items += wrap(rng, W, x, 380, pool)
        for x in spread(W, 14, rng, 0.45):
            b = ridge_y(W, base_y, waves, x) + 30
            items += wrap(rng, W, x, 140, lambda xx, b=b: palm(xx, b, rng.uniform(260, 360), "#b87a45", "#4f9f5a",
                                                          rng.uniform(-0.2, 0.2), True))
    elif n == 8:
        for x in spread(W, 16, rng, 0.45):
            b = ridge_y(W, base_y, waves, x) + 20
            items += wrap(rng, W, x, 90, lambda xx, b=b: pine(xx, b, rng.uniform(240, 320), "#4f8f7a", "#ffffff", "#6b4a33", True))
        items += hill(W, base_y, waves, H, mid, "#7f9fbf")
    return items


def layer_near(n, W, H, rng):
    w = WORLDS[n]
    near = w["near"]
    items = []
    base = 1000
    if n in (1, 2, 7):
        for x in spread(W, 14, rng, 0.45):
            items += wrap(rng, W, x, 160, lambda xx: bush(xx, base + 40, rng.uniform(200, 320), rng.uniform(140, 200), near, rng))
        items.append(grass_row(W, base + 20, near, rng))
        if n == 1:
            for x in spread(W, 10, rng):
                items += wrap(rng, W, x, 14, lambda xx: [C(xx, base - rng.uniform(20, 90), 9, "#ff8fb1"), C(xx, base - 50, 3, STAR[0], op=0)])
        if n == 7:
            for x in spread(W, 4, rng):
                items += wrap(rng, W, x, 260, lambda xx: palm(xx, H + 40, 620, "#7a5230", "#2f6b45", -0.15))
    elif n == 3:
        for x in spread(W, 10, rng, 0.4):
            items += wrap(rng, W, x, 160, lambda xx: P(blob(xx, base + 40, rng.uniform(100, 160), rng.uniform(60, 90), 8, rng, 0.25), near))
        for x in spread(W, 5, rng):
            items += wrap(rng, W, x, 40, lambda xx: [R(xx - 18, 0, 36, H, "#4a2f22"), R(xx - 120, 0, 240, 36, "#4a2f22")])
        for x in spread(W, 5, rng):
            items += wrap(rng, W, x + 180, 70, lambda xx: [lantern(xx, 80)])
    elif n == 4:
        items += pipe_h(0, W, 1010, 60, "#35606f", "#234652", "#4d7f90")
        for x in spread(W, 4, rng):
            items += wrap(rng, W, x, 60, lambda xx: pipe_v(xx, -20, 1000, 44, "#35606f", "#234652", "#4d7f90"))
        for x in spread(W, 10, rng):
            items += wrap(rng, W, x + 90, 40, lambda xx: [P(f"M{fmt(xx)},{fmt(base)}Q{fmt(xx - 10)},{fmt(base - 120)} {fmt(xx - 30)},{fmt(base - 180)}",
                                                       "none", stroke="#2f5a4a", sw=8)])
    elif n == 5:
        items.append(grass_row(W, base + 20, near, rng, 18, 34))
        fence = []
        for x in range(0, W, 60):
            fence.append(PG([(x + 20, base + 30), (x + 20, base - 140), (x + 30, base - 160), (x + 40, base - 140), (x + 40, base + 30)], near))
        fence += [R(0, base - 120, W, 12, near), R(0, base - 40, W, 12, near)]
        items += fence
        for x in spread(W, 6, rng):
            items += wrap(rng, W, x, 150, lambda xx: bush(xx, base + 40, rng.uniform(220, 300), 160, "#0f0e22", rng))
    elif n == 6:
        items.append(P(ridge(W, base, [(18, 5, 0.3), (10, 11, 1.4)], H), near))
        for x in spread(W, 7, rng):
            def cactus(xx):
                h = rng.uniform(180, 260)
                return [R(xx - 18, base - h, 36, h + 20, "#7a9a4a", rx=18), R(xx - 60, base - h * 0.65, 24, h * 0.35, "#7a9a4a", rx=12),
                        R(xx - 60, base - h * 0.4, 50, 22, "#7a9a4a", rx=11), R(xx + 36, base - h * 0.8, 24, h * 0.4, "#7a9a4a", rx=12),
                        R(xx + 10, base - h * 0.5, 50, 22, "#7a9a4a", rx=11)]
            items += wrap(rng, W, x, 80, cactus)
        for x in spread(W, 9, rng):
            items += wrap(rng, W, x + 100, 100, lambda xx: P(blob(xx, base + 10, rng.uniform(60, 100), rng.uniform(30, 50), 7, rng, 0.2), "#9a5f2f"))
    elif n == 8:
        items.append(P(ridge(W, base - 10, [(22, 4, 0.3), (12, 10, 1.9)], H), "#ffffff"))
        items.append(P(ridge(W, base + 30, [(16, 6, 1.1), (8, 14, 0.2)], H), "#dcebf7"))
        for x in spread(W, 6, rng):
            items += wrap(rng, W, x, 100, lambda xx: pine(xx, base + 10, rng.uniform(320, 420), "#2f6b5e", "#ffffff", "#5a3f2d"))
    return items


LAYERS = [layer_sky, layer_far, layer_mid, layer_near]


def backdrop(n, k):
    d = new(BG_W, BG_H)
    rng = random.Random(n * 10 + k)
    d.add(LAYERS[k - 1](n, BG_W, BG_H, rng))
    return d


for _n in range(1, 9):
    for _k in range(1, 5):
        SPRITES[f"bg_{_n}_{_k}"] = (lambda n=_n, k=_k: backdrop(n, k))


@sprite("rain_drop")
def rain_drop():
    d = new(16, 48)
    d.add(P("M8,2C11,18 14,30 14,38A6,6 0 0 1 2,38C2,30 5,18 8,2Z", lin([(0, "#dff4ff", 0.2), (1, "#9fd8ff")]),
            stroke="#6fa8d0", sw=1.5))
    return d


@sprite("lightning_bolt")
def lightning_bolt():
    d = new(240, 700)
    d.add(PG([(150, 0), (60, 300), (120, 300), (40, 700), (200, 230), (130, 230), (200, 0)],
             "#fff7b0", ol=True, stroke="#ffd23f", sw=6))
    d.add(PG([(160, 20), (86, 280), (138, 280), (90, 560), (170, 250), (112, 250), (180, 20)], WHITE, op=0.8))
    return d


@sprite("snowflake")
def snowflake():
    d = new(40, 40)
    for a in range(0, 360, 60):
        r = math.radians(a)
        ux, uy = math.cos(r), math.sin(r)
        d.add(L(20, 20, 20 + 17 * ux, 20 + 17 * uy, "#ffffff", 3))
        bx, by = 20 + 10 * ux, 20 + 10 * uy
        for t in (-1, 1):
            rr = r + t * math.radians(45)
            d.add(L(bx, by, bx + 6 * math.cos(rr), by + 6 * math.sin(rr), "#ffffff", 2.2))
    d.add(C(20, 20, 3.5, "#ffffff"))
    d.add(C(20, 20, 18, "none", stroke="#a9d6f5", sw=1, op=0.0))
    return d


# ---- devices and hazards (extra pieces for level layouts) ------------------------------------


def spiky_circle(cx, cy, ro, ri, n):
    return star_pts(cx, cy, ro, ri, n, rot=-90)


@sprite("gate")
def gate():
    d = new(60, 200)
    base, hi, dark = WOOD
    d.add(R(6, 4, 48, 192, lin([(0, hi), (1, dark)], 0, 0, 1, 0), rx=8, ol=True))
    for y in (30, 100, 170):
        d.add(R(2, y - 8, 56, 16, STONE[2], rx=4, ol=True, sw=3), C(14, y, 3, OUT), C(46, y, 3, OUT))
    d.add(L(30, 12, 30, 188, dark, 3, op=0.6))
    return d


@sprite("bridge")
def bridge():
    d = new(300, 30)
    base, hi, dark = WOOD
    for x in range(0, 300, 30):
        d.add(R(x + 2, 3, 26, 24, lin([(0, hi), (1, base)]), rx=3, ol=True, sw=3))
    d.add(L(0, 9, 300, 9, "#7b7f8c", 3, op=0.8))
    return d


@sprite("hinge")
def hinge():
    d = new(60, 60)
    d.add(C(30, 30, 24, lin([(0, SILVER[1]), (1, SILVER[2])]), ol=True), C(30, 30, 8, OUT), C(27, 27, 3, WHITE, op=0.6))
    return d


@sprite("chain_link")
def chain_link():
    d = new(30, 50)
    d.add(R(5, 3, 20, 44, "none", rx=10, stroke=OUT, sw=10), R(5, 3, 20, 44, "none", rx=10, stroke=SILVER[0], sw=5))
    return d


@sprite("stone")
def stone():
    d = new(100, 100)
    d.add(P(blob(50, 52, 44, 42, 9, random.Random(11), 0.1), lin([(0, STONE[1]), (1, STONE[2])]), ol=True))
    d.add(E(38, 34, 14, 7, WHITE, op=0.3), C(64, 62, 6, STONE[2]), C(40, 70, 4, STONE[2]))
    return d


@sprite("spider_web")
def spider_web():
    d = new(200, 200)
    for a in range(0, 360, 45):
        r = math.radians(a)
        d.add(L(100, 100, 100 + 96 * math.cos(r), 100 + 96 * math.sin(r), "#f4f6ff", 2.5, op=0.9))
    for rr in (24, 48, 72, 94):
        ring = [(100 + rr * math.cos(math.radians(a)), 100 + rr * math.sin(math.radians(a))) for a in range(0, 360, 45)]
        d.add(PG(ring, "none", stroke="#f4f6ff", sw=2, op=0.8))
    return d


@sprite("spider")
def spider():
    d = new(90, 70)
    for s in (-1, 1):
        for k in range(4):
            y = 28 + k * 8
            d.add(P(f"M45,{y}Q{45 + s * 26},{y - 16} {45 + s * 40},{y + 14}", "none", stroke=OUT, sw=4))
    d.add(E(45, 38, 20, 18, "#5a4e62", ol=True), C(45, 22, 11, "#5a4e62", ol=True))
    d.add(C(41, 20, 3.5, WHITE), C(49, 20, 3.5, WHITE), C(41.5, 20.5, 1.6, OUT), C(49.5, 20.5, 1.6, OUT))
    return d


@sprite("fan")
def fan():
    d = new(140, 140)
    d.add(C(70, 70, 64, lin([(0, "#dfe6ee"), (1, "#9aa6b6")]), ol=True), C(70, 70, 54, "#55606f", ol=True, sw=3))
    for a in (0, 120, 240):
        d.add(G([P("M0,0C10,-14 34,-26 44,-10C40,0 20,6 0,0Z", UI_TEAL[1], ol=True, sw=3)], t=tr(70, 70, rot=a)))
    d.add(C(70, 70, 10, SILVER[0], ol=True, sw=3))
    return d


@sprite("pipe")
def pipe():
    d = new(200, 80)
    d.add(R(0, 14, 200, 52, lin([(0, "#b7d7e0"), (0.5, "#7fa9b8"), (1, "#4d7585")])))
    d.add(L(0, 14, 200, 14, OUT, OW), L(0, 66, 200, 66, OUT, OW))
    d.add(R(14, 6, 26, 68, "#5f8fa3", rx=5, ol=True), R(160, 6, 26, 68, "#5f8fa3", rx=5, ol=True))
    return d


@sprite("sail_wheel")
def sail_wheel():
    d = new(240, 240)
    base, hi, dark = WOOD
    for a in range(0, 360, 45):
        d.add(G([R(-9, -112, 18, 112, base, ol=True, sw=3), R(-26, -116, 52, 30, hi, rx=4, ol=True, sw=3)], t=tr(120, 120, rot=a)))
    d.add(C(120, 120, 64, "none", stroke=OUT, sw=16), C(120, 120, 64, "none", stroke=dark, sw=9))
    d.add(C(120, 120, 20, STONE[1], ol=True), C(120, 120, 6, OUT))
    return d


@sprite("kick_glove")
def kick_glove():
    d = new(130, 100)
    d.add(R(4, 34, 36, 36, "#ffffff", rx=8, ol=True))
    d.add(P("M36,20C60,8 110,10 122,40C130,70 104,92 70,88C48,86 36,76 36,60Z", UI_RED[0], ol=True))
    d.add(P("M62,54C52,46 58,30 74,32C86,34 86,50 78,56", UI_RED[2], ol=True, sw=3), E(82, 26, 22, 7, WHITE, op=0.3))
    return d


@sprite("wrench_ball")
def wrench_ball():
    d = new(140, 140)
    d.add(C(70, 74, 60, lin([(0, "#7b7f8c"), (1, "#3f4350")], 0, 0, 1, 1), ol=True))
    d.add(R(58, 4, 24, 20, "#5a5e6b", rx=4, ol=True), E(50, 52, 18, 10, WHITE, op=0.3))
    return d


@sprite("frog")
def frog():
    d = new(120, 100)
    g = ("#6fc24f", "#a8e07a", "#3f8f45")
    d.add(E(30, 82, 22, 12, g[2], ol=True), E(90, 82, 22, 12, g[2], ol=True))
    d.add(E(60, 62, 46, 32, lin([(0, g[1]), (1, g[0])]), ol=True), E(60, 72, 28, 16, BELLY, ol=True, sw=3))
    for x in (38, 82):
        d.add(C(x, 32, 14, g[0], ol=True), C(x, 31, 8, WHITE), C(x + 1, 32, 4, OUT))
    d.add(P("M42,58Q60,70 78,58", "none", stroke=OUT, sw=3.5))
    return d


@sprite("frozen_star")
def frozen_star():
    d = new(110, 110)
    d.add(star_shape(55, 57, 36))
    d.add(P(blob(55, 55, 50, 48, 8, random.Random(5), 0.08), lin([(0, "#e6fbff"), (1, "#8fd8f2")], 0, 0, 1, 1),
            ol=True, stroke="#3a78a8", op=0.6))
    d.add(P("M22,30L40,18L30,44Z", WHITE, op=0.5), sparkle(88, 22, 7))
    return d


@sprite("magnifying_glass")
def magnifying_glass():
    d = new(160, 160)
    d.add(G([R(-10, 0, 20, 70, WOOD[2], rx=8, ol=True)], t=tr(106, 106, rot=-45)))
    d.add(C(64, 64, 50, rad([(0, "#f2fdff"), (1, "#bfe9f7")]), ol=True, op=0.85))
    d.add(C(64, 64, 50, "none", stroke=GOLD[0], sw=8), C(64, 64, 50, "none", ol=True, sw=2))
    d.add(P("M36,52A30,30 0 0 1 56,34", "none", stroke=WHITE, sw=6, op=0.8))
    return d


@sprite("flipper_cell")
def flipper_cell():
    d = new(80, 80)
    d.add(C(40, 40, 36, rad([(0, "#d8fff0", 0.8), (1, "#7fffd0", 0)])))
    d.add(R(22, 16, 36, 54, lin([(0, "#8fe0f0"), (1, UI_TEAL[2])]), rx=8, ol=True), R(32, 8, 16, 10, SILVER[0], rx=3, ol=True, sw=3))
    d.add(PG([(44, 24), (32, 46), (40, 46), (36, 62), (50, 38), (42, 38)], STAR[0], ol=True, sw=2.5))
    return d


@sprite("portal")
def portal_sprite():
    d = new(160, 220)
    d.add(portal(80, 110, 54, 84))
    return d


@sprite("rat")
def rat():
    d = new(150, 90)
    fur, dark = "#8b8c99", "#5f606d"
    d.add(P("M18,60Q2,50 8,30", "none", stroke=OUT, sw=8), P("M18,60Q2,50 8,30", "none", stroke="#f2a0a8", sw=4))
    d.add(E(66, 56, 50, 26, lin([(0, "#a9abb8"), (1, fur)]), ol=True))
    d.add(P("M104,36C124,38 142,52 144,60C132,66 114,68 100,64Z", fur, ol=True))
    d.add(C(100, 30, 13, dark, ol=True), C(100, 30, 7, "#f2a0a8"))
    d.add(C(122, 48, 5, "#ff3b3b"), C(123, 47, 1.6, WHITE), C(144, 59, 4, "#f2a0a8", ol=True, sw=2))
    for x in (44, 88):
        d.add(E(x, 80, 10, 6, dark, ol=True, sw=3))
    d.add(L(138, 62, 150, 58, OUT, 1.5), L(138, 64, 150, 68, OUT, 1.5))
    return d


@sprite("snowman")
def snowman():
    d = new(160, 230)
    snow = lin([(0, "#ffffff"), (1, "#cfe3f5")], 0, 0, 1, 1)
    d.add(C(80, 170, 56, snow, ol=True), C(80, 84, 42, snow, ol=True))
    d.add(R(50, 14, 60, 34, "#3a3f6b", rx=4, ol=True), R(38, 44, 84, 10, "#3a3f6b", rx=4, ol=True))
    d.add(C(66, 80, 5, OUT), C(94, 80, 5, OUT), PG([(80, 88), (112, 96), (80, 98)], UI_ORANGE[0], ol=True, sw=2.5))
    d.add(P("M62,108Q80,118 98,108", "none", stroke=OUT, sw=4), R(40, 118, 80, 16, UI_RED[0], rx=8, ol=True))
    for y in (160, 186):
        d.add(C(80, y, 6, OUT))
    return d


@sprite("snowball")
def snowball():
    d = new(80, 80)
    d.add(C(40, 40, 34, lin([(0, "#ffffff"), (1, "#bcd6ee")], 0, 0, 1, 1), ol=True), E(30, 28, 12, 6, WHITE, op=0.8),
          C(52, 52, 4, "#bcd6ee"), C(34, 56, 3, "#bcd6ee"))
    return d


@sprite("crusher")
def crusher():
    d = new(200, 200)
    d.add(R(10, 4, 180, 150, lin([(0, "#8b8c99"), (1, "#55586a")]), rx=10, ol=True))
    d.add(PG([(10 + k * 30 + j, 154 + (40 if j == 15 else 0)) for k in range(6) for j in (0, 15, 30)], "#c9ccd6", ol=True))
    d.add(C(40, 30, 6, OUT), C(160, 30, 6, OUT), R(60, 50, 80, 16, "#ffc93c", rx=4, ol=True, sw=3))
    return d


@sprite("saw_blade")
def saw_blade():
    d = new(140, 140)
    d.add(PG(spiky_circle(70, 70, 66, 52, 16), lin([(0, SILVER[1]), (1, SILVER[2])], 0, 0, 1, 1), ol=True))
    d.add(C(70, 70, 36, "none", stroke=SILVER[2], sw=3), C(70, 70, 12, OUT), C(66, 66, 4, WHITE, op=0.7))
    return d


@sprite("arrow")
def arrow():
    d = new(120, 24)
    d.add(R(20, 9, 80, 6, WOOD[0], ol=True, sw=3), PG([(98, 2), (118, 12), (98, 22)], SILVER[0], ol=True, sw=3))
    d.add(PG([(4, 2), (26, 9), (26, 15), (4, 22), (12, 12)], UI_RED[0], ol=True, sw=3))
    return d


@sprite("pumpkin")
def pumpkin():
    d = new(110, 100)
    d.add(R(50, 4, 10, 20, "#4f7a3a", rx=4, ol=True, sw=3))
    for x, rx in ((34, 26), (76, 26), (55, 30)):
        d.add(E(x, 60, rx, 36, lin([(0, "#ffb15c"), (1, "#e0701a")]), ol=True))
    d.add(PG([(38, 48), (48, 58), (32, 60)], "#3a2e3f"), PG([(72, 48), (78, 60), (62, 58)], "#3a2e3f"),
          P("M34,72L44,78L55,70L66,78L76,72L70,84L40,84Z", "#3a2e3f"))
    return d


@sprite("hay")
def hay():
    d = new(140, 90)
    d.add(R(6, 10, 128, 74, lin([(0, "#f7d77a"), (1, "#d9a84a")]), rx=14, ol=True))
    for x in (40, 100):
        d.add(R(x - 5, 10, 10, 74, "#b07a3a", ol=True, sw=2.5))
    for k in range(7):
        d.add(L(16 + k * 17, 24, 24 + k * 17, 34, "#b8893d", 2.5))
    return d


@sprite("fire")
def fire():
    d = new(90, 130)
    d.add(P("M45,4C60,30 86,52 82,88C80,112 64,126 45,126C26,126 10,112 8,88C6,62 24,52 30,30C36,44 40,50 45,4Z",
            lin([(0, "#ffd23f"), (1, "#ff5b2e")]), ol=True, stroke="#c03c45"))
    d.add(P("M45,50C54,66 66,78 64,96C62,110 54,118 45,118C36,118 28,110 26,96C25,82 36,76 45,50Z", "#fff2a8"))
    return d


@sprite("thorns")
def thorns():
    d = new(200, 60)
    pts_ = [(0, 58)]
    for k in range(10):
        pts_ += [(k * 20 + 4, 58), (k * 20 + 10, 8 + (k % 3) * 8), (k * 20 + 16, 58)]
    pts_.append((200, 58))
    d.add(PG(pts_, lin([(0, "#9b7bb8"), (1, "#4f3b66")]), ol=True, sw=3))
    d.add(R(0, 48, 200, 12, "#4f6b3a"), L(0, 48, 200, 48, OUT, 3))
    return d


@sprite("thunder_mushroom")
def thunder_mushroom():
    d = new(110, 120)
    d.add(R(40, 56, 30, 56, CREAM, rx=12, ol=True))
    d.add(P("M8,62C8,22 34,6 55,6C76,6 102,22 102,62Z", lin([(0, "#b69bff"), (1, "#5b3fd0")]), ol=True))
    d.add(PG([(58, 14), (42, 40), (54, 40), (46, 60), (68, 32), (56, 32)], STAR[0], ol=True, sw=2.5))
    d.add(C(26, 42, 6, WHITE, op=0.6), C(84, 40, 5, WHITE, op=0.6), C(48, 84, 3, OUT), C(62, 84, 3, OUT))
    return d


@sprite("ghost")
def ghost():
    d = new(130, 150)
    body = ("M65,8C100,8 120,36 120,70L120,134Q110,146 100,134Q90,148 80,134Q70,148 60,134Q50,148 40,134"
            "Q30,148 20,134Q10,146 10,134L10,70C10,36 30,8 65,8Z")
    d.add(P(body, lin([(0, "#ffffff"), (1, "#cfd8ff")]), ol=True, op=0.92))
    d.add(E(46, 62, 9, 13, OUT), E(84, 62, 9, 13, OUT), E(65, 96, 10, 13, OUT), C(49, 58, 3, WHITE), C(87, 58, 3, WHITE))
    return d


@sprite("cactus")
def cactus():
    d = new(100, 170)
    g = lin([(0, "#9fd16a"), (1, "#4f8f3a")], 0, 0, 1, 0)
    d.add(R(30, 10, 40, 156, g, rx=20, ol=True), R(4, 56, 22, 50, g, rx=11, ol=True), R(10, 94, 30, 18, g, rx=9, ol=True),
          R(74, 36, 22, 56, g, rx=11, ol=True), R(60, 80, 30, 18, g, rx=9, ol=True))
    for y in range(30, 160, 22):
        d.add(L(50, y, 50, y + 8, "#3f7a32", 2.5), L(30, y + 11, 24, y + 9, OUT, 1.5), L(70, y + 11, 76, y + 9, OUT, 1.5))
    d.add(C(50, 10, 8, "#ff8fb1", ol=True, sw=3))
    return d


@sprite("skeleton")
def skeleton():
    d = new(100, 170)
    bone = "#f4f1e6"
    d.add(C(50, 30, 24, bone, ol=True), E(41, 30, 6, 7, OUT), E(59, 30, 6, 7, OUT), R(40, 46, 20, 10, bone, rx=3, ol=True, sw=3))
    d.add(R(46, 56, 8, 60, bone, rx=4, ol=True, sw=3))
    for y in (68, 80, 92):
        d.add(R(30, y, 40, 6, bone, rx=3, ol=True, sw=2.5))
    d.add(L(30, 70, 12, 110, bone, 7), L(70, 70, 88, 110, bone, 7), L(44, 116, 34, 164, bone, 7), L(56, 116, 66, 164, bone, 7))
    d.add(E(50, 116, 18, 8, bone, ol=True, sw=3))
    return d


@sprite("kicker")
def kicker():
    d = new(120, 120)
    d.add(R(10, 86, 100, 28, STONE[2], rx=6, ol=True))
    d.add(P("M30,86L30,70L90,62L90,86", "none", stroke=OUT, sw=6))
    for k in range(4):
        d.add(L(34 + k * 16, 82, 42 + k * 16, 64, SILVER[0], 5))
    d.add(R(18, 40, 84, 24, UI_ORANGE[0], rx=10, ol=True), E(48, 46, 20, 5, WHITE, op=0.4))
    return d


@sprite("breakable_tile")
def breakable_tile():
    d = new(100, 50)
    d.add(R(2, 2, 96, 46, lin([(0, STONE[1]), (1, STONE[2])]), rx=5, ol=True))
    d.add(P("M30,4L40,20L34,30L46,46M40,20L60,22L70,10M60,22L66,38", "none", stroke=OUT, sw=2.5))
    return d


@sprite("acid")
def acid():
    d = new(200, 100)
    d.add(P(f"M0,14{' '.join(f'Q{x + 25},4 {x + 50},14' for x in range(0, 200, 50))}L200,100L0,100Z",
            lin([(0, "#b8ff5c"), (1, "#4f9f1a")])))
    d.add(P(f"M0,14{' '.join(f'Q{x + 25},4 {x + 50},14' for x in range(0, 200, 50))}", "none", stroke="#2f6b10", sw=OW))
    for x, y, r in ((40, 50, 8), (120, 70, 6), (160, 40, 5), (80, 84, 4)):
        d.add(C(x, y, r, "#e6ffb0", op=0.6))
    return d


@sprite("desert_ball")
def desert_ball():
    d = new(90, 90)
    d.add(C(45, 45, 40, lin([(0, "#f2c777"), (1, "#c18a45")], 0, 0, 1, 1), ol=True))
    for a in range(0, 360, 60):
        r = math.radians(a)
        d.add(L(45 + 12 * math.cos(r), 45 + 12 * math.sin(r), 45 + 36 * math.cos(r), 45 + 36 * math.sin(r), "#9a6234", 3))
    d.add(E(34, 30, 12, 6, WHITE, op=0.3))
    return d


@sprite("brother")
def brother():
    d = new(120, 80)
    d.add(brother_art(frame=0))
    return d

# ---- world map and world points ---------------------------------------------------------------

# Where the eight world points stand on the 1920 x 1080 map (centre of each badge).
WORLD_POINTS = [(250, 850), (560, 640), (360, 330), (800, 220), (1010, 560), (1320, 820), (1560, 560), (1660, 230)]


def emblem(n, ow=OW):
    """A world's little picture, centred on 0,0, about 70 px across."""
    rng = random.Random(50 + n)
    if n == 1:
        return tree_round(0, 34, 90, "#58a94e", "#7a5536", rng, True)
    if n == 2:
        return [cloud(0, -6, 70, 34, "#8e9bb3", ol=True)] + [
            P(f"M{x},{y}q4,8 0,12q-4,-4 0,-12Z", "#7fd0ff", ol=True, sw=2.5) for x, y in ((-18, 18), (0, 22), (18, 18))]
    if n == 3:
        return [mine_cart(0, 26, 0.55, "#9c6546")]
    if n == 4:
        return (pipe_h(-34, 34, -6, 14, "#7fa9b8", "#4d7585", "#b7d7e0") +
                [R(-34, -20, 68, 28, "none", ol=True), C(-10, -2, 0, WHITE),
                 P("M20,8q8,12 0,20q-8,-8 0,-20Z", "#5ec8f2", ol=True, sw=3)])
    if n == 5:
        return [C(22, -22, 14, "#fff3c4")] + gravestone(-4, 30, 44, 62, "#8d8ab0", "#5a5780")
    if n == 6:
        return [PG([(0, -30), (38, 30), (-38, 30)], "#f0c07e", ol=True), PG([(0, -30), (38, 30), (6, 30)], "#d9a35a", ol=True)]
    if n == 7:
        return [C(0, -2, 22, "#ffd23f", ol=True)] + palm(-8, 34, 60, "#b87a45", "#4f9f5a", 0.2, True)
    return mountain(0, 30, 80, 64, "#9fbfdc", "#ffffff", "#87a8c8") + [P("M-40,30L40,30", "none", ol=True)]


def world_badge(n, locked=False):
    d = new(140, 140)
    w = WORLDS[n] if n else None
    ring = GOLD if not locked else UI_GREY
    d.add(C(70, 74, 64, "#000000", op=0.18))
    d.add(C(70, 70, 64, lin([(0, ring[1]), (1, ring[2])]), ol=True))
    inner = lin([(0, w["sky"][1]), (1, w["sky"][0])]) if w else "#8b8c99"
    d.add(C(70, 70, 50, inner, ol=True, sw=3))
    if locked:
        d.add(lock_glyph(70, 68, 1.1, UI_GREY))
    else:
        d.add(G(emblem(n), t="translate(70 72)"))
    d.add(E(70, 36, 30, 10, WHITE, op=0.3))
    return d


for _n in range(1, 9):
    SPRITES[f"world_point_{_n}"] = (lambda n=_n: world_badge(n))
SPRITES["world_point_locked"] = lambda: world_badge(0, locked=True)


@sprite("world_map")
def world_map():
    d = new(1920, 1080)
    rng = random.Random(99)
    d.add(R(0, 0, 1920, 1080, lin([(0, "#8fd6f0"), (1, "#4fb0d8")])))
    for _ in range(40):
        x, y = rng.uniform(0, 1920), rng.uniform(0, 1080)
        d.add(P(f"M{fmt(x)},{fmt(y)}q10,-6 20,0q10,6 20,0", "none", stroke=WHITE, sw=3, op=0.4))
    land = [(90, 1000), (60, 700), (140, 420), (250, 160), (520, 90), (900, 80), (1250, 130), (1560, 70), (1850, 150),
            (1870, 420), (1800, 700), (1840, 960), (1500, 1040), (1100, 1000), (700, 1050), (350, 1050)]
    d.add(P(smooth(land), "#f4e2b0", ol=True, sw=6))
    d.add(P(smooth([(x + (960 - x) * 0.03, y + (540 - y) * 0.03) for x, y in land]), "#e9d39b"))
    # one coloured land per world, round the world point
    regions = [("#8fd16a", 230, 170), ("#8aa0a8", 210, 150), ("#c99a6e", 220, 170), ("#8fc9d6", 230, 140),
               ("#6a5f8f", 210, 160), ("#f2c777", 230, 160), ("#f5b070", 200, 170), ("#eef6ff", 230, 170)]
    for i, ((x, y), (col, rx, ry)) in enumerate(zip(WORLD_POINTS, regions)):
        d.add(P(blob(x, y, rx, ry, 11, rng, 0.15), col, ol=True, sw=3, op=0.95))
    # scenery per land
    x, y = WORLD_POINTS[0]
    for dx, dy in [(-150, -40), (-90, -120), (120, -70), (150, 30), (-120, 60), (60, -130), (-30, 110)]:
        d.add(tree_round(x + dx, y + dy + 40, rng.uniform(80, 110), "#4f9f45", "#7a5536", rng, True))
    x, y = WORLD_POINTS[1]
    for dx, dy in [(-120, -110), (60, -130), (140, -40)]:
        d.add(cloud(x + dx, y + dy, 120, 50, "#66728c", ol=True))
        for k in range(4):
            d.add(L(x + dx - 40 + k * 26, y + dy + 40, x + dx - 48 + k * 26, y + dy + 70, "#4fa3d8", 4))
    x, y = WORLD_POINTS[2]
    d.add(mountain(x - 100, y + 40, 200, 150, "#a8774f", None, "#8a5d3b"))
    d.add(mountain(x + 110, y + 60, 180, 120, "#a8774f", None, "#8a5d3b"))
    d.add(P(f"M{x - 180},{y + 110}L{x + 180},{y + 110}", "none", stroke="#6e6f7a", sw=6))
    for k in range(-170, 180, 30):
        d.add(L(x + k, y + 100, x + k, y + 120, "#7a4f33", 5))
    d.add(mine_cart(x + 40, y + 104, 0.45, "#9c6546"))
    x, y = WORLD_POINTS[3]
    d.add(pipe_h(x - 200, x + 200, y + 90, 16, "#7fa9b8", "#4d7585", "#b7d7e0"))
    d.add(pipe_v(x - 140, y - 110, y + 90, 16, "#7fa9b8", "#4d7585", "#b7d7e0"))
    d.add(pipe_v(x + 150, y - 80, y + 90, 16, "#7fa9b8", "#4d7585", "#b7d7e0"))
    d.add(R(x + 110, y - 150, 80, 80, "#8fb9c4", rx=14, ol=True))
    x, y = WORLD_POINTS[4]
    for dx in (-150, -90, 100, 160):
        d.add(gravestone(x + dx, y + 80, 40, 60, "#9592b8", "#5a5780", dx == -90))
    d.add(moon(x + 130, y - 110, 30))
    d.add(bare_tree(x - 120, y - 20, 120, "#3a3566", rng, 8))
    x, y = WORLD_POINTS[5]
    d.add(pyramid(x - 130, y + 60, 180, 120, "#e8b472", "#cf9553"))
    d.add(pyramid(x + 140, y + 40, 140, 100, "#e8b472", "#cf9553"))
    d.add(P(f"M{x - 200},{y - 100}q60,-30 120,0q60,30 120,0", "none", stroke="#d9a35a", sw=5))
    x, y = WORLD_POINTS[6]
    d.add(sun(x + 120, y - 120, 50, "#ffe27a", "#ffd23f"))
    d.add(E(x - 40, y + 110, 100, 30, "#5ec8f2", ol=True))
    d.add(palm(x - 150, y + 110, 140, "#b87a45", "#4f9f5a", 0.2, True))
    d.add(palm(x + 80, y + 120, 120, "#b87a45", "#4f9f5a", -0.2, True))
    x, y = WORLD_POINTS[7]
    d.add(mountain(x - 90, y + 60, 240, 200, "#9fbfdc", "#ffffff", "#87a8c8"))
    d.add(mountain(x + 110, y + 80, 200, 150, "#9fbfdc", "#ffffff", "#87a8c8"))
    d.add(pine(x - 170, y + 150, 90, "#2f6b5e", "#ffffff", "#5a3f2d", True))
    d.add(pine(x + 190, y + 150, 80, "#2f6b5e", "#ffffff", "#5a3f2d", True))
    # the winding path that links the world points
    path = smooth(WORLD_POINTS, closed=False)
    d.add(P(path, "none", stroke="#8a5d3b", sw=30, op=0.5))
    d.add(P(path, "none", stroke="#fff1c9", sw=16))
    pts_on = sample_path(WORLD_POINTS, 70)
    for (px, py) in pts_on:
        d.add(C(px, py, 4, "#c98b4f"))
    # compass rose
    d.add(G([C(0, 0, 60, CREAM, ol=True), PG([(0, -54), (12, 0), (0, 54), (-12, 0)], UI_RED[0], ol=True, sw=3),
             PG([(-54, 0), (0, 12), (54, 0), (0, -12)], "#4f98d6", ol=True, sw=3), C(0, 0, 8, GOLD[0], ol=True, sw=3)],
            t="translate(1780 960)"))
    return d


def sample_path(points, count):
    """Points evenly spread in parameter along the Catmull-Rom curve through the points."""
    out = []
    n = len(points)
    for i in range(count + 1):
        t = i / count * (n - 1)
        k = min(int(t), n - 2)
        u = t - k
        p0, p1, p2, p3 = points[max(k - 1, 0)], points[k], points[k + 1], points[min(k + 2, n - 1)]
        out.append(tuple(0.5 * ((2 * p1[j]) + (-p0[j] + p2[j]) * u + (2 * p0[j] - 5 * p1[j] + 4 * p2[j] - p3[j]) * u * u
                                + (-p0[j] + 3 * p1[j] - 3 * p2[j] + p3[j]) * u * u * u) for j in (0, 1)))
    return out


# ---- story pictures (1920 x 1080) -------------------------------------------------------------

ST_W, ST_H = 1920, 1080


def scene_bg(n, near=True):
    rng = random.Random(500 + n)
    items = []
    for k, fn in enumerate(LAYERS):
        if k == 3 and not near:
            continue
        items += fn(n, ST_W, ST_H, rng)
    return items


def hero(x, y, s, **kw):
    """The hero at (x, y) = feet centre, scaled s; flip=True faces left."""
    flip = kw.pop("flip", False)
    art = turtle_art(ow=OW * 1.8 / s, **kw)
    return G(art, t=f"translate({fmt(x)} {fmt(y)}) scale({fmt(-s if flip else s)} {fmt(s)}) translate(-60 -78)")


def bro(x, y, s, flip=False, **kw):
    return G(brother_art(ow=OW * 1.8 / s, **kw), t=f"translate({fmt(x)} {fmt(y)}) scale({fmt(-s if flip else s)} {fmt(s)}) translate(-60 -78)")


def ground_strip(n, y=960):
    w = WORLDS[n]
    return [R(0, y, ST_W, ST_H - y, lin([(0, w["top"]), (0.15, w["soil"]), (1, w["soil2"])])),
            L(0, y, ST_W, y, OUT, OW)]


def heart(x, y, s, col=UI_RED[0]):
    return P(f"M{fmt(x)},{fmt(y + 12 * s)}C{fmt(x - 26 * s)},{fmt(y - 8 * s)} {fmt(x - 10 * s)},{fmt(y - 26 * s)} {fmt(x)},{fmt(y - 12 * s)}"
             f"C{fmt(x + 10 * s)},{fmt(y - 26 * s)} {fmt(x + 26 * s)},{fmt(y - 8 * s)} {fmt(x)},{fmt(y + 12 * s)}Z", col, ol=True)


def portal(x, y, rx, ry):
    return [E(x, y, rx * 1.5, ry * 1.3, rad([(0, "#ffffff", 0.9), (0.4, "#c9b8ff", 0.6), (1, "#8f7bff", 0)])),
            E(x, y, rx, ry, lin([(0, "#b69bff"), (1, "#5b3fd0")]), ol=True),
            E(x, y, rx * 0.7, ry * 0.7, "none", stroke=WHITE, sw=6, op=0.6),
            E(x, y, rx * 0.4, ry * 0.4, "none", stroke=WHITE, sw=5, op=0.7),
            sparkle(x - rx, y - ry * 0.8, 18), sparkle(x + rx * 0.9, y + ry * 0.6, 14)]


def glow_scroll(x, y, s):
    return [C(x, y, 70 * s, rad([(0, "#fff6c4", 0.9), (1, "#ffd23f", 0)])), scroll_art(x - 40 * s, y - 40 * s, s),
            sparkle(x + 55 * s, y - 45 * s, 14 * s), sparkle(x - 60 * s, y + 30 * s, 10 * s)]


def speech_dots(x, y):
    return [C(x, y, 10, WHITE, ol=True, sw=3), C(x + 30, y - 24, 16, WHITE, ol=True, sw=3),
            P(cloud_path(x + 110, y - 80, 150, 80), WHITE, ol=True)]


def vignette(op=0.35):
    return R(0, 0, ST_W, ST_H, rad([(0, "#000000", 0), (0.7, "#000000", 0), (1, "#000000", op)]))


def night_tint(op=0.45):
    return R(0, 0, ST_W, ST_H, "#1c1f45", op=op)


def story_frame(items):
    """Finishes the story picture that story() started (so the scene's gradients land in it)."""
    d = DOC
    d.add(items)
    d.add(vignette())
    return d


def pond(x, y, rx, ry):
    return [E(x, y, rx, ry, lin([(0, "#8fe0f0"), (1, "#3db4d0")]), ol=True), E(x - rx * 0.3, y - ry * 0.3, rx * 0.4, ry * 0.15, WHITE, op=0.5),
            E(x + rx * 0.5, y - ry * 0.1, 40, 12, "#6fc24f", ol=True, sw=3)]


def open_scene(i):
    if i == 1:  # the two brothers play by the pond at home
        return story_frame(scene_bg(1) + ground_strip(1) + pond(1100, 990, 300, 50)
                           + [hero(700, 960, 3.0), bro(1500, 960, 3.3, flip=True), heart(1100, 700, 2.5)]
                           + [sparkle(980, 640, 20), sparkle(1240, 620, 16)])
    if i == 2:  # a storm portal pulls the brother away
        return story_frame(scene_bg(1) + [night_tint(0.35)] + ground_strip(1) + portal(1350, 520, 230, 300)
                           + [G([bro(0, 0, 2.0, face="scared")], t="translate(1350 560) rotate(-25)"),
                              hero(600, 960, 3.0, face="scared")]
                           + [L(900, 700, 1100, 640, WHITE, 8, op=0.6), L(880, 820, 1120, 760, WHITE, 8, op=0.5)])
    if i == 3:  # alone at night
        return story_frame(scene_bg(5, near=False) + ground_strip(1) + [hero(960, 960, 3.2, face="sad")])
    if i == 4:  # a scroll appears
        return story_frame(scene_bg(5, near=False) + ground_strip(1) + [hero(700, 960, 3.2, face="wow")]
                           + glow_scroll(1250, 560, 3.0))
    if i == 5:  # the scroll shows the way
        paper = lin([(0, PARCHMENT[1]), (1, PARCHMENT[2])])
        items = [R(0, 0, ST_W, ST_H, lin([(0, "#3a2e3f"), (1, "#5a4e62")])),
                 R(360, 140, 1200, 800, paper, rx=20, ol=True),
                 R(300, 110, 80, 860, "#e0bf85", rx=40, ol=True), R(1540, 110, 80, 860, "#e0bf85", rx=40, ol=True)]
        mp = [(x * 0.55 + 430, y * 0.6 + 200) for x, y in WORLD_POINTS]
        items.append(P(smooth(mp, closed=False), "none", stroke="#a86a3a", sw=10))
        for k, (x, y) in enumerate(mp):
            items.append(G(emblem(k + 1), t=f"translate({fmt(x)} {fmt(y)}) scale(0.9)"))
        items.append(P(round_star(mp[-1][0] + 60, mp[-1][1] - 60, 40, 18), UI_RED[0], ol=True))
        return story_frame(items)
    # i == 6: setting out at sunrise
    return story_frame(scene_bg(1) + ground_strip(1) + [R(0, 0, ST_W, ST_H, "#ffb870", op=0.2),
                                                        hero(600, 960, 3.0, frame=1), G([scroll_art(0, 0, 1.0)], t="translate(560 640)")])


def chapter_scene(n):
    """Between worlds: the turtle reaches world n + 1 with its scroll lighting the way."""
    nxt = n + 1
    items = scene_bg(nxt) + ground_strip(nxt)
    items += [hero(520, 960, 3.0, frame=n % 4)]
    items += glow_scroll(900, 560, 1.8)
    items.append(G(emblem(nxt), t="translate(1560 260) scale(3.2)"))
    items.append(P("M980,560C1180,520 1300,420 1460,300", "none", stroke=WHITE, sw=8, op=0.6))
    if nxt == 2:
        items += [L(x, y, x - 20, y + 60, "#cfe8ff", 4, op=0.7) for x, y in ((200, 100), (700, 300), (1200, 180), (1700, 420),
                                                                            (400, 600), (1000, 80), (1500, 650))]
    if nxt == 8:
        items += [C(x, y, 8, WHITE, op=0.9) for x, y in ((200, 100), (700, 300), (1200, 180), (1700, 420), (400, 600))]
    return story_frame(items)


def ice_block(x, y, w, h):
    return R(x, y, w, h, lin([(0, "#e6fbff"), (1, "#8fd8f2")], 0, 0, 1, 1), rx=30, ol=True, stroke="#3a78a8", op=0.6)


def end_scene(i):
    if i == 1:  # a cave on the snowy peak
        return story_frame(scene_bg(8) + ground_strip(8) + [G([cave_exit(0, 0)], t="translate(1200 440) scale(2.2)"),
                                                            hero(520, 960, 3.0, face="wow")])
    if i == 2:  # the brother, frozen in ice
        return story_frame(scene_bg(8, near=False) + ground_strip(8)
                           + [bro(1250, 930, 3.0, face="scared"), ice_block(1020, 560, 460, 400),
                              hero(520, 960, 3.0, face="sad")])
    if i == 3:  # the scrolls glow and melt the ice
        items = scene_bg(8, near=False) + ground_strip(8) + [bro(1250, 930, 3.0, face="sleepy"),
                                                             G([ice_block(1020, 560, 460, 400)], op=0.5),
                                                             hero(520, 960, 3.0, face="wow")]
        for k in range(9):
            a = math.radians(200 + k * 16)
            items += glow_scroll(800 + 360 * math.cos(a) + 360, 560 + 300 * math.sin(a), 0.9)
        return story_frame(items)
    if i == 4:  # together again
        return story_frame(scene_bg(8) + ground_strip(8) + [hero(820, 960, 3.2), bro(1100, 960, 3.4, flip=True),
                                                            heart(960, 520, 3.0), heart(820, 420, 1.5), heart(1120, 400, 1.8)])
    if i == 5:  # walking home along the path
        return story_frame(scene_bg(7) + ground_strip(7) + [hero(800, 960, 2.6, frame=1), bro(1100, 960, 2.8, frame=3)])
    # i == 6: home by the pond, happy
    items = scene_bg(1) + ground_strip(1) + pond(960, 990, 300, 50)
    items += [hero(640, 960, 3.0), bro(1280, 960, 3.3, flip=True)]
    rng = random.Random(66)
    for _ in range(14):
        items.append(sparkle(rng.uniform(100, 1820), rng.uniform(80, 500), rng.uniform(12, 26), rng.choice([STAR[0], WHITE, "#ff8fb1"])))
    return story_frame(items)


def story(fn, arg):
    new(ST_W, ST_H)
    return fn(arg)


for _i in range(1, 7):
    SPRITES[f"story_open_{_i}"] = (lambda i=_i: story(open_scene, i))
    SPRITES[f"story_end_{_i}"] = (lambda i=_i: story(end_scene, i))
for _n in range(1, 8):
    SPRITES[f"story_w{_n}"] = (lambda n=_n: story(chapter_scene, n))



def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap.add_argument("--out", default=os.path.join(root, "data", "sprites"))
    ap.add_argument("--only", nargs="*", default=None, help="only names starting with these")
    args = ap.parse_args(argv)
    os.makedirs(args.out, exist_ok=True)
    count = 0
    for name in sorted(SPRITES):
        if args.only and not any(name.startswith(p) for p in args.only):
            continue
        save(SPRITES[name](), name, args.out)
        count += 1
    print(f"wrote {count} sprites to {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
