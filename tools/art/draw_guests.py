#!/usr/bin/env python3
"""Draws the five children who come to Tessa's party, on the family's anatomy.

They are rigs like the family's (tools/art/draw_characters.py draws the parts; this script only
adds the guests' looks and their head wear), written to assets/art/Characters/<Name>/:

    tools/art/draw_guests.py            # all five
    tools/art/draw_guests.py Lulu       # one of them

Each guest differs from the others and from the family by body colour and one strong mark:
Pip's party cone hat, Lulu's two pigtails, Bobo's propeller cap, Mimi's crown, Otto's bobble hat.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import draw_characters as dc  # noqa: E402
from svgkit import fmt  # noqa: E402

GUESTS = {
    "Pip": dict(
        skin="#A8DEC2", hs=0.92, neck=-128, hip=-58, bw=56, shoulder=43, leg_r=16, arm_r=14,
        arm_len=62, foot=(27, 13), lashes=False, cheeks=True,
        clothes="tshirt", cloth="#F7A25E", cloth2="#FFF8EC", shorts="#5E7FB8",
        mark="cone_hat", mark_colour="#FFD36E", mark_colour2="#F2607A",
        note="a party guest: a small mint-green hippo boy in a tangerine striped T-shirt and denim "
             "shorts, with a yellow party cone hat with coral dots and a pom-pom"),
    "Lulu": dict(
        skin="#F9C9A4", hs=0.96, neck=-144, hip=-64, bw=62, shoulder=46, leg_r=16, arm_r=14,
        arm_len=68, foot=(28, 13), lashes=True, cheeks=True,
        clothes="dress", cloth="#C8B4EA", cloth2="#FFFFFF",
        mark="pigtails", mark_colour="#B98A5E", mark_colour2="#5CC6C2",
        note="a party guest: a peach hippo girl in a lilac dress with white dots, with two brown "
             "pigtails tied with teal bows"),
    "Bobo": dict(
        skin="#F3DD8C", hs=1.0, neck=-140, hip=-66, bw=68, shoulder=50, leg_r=18, arm_r=16,
        arm_len=70, foot=(30, 14), lashes=False, cheeks=False,
        clothes="tshirt", cloth="#F2607A", cloth2="#FFF8EC", shorts="#9CC27A",
        mark="propeller", mark_colour="#5E7FB8", mark_colour2="#FFD36E",
        note="a party guest: a big butter-yellow hippo boy in a coral striped T-shirt and green "
             "shorts, with a blue cap with a propeller on top"),
    "Mimi": dict(
        skin="#A3DCD8", hs=0.9, neck=-132, hip=-58, bw=58, shoulder=43, leg_r=15, arm_r=13,
        arm_len=62, foot=(26, 12), lashes=True, cheeks=True,
        clothes="dress", cloth="#FF9DB0", cloth2="#FFFFFF",
        mark="crown", mark_colour="#FFD36E", mark_colour2="#5CC6C2",
        note="a party guest: the smallest, a light-teal hippo girl in a pink dress with white dots "
             "and a golden crown with teal gems"),
    "Otto": dict(
        skin="#D9B08C", hs=0.97, neck=-134, hip=-62, bw=62, shoulder=46, leg_r=17, arm_r=15,
        arm_len=66, foot=(28, 13), lashes=False, cheeks=True,
        clothes="tshirt", cloth="#9CC27A", cloth2="#FFF8EC", shorts="#5B6E9C",
        mark="bobble_hat", mark_colour="#8EC5EA", mark_colour2="#FFFFFF",
        note="a party guest: a tan hippo boy in a leaf-green striped T-shirt and blue shorts, with "
             "a sky-blue knitted bobble hat with white stripes"),
}

_draw_head = dc.draw_head


def draw_head(c, g):
    p, pivot = _draw_head(c, g)
    mark = c.get("mark")
    if mark:
        MARKS[mark](p, c, g)
    return p, pivot


def _behind(p, count):
    """Moves the last `count` shapes to the back of the part (under the head outline)."""
    moved = p.items[-count:]
    del p.items[-count:]
    p.items[0:0] = moved


def cone_hat(p, c, g):
    s, w = g.s, dc.stroke_w(c)
    col, dots = c["mark_colour"], c["mark_colour2"]
    base, tip = g.head_cy - 44 * s, g.head_cy - 150 * s
    x0 = 10 * s  # a little to the right, tilted
    p.path(f"M {fmt(x0 - 40 * s)} {fmt(base)} Q {fmt(x0 - 16 * s)} {fmt((base + tip) / 2)} {fmt(x0 + 14 * s)} {fmt(tip)} "
           f"Q {fmt(x0 + 30 * s)} {fmt((base + tip) / 2)} {fmt(x0 + 44 * s)} {fmt(base)} "
           f"Q {fmt(x0)} {fmt(base + 12 * s)} {fmt(x0 - 40 * s)} {fmt(base)} Z", col, dc.darker(col), w)
    for dx, dy in ((-14, -20), (12, -30), (-2, -52), (16, -70), (4, -90)):
        p.circle(x0 + dx * s, base + dy * s, 6 * s, dots)
    p.ellipse(x0 - 10 * s, base - 40 * s, 5 * s, 14 * s, "#FFFFFF", None, 0, 'opacity="0.35"')
    p.circle(x0 + 14 * s, tip - 8 * s, 13 * s, dots, dc.darker(dots), w * 0.8)
    # the elastic under the chin would hide the face: a brim band is enough
    p.path(f"M {fmt(x0 - 42 * s)} {fmt(base)} Q {fmt(x0)} {fmt(base + 14 * s)} {fmt(x0 + 46 * s)} {fmt(base)} "
           f"L {fmt(x0 + 44 * s)} {fmt(base - 8 * s)} Q {fmt(x0)} {fmt(base + 4 * s)} {fmt(x0 - 40 * s)} {fmt(base - 8 * s)} Z",
           dots, dc.darker(dots), w * 0.6)


def pigtails(p, c, g):
    s, w = g.s, dc.stroke_w(c)
    hair, bow = c["mark_colour"], c["mark_colour2"]
    hl, bl = dc.darker(hair), dc.darker(bow)
    y = g.head_cy - 30 * s
    n = 0
    for side in (-1, 1):
        x = side * 70 * s
        # a puffy tail pointing out and down, behind the head
        p.path(f"M {fmt(x - side * 8 * s)} {fmt(y - 14 * s)} C {fmt(x + side * 40 * s)} {fmt(y - 30 * s)} {fmt(x + side * 62 * s)} {fmt(y + 20 * s)} "
               f"{fmt(x + side * 40 * s)} {fmt(y + 52 * s)} C {fmt(x + side * 30 * s)} {fmt(y + 30 * s)} {fmt(x + side * 10 * s)} {fmt(y + 20 * s)} "
               f"{fmt(x - side * 8 * s)} {fmt(y + 12 * s)} Z", hair, hl, w)
        n += 1
    _behind(p, n)
    # a fringe of hair on the forehead and the two bows, in front
    p.path(f"M {fmt(-44 * s)} {fmt(g.head_cy - 34 * s)} C {fmt(-30 * s)} {fmt(g.head_cy - 66 * s)} {fmt(30 * s)} {fmt(g.head_cy - 66 * s)} "
           f"{fmt(44 * s)} {fmt(g.head_cy - 34 * s)} C {fmt(26 * s)} {fmt(g.head_cy - 44 * s)} {fmt(10 * s)} {fmt(g.head_cy - 36 * s)} "
           f"0 {fmt(g.head_cy - 44 * s)} C {fmt(-10 * s)} {fmt(g.head_cy - 36 * s)} {fmt(-26 * s)} {fmt(g.head_cy - 44 * s)} "
           f"{fmt(-44 * s)} {fmt(g.head_cy - 34 * s)} Z", hair, hl, w * 0.8)
    for side in (-1, 1):
        bx, by = side * 66 * s, y - 8 * s
        for k in (-1, 1):
            p.path(f"M {fmt(bx)} {fmt(by)} L {fmt(bx + k * 22 * s)} {fmt(by - 14 * s)} L {fmt(bx + k * 22 * s)} {fmt(by + 14 * s)} Z",
                   bow, bl, w * 0.7)
        p.circle(bx, by, 7 * s, bow, bl, w * 0.7)


def propeller(p, c, g):
    s, w = g.s, dc.stroke_w(c)
    cap, blade = c["mark_colour"], c["mark_colour2"]
    cl = dc.darker(cap)
    y = g.head_cy - 30 * s
    # a round cap over the top of the head with a short peak
    p.path(f"M {fmt(-60 * s)} {fmt(y)} C {fmt(-62 * s)} {fmt(y - 70 * s)} {fmt(62 * s)} {fmt(y - 70 * s)} {fmt(60 * s)} {fmt(y)} "
           f"Q 0 {fmt(y + 10 * s)} {fmt(-60 * s)} {fmt(y)} Z", cap, cl, w)
    for k in (-1, 0, 1):
        p.line(f"M {fmt(k * 22 * s)} {fmt(y + 2 * s)} Q {fmt(k * 26 * s)} {fmt(y - 30 * s)} {fmt(k * 4 * s)} {fmt(y - 52 * s)}", cl, 3, 'opacity="0.5"')
    p.path(f"M {fmt(-62 * s)} {fmt(y - 2 * s)} Q 0 {fmt(y + 14 * s)} {fmt(62 * s)} {fmt(y - 2 * s)} L {fmt(60 * s)} {fmt(y + 8 * s)} "
           f"Q 0 {fmt(y + 22 * s)} {fmt(-60 * s)} {fmt(y + 8 * s)} Z", "#F2607A", dc.darker("#F2607A"), w * 0.7)
    top = y - 52 * s
    p.line(f"M 0 {fmt(top)} L 0 {fmt(top - 18 * s)}", cl, w)
    for side in (-1, 1):
        p.ellipse(side * 30 * s, top - 22 * s, 30 * s, 9 * s, blade if side < 0 else "#F2607A",
                  dc.darker(blade if side < 0 else "#F2607A"), w * 0.7)
    p.circle(0, top - 22 * s, 8 * s, cap, cl, w * 0.7)


def crown(p, c, g):
    s, w = g.s, dc.stroke_w(c)
    gold, gem = c["mark_colour"], c["mark_colour2"]
    gl = dc.darker(gold)
    y = g.head_cy - 46 * s
    half = 40 * s
    pts = [(-half, y), (-half - 4 * s, y - 44 * s), (-half / 2, y - 22 * s), (0, y - 54 * s),
           (half / 2, y - 22 * s), (half + 4 * s, y - 44 * s), (half, y)]
    d = "M " + " L ".join(f"{fmt(x)} {fmt(yy)}" for x, yy in pts) + f" Q 0 {fmt(y + 10 * s)} {fmt(-half)} {fmt(y)} Z"
    p.path(d, gold, gl, w)
    for x, yy in ((-half - 4 * s, y - 44 * s), (0, y - 54 * s), (half + 4 * s, y - 44 * s)):
        p.circle(x, yy, 7 * s, gold, gl, w * 0.7)
    p.circle(0, y - 14 * s, 8 * s, gem, dc.darker(gem), w * 0.6)
    for side in (-1, 1):
        p.circle(side * 22 * s, y - 8 * s, 5 * s, "#F2607A", dc.darker("#F2607A"), w * 0.5)
    p.ellipse(-20 * s, y - 26 * s, 4 * s, 10 * s, "#FFFFFF", None, 0, 'opacity="0.45"')


def bobble_hat(p, c, g):
    s, w = g.s, dc.stroke_w(c)
    col, stripe = c["mark_colour"], c["mark_colour2"]
    cl = dc.darker(col)
    y = g.head_cy - 26 * s
    p.path(f"M {fmt(-62 * s)} {fmt(y)} C {fmt(-66 * s)} {fmt(y - 86 * s)} {fmt(66 * s)} {fmt(y - 86 * s)} {fmt(62 * s)} {fmt(y)} "
           f"Q 0 {fmt(y + 10 * s)} {fmt(-62 * s)} {fmt(y)} Z", col, cl, w)
    for k in range(2):
        yy = y - (30 + k * 20) * s
        hw = (58 - k * 10) * s
        p.path(f"M {fmt(-hw)} {fmt(yy)} Q 0 {fmt(yy + 8 * s)} {fmt(hw)} {fmt(yy)} L {fmt(hw - 2 * s)} {fmt(yy - 8 * s)} "
               f"Q 0 {fmt(yy)} {fmt(-hw + 2 * s)} {fmt(yy - 8 * s)} Z", stripe, None, 0, 'opacity="0.9"')
    # the folded brim
    p.path(f"M {fmt(-66 * s)} {fmt(y - 6 * s)} Q 0 {fmt(y + 6 * s)} {fmt(66 * s)} {fmt(y - 6 * s)} L {fmt(64 * s)} {fmt(y + 12 * s)} "
           f"Q 0 {fmt(y + 24 * s)} {fmt(-64 * s)} {fmt(y + 12 * s)} Z", col, cl, w)
    for k in range(-5, 6):
        p.line(f"M {fmt(k * 11 * s)} {fmt(y - 1 * s)} L {fmt(k * 11 * s)} {fmt(y + 14 * s)}", cl, 2.5, 'opacity="0.5"')
    p.circle(0, y - 70 * s, 20 * s, stripe, dc.darker(stripe, 0.8), w * 0.8)


MARKS = {"cone_hat": cone_hat, "pigtails": pigtails, "propeller": propeller, "crown": crown,
         "bobble_hat": bobble_hat}


if __name__ == "__main__":
    dc.CAST.update(GUESTS)
    dc.draw_head = draw_head
    names = sys.argv[1:] or list(GUESTS)
    for n in names:
        if n not in GUESTS:
            sys.exit(f"unknown guest {n}; known: {', '.join(GUESTS)}")
        dc.build(n)
        print(f"drew {n}")
