#!/usr/bin/env python3
"""Draws the guests of the birthday parties on the family's rig anatomy.

Each is a rig with the common parts of tools/art/draw_characters.py (body, legs, arms, head, eyes,
mouth), so the shared clips move them too; what differs is drawn here. Writes
assets/art/Characters/<Name>/ like draw_characters.py:

    tools/art/draw_guests.py              # all of them
    tools/art/draw_guests.py Lulu Parrot  # some

- The five children who come to Tessa's party are hippos like the family; each differs from the
  others and from the family by body colour and one strong mark on the head: Pip's party cone hat,
  Lulu's two pigtails, Bobo's propeller cap, Mimi's crown, Otto's bobble hat.
- The garden party: the raccoon parents who host it, the guest children (a raccoon, a bunny, a
  hippo), the parrot that greets everybody and the inflatable sea monster. Their species draws its
  own head (and the parrot and the monster their own body, wings or tentacles and legs).
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import draw_characters as dc  # noqa: E402
from svgkit import Part, fmt  # noqa: E402

INK, CREAM, CHEEK = dc.INK, dc.CREAM, dc.CHEEK
darker, lighter = dc.darker, dc.lighter

PARTY = {
    "RaccoonPapa": dict(
        species="raccoon", skin="#AEB4C2", mask="#5F6470", hs=1.2, neck=-262, hip=-112, bw=96, shoulder=72,
        leg_r=23, arm_r=20, arm_len=100, foot=(38, 17), lashes=False, cheeks=False,
        clothes="shirt_trousers", cloth="#9CC27A", cloth2="#F4FBE9", trousers="#5E7FB8", tie="#F2607A",
        note="the raccoon father who hosts the party: a big grey raccoon with a dark mask and a ringed "
             "tail, a leaf-green shirt, a coral bow tie and blue trousers"),
    "RaccoonMama": dict(
        species="raccoon", skin="#C3BFCB", mask="#6A6577", hs=1.14, neck=-246, hip=-106, bw=82, shoulder=64,
        leg_r=21, arm_r=18, arm_len=94, foot=(34, 16), lashes=True, cheeks=True,
        clothes="long_dress", cloth="#F7B2C6", cloth2="#FFF8EC", necklace="#FFD36E", flower="#FFD36E",
        note="the raccoon mother who hosts the party: a grey raccoon with a dark mask, a ringed tail, "
             "a long rose dress with a golden necklace and a yellow flower by her ear"),
    "GuestRaccoon": dict(
        species="raccoon", skin="#B9BDC9", mask="#5F6470", hs=0.95, neck=-140, hip=-62, bw=58, shoulder=45,
        leg_r=16, arm_r=14, arm_len=66, foot=(28, 13), lashes=False, cheeks=True,
        clothes="tshirt", cloth="#FFD36E", cloth2="#FFFFFF", shorts="#5E7FB8", party_hat="#F2607A",
        note="a guest: a little raccoon boy in a yellow striped T-shirt and a coral party hat"),
    "GuestBunny": dict(
        species="bunny", skin="#FFF3F0", hs=0.98, neck=-146, hip=-64, bw=62, shoulder=46, leg_r=16, arm_r=14,
        arm_len=68, foot=(30, 13), lashes=True, cheeks=True,
        clothes="dress", cloth="#C8B4EA", cloth2="#FFFFFF", party_hat="#5CC6C2",
        note="a guest: a little white bunny girl with long pink-lined ears, a lilac dotted dress and a "
             "teal party hat"),
    "GuestHippo": dict(
        species="hippo", skin="#FFD9A8", hs=0.96, neck=-142, hip=-62, bw=60, shoulder=46, leg_r=16, arm_r=14,
        arm_len=66, foot=(28, 13), lashes=False, cheeks=True,
        clothes="tshirt", cloth="#F2607A", cloth2="#FFFFFF", shorts="#8E77B5", party_hat="#FFD36E",
        note="a guest: a little peach hippo in a coral striped T-shirt and a yellow party hat"),
    "Parrot": dict(
        species="parrot", skin="#5CC6C2", belly="#FFD36E", wing="#8ED8B0", tail="#F2607A", hs=0.8,
        neck=-118, hip=-40, bw=50, shoulder=40, leg_r=7, arm_r=16, arm_len=64, foot=(18, 8),
        lashes=False, cheeks=True, clothes="none", cloth="#5CC6C2",
        note="the parrot that greets the guests: a round teal parrot with a yellow belly, mint wings, "
             "a long coral tail and a big cream beak"),
    "SeaMonster": dict(
        species="monster", skin="#8ED8B0", spots="#5CC6C2", hs=2.6, neck=-250, hip=-120, bw=180, shoulder=150,
        leg_r=40, arm_r=38, arm_len=190, foot=(60, 28), lashes=True, cheeks=True, clothes="none",
        cloth="#8ED8B0",
        note="the giant inflatable sea monster: a shiny mint octopus balloon with teal spots, big friendly "
             "eyes and curling tentacles"),
}

CHILDREN = {
    "Pip": dict(
        species="hippo", skin="#A8DEC2", hs=0.92, neck=-128, hip=-58, bw=56, shoulder=43, leg_r=16, arm_r=14,
        arm_len=62, foot=(27, 13), lashes=False, cheeks=True,
        clothes="tshirt", cloth="#F7A25E", cloth2="#FFF8EC", shorts="#5E7FB8",
        mark="cone_hat", mark_colour="#FFD36E", mark_colour2="#F2607A",
        note="a party guest: a small mint-green hippo boy in a tangerine striped T-shirt and denim "
             "shorts, with a yellow party cone hat with coral dots and a pom-pom"),
    "Lulu": dict(
        species="hippo", skin="#F9C9A4", hs=0.96, neck=-144, hip=-64, bw=62, shoulder=46, leg_r=16, arm_r=14,
        arm_len=68, foot=(28, 13), lashes=True, cheeks=True,
        clothes="dress", cloth="#C8B4EA", cloth2="#FFFFFF",
        mark="pigtails", mark_colour="#B98A5E", mark_colour2="#5CC6C2",
        note="a party guest: a peach hippo girl in a lilac dress with white dots, with two brown "
             "pigtails tied with teal bows"),
    "Bobo": dict(
        species="hippo", skin="#F3DD8C", hs=1.0, neck=-140, hip=-66, bw=68, shoulder=50, leg_r=18, arm_r=16,
        arm_len=70, foot=(30, 14), lashes=False, cheeks=False,
        clothes="tshirt", cloth="#F2607A", cloth2="#FFF8EC", shorts="#9CC27A",
        mark="propeller", mark_colour="#5E7FB8", mark_colour2="#FFD36E",
        note="a party guest: a big butter-yellow hippo boy in a coral striped T-shirt and green "
             "shorts, with a blue cap with a propeller on top"),
    "Mimi": dict(
        species="hippo", skin="#A3DCD8", hs=0.9, neck=-132, hip=-58, bw=58, shoulder=43, leg_r=15, arm_r=13,
        arm_len=62, foot=(26, 12), lashes=True, cheeks=True,
        clothes="dress", cloth="#FF9DB0", cloth2="#FFFFFF",
        mark="crown", mark_colour="#FFD36E", mark_colour2="#5CC6C2",
        note="a party guest: the smallest, a light-teal hippo girl in a pink dress with white dots "
             "and a golden crown with teal gems"),
    "Otto": dict(
        species="hippo", skin="#D9B08C", hs=0.97, neck=-134, hip=-62, bw=62, shoulder=46, leg_r=17, arm_r=15,
        arm_len=66, foot=(28, 13), lashes=False, cheeks=True,
        clothes="tshirt", cloth="#9CC27A", cloth2="#FFF8EC", shorts="#5B6E9C",
        mark="bobble_hat", mark_colour="#8EC5EA", mark_colour2="#FFFFFF",
        note="a party guest: a tan hippo boy in a leaf-green striped T-shirt and blue shorts, with "
             "a sky-blue knitted bobble hat with white stripes"),
}

GUESTS = {**CHILDREN, **PARTY}

_orig = {n: getattr(dc, n) for n in ("draw_head", "draw_body", "draw_arm", "draw_leg", "draw_eyes", "draw_mouth")}
_OrigGeometry = dc.Geometry


class Geometry(_OrigGeometry):
    def __init__(self, c):
        super().__init__(c)
        s = self.s
        sp = c.get("species")
        if sp in ("raccoon", "bunny"):
            self.head_cy = self.neck - 64 * s
            self.snout_cy = self.neck - 20 * s
            self.eye_y = self.head_cy - 6 * s
            self.eye_dx = 28 * s
            self.mouth_y = self.snout_cy + 8 * s
        elif sp == "parrot":
            self.head_cy = self.neck - 44 * s
            self.eye_y = self.head_cy - 10 * s
            self.eye_dx = 24 * s
            self.snout_cy = self.head_cy + 14 * s
            self.mouth_y = self.head_cy + 34 * s
            self.shoulder_y = self.neck + 20
        elif sp == "monster":
            self.head_cy = self.neck - 90 * s
            self.eye_y = self.head_cy + 6 * s
            self.eye_dx = 34 * s
            self.snout_cy = self.head_cy + 40 * s
            self.mouth_y = self.head_cy + 46 * s
            self.shoulder_y = self.neck + 60


def party_hat(p, c, g, w):
    s = g.s
    col, line = c["party_hat"], darker(c["party_hat"])
    top = g.head_cy - 54 * s
    x = 10 * s
    p.path(f"M {fmt(x - 30 * s)} {fmt(top + 6 * s)} L {fmt(x + 8 * s)} {fmt(top - 78 * s)} L {fmt(x + 38 * s)} {fmt(top + 2 * s)} "
           f"Q {fmt(x + 4 * s)} {fmt(top + 16 * s)} {fmt(x - 30 * s)} {fmt(top + 6 * s)} Z", col, line, w)
    for k, dy in enumerate((-20, -44)):
        p.circle(x + (2 - k * 4) * s, top + dy * s, 5 * s, "#FFFFFF", None, 0, 'opacity="0.85"')
    p.circle(x + 8 * s, top - 80 * s, 10 * s, "#FFF8EC", darker("#FFF8EC", 0.75), w * 0.7)


def raccoon_head(c, g):
    skin, line, w = c["skin"], darker(c["skin"]), dc.stroke_w(c)
    s = g.s
    p = Part("head")
    mask, cream = c["mask"], "#F4F1F6"
    # pointed round ears behind the head
    for side in (-1, 1):
        ex, ey = side * 46 * s, g.head_cy - 44 * s
        p.path(f"M {fmt(ex - 22 * s)} {fmt(ey + 18 * s)} Q {fmt(ex - 14 * s)} {fmt(ey - 34 * s)} {fmt(ex + side * 4 * s)} {fmt(ey - 36 * s)} "
               f"Q {fmt(ex + 22 * s)} {fmt(ey - 24 * s)} {fmt(ex + 24 * s)} {fmt(ey + 18 * s)} Z", skin, line, w)
        p.ellipse(ex + side * 1 * s, ey - 6 * s, 9 * s, 15 * s, CHEEK, None, 0, 'opacity="0.8"')
    # the head, wide at the cheeks
    p.path(f"M {fmt(-64 * s)} {fmt(g.head_cy + 10 * s)} C {fmt(-66 * s)} {fmt(g.head_cy - 56 * s)} {fmt(66 * s)} {fmt(g.head_cy - 56 * s)} "
           f"{fmt(64 * s)} {fmt(g.head_cy + 10 * s)} C {fmt(80 * s)} {fmt(g.head_cy + 30 * s)} {fmt(50 * s)} {fmt(g.neck + 6 * s)} 0 {fmt(g.neck + 8 * s)} "
           f"C {fmt(-50 * s)} {fmt(g.neck + 6 * s)} {fmt(-80 * s)} {fmt(g.head_cy + 30 * s)} {fmt(-64 * s)} {fmt(g.head_cy + 10 * s)} Z", skin, line, w)
    # cream brows and cheeks, then the dark bandit mask over the eyes
    p.ellipse(0, g.snout_cy - 2 * s, 50 * s, 30 * s, cream, None, 0)
    for side in (-1, 1):
        p.ellipse(side * 30 * s, g.eye_y - 24 * s, 20 * s, 9 * s, cream, None, 0)
    p.path(f"M {fmt(-60 * s)} {fmt(g.eye_y + 2 * s)} C {fmt(-56 * s)} {fmt(g.eye_y - 24 * s)} {fmt(-16 * s)} {fmt(g.eye_y - 22 * s)} 0 {fmt(g.eye_y - 8 * s)} "
           f"C {fmt(16 * s)} {fmt(g.eye_y - 22 * s)} {fmt(56 * s)} {fmt(g.eye_y - 24 * s)} {fmt(60 * s)} {fmt(g.eye_y + 2 * s)} "
           f"C {fmt(54 * s)} {fmt(g.eye_y + 24 * s)} {fmt(18 * s)} {fmt(g.eye_y + 22 * s)} 0 {fmt(g.eye_y + 12 * s)} "
           f"C {fmt(-18 * s)} {fmt(g.eye_y + 22 * s)} {fmt(-54 * s)} {fmt(g.eye_y + 24 * s)} {fmt(-60 * s)} {fmt(g.eye_y + 2 * s)} Z", mask, None, 0)
    # the muzzle with a black nose
    p.ellipse(0, g.snout_cy + 4 * s, 30 * s, 20 * s, "#FFFFFF", darker("#FFFFFF", 0.8), w * 0.6)
    p.ellipse(0, g.snout_cy - 10 * s, 11 * s, 8 * s, INK)
    p.ellipse(-3 * s, g.snout_cy - 12 * s, 4 * s, 2.5 * s, "#FFFFFF", None, 0, 'opacity="0.6"')
    if c.get("cheeks"):
        for side in (-1, 1):
            p.ellipse(side * 44 * s, g.snout_cy + 4 * s, 11 * s, 7 * s, CHEEK, None, 0, 'opacity="0.6"')
    p.ellipse(-24 * s, g.head_cy - 40 * s, 16 * s, 7 * s, "#FFFFFF", None, 0, 'opacity="0.35"')
    if c.get("flower"):
        fx, fy = -52 * s, g.head_cy - 30 * s
        for k in range(5):
            a = math.radians(k * 72 - 90)
            p.circle(fx + math.cos(a) * 11 * s, fy + math.sin(a) * 11 * s, 9 * s, c["flower"], darker(c["flower"]), w * 0.7)
        p.circle(fx, fy, 7 * s, "#F2607A", darker("#F2607A"), w * 0.6)
    if c.get("party_hat"):
        party_hat(p, c, g, w)
    return p, (0, g.neck + 8 * s)


def bunny_head(c, g):
    skin, line, w = c["skin"], darker(c["skin"], 0.78), dc.stroke_w(c)
    s = g.s
    p = Part("head")
    for side in (-1, 1):
        ex = side * 26 * s
        p.begin_rotate(side * 10, ex, g.head_cy - 40 * s)
        p.ellipse(ex, g.head_cy - 92 * s, 17 * s, 52 * s, skin, line, w)
        p.ellipse(ex, g.head_cy - 88 * s, 8 * s, 38 * s, CHEEK, None, 0, 'opacity="0.8"')
        p.end_rotate()
    p.ellipse(0, g.head_cy + 8 * s, 60 * s, 58 * s, skin, line, w)
    p.ellipse(0, g.snout_cy + 2 * s, 28 * s, 18 * s, "#FFFFFF", line, w * 0.6)
    p.path(f"M {fmt(-8 * s)} {fmt(g.snout_cy - 10 * s)} L {fmt(8 * s)} {fmt(g.snout_cy - 10 * s)} L 0 {fmt(g.snout_cy - 1 * s)} Z", "#F2607A", "#C24A60", 3)
    for side in (-1, 1):
        for k in (-1, 1):
            p.line(f"M {fmt(side * 24 * s)} {fmt(g.snout_cy + k * 3 * s)} L {fmt(side * 48 * s)} {fmt(g.snout_cy + k * 7 * s)}", "#C9B8B4", 3)
    if c.get("cheeks"):
        for side in (-1, 1):
            p.ellipse(side * 40 * s, g.snout_cy + 8 * s, 11 * s, 7 * s, CHEEK, None, 0, 'opacity="0.7"')
    if c.get("party_hat"):
        party_hat(p, c, g, w)
    return p, (0, g.neck - 2 * s)


def hippo_head(c, g):
    """The family's head, with a party hat or a child's mark."""
    p, pv = _orig["draw_head"](c, g)
    if c.get("party_hat"):
        party_hat(p, c, g, dc.stroke_w(c))
    mark = c.get("mark")
    if mark:
        MARKS[mark](p, c, g)
    return p, pv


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


def parrot_head(c, g):
    skin, line, w = c["skin"], darker(c["skin"]), dc.stroke_w(c)
    s = g.s
    p = Part("head")
    # a crest of three feathers
    for k, a in enumerate((-24, 0, 24)):
        p.begin_rotate(a, 0, g.head_cy - 40 * s)
        p.ellipse(0, g.head_cy - 66 * s, 10 * s, 26 * s, c["tail"] if k == 1 else skin, darker(c["tail"] if k == 1 else skin), w * 0.8)
        p.end_rotate()
    p.circle(0, g.head_cy, 52 * s, skin, line, w)
    p.ellipse(0, g.head_cy + 10 * s, 40 * s, 30 * s, "#FFF8EC", None, 0, 'opacity="0.85"')
    # the hooked upper beak
    bx, by = 0, g.head_cy + 14 * s
    p.path(f"M {fmt(bx - 20 * s)} {fmt(by)} C {fmt(bx - 18 * s)} {fmt(by - 22 * s)} {fmt(bx + 18 * s)} {fmt(by - 22 * s)} {fmt(bx + 20 * s)} {fmt(by)} "
           f"C {fmt(bx + 20 * s)} {fmt(by + 20 * s)} {fmt(bx + 6 * s)} {fmt(by + 32 * s)} {fmt(bx)} {fmt(by + 36 * s)} "
           f"C {fmt(bx - 6 * s)} {fmt(by + 28 * s)} {fmt(bx - 20 * s)} {fmt(by + 18 * s)} {fmt(bx - 20 * s)} {fmt(by)} Z", "#FFE7B0", "#C9A24E", w * 0.9)
    if c.get("cheeks"):
        for side in (-1, 1):
            p.ellipse(side * 36 * s, g.head_cy + 16 * s, 10 * s, 7 * s, CHEEK, None, 0, 'opacity="0.7"')
    p.ellipse(-22 * s, g.head_cy - 30 * s, 14 * s, 6 * s, "#FFFFFF", None, 0, 'opacity="0.4"')
    return p, (0, g.neck + 4 * s)


def parrot_mouth(c, g, open_):
    s = g.s
    p = Part("mouth_open" if open_ else "mouth_shut")
    w = dc.stroke_w(c)
    y = g.mouth_y
    if open_:
        p.path(f"M {fmt(-12 * s)} {fmt(y - 4 * s)} Q 0 {fmt(y + 20 * s)} {fmt(12 * s)} {fmt(y - 4 * s)} Z", "#D9B36A", "#A9803E", w * 0.8)
        p.ellipse(0, y + 2 * s, 6 * s, 4 * s, "#F58FA0")
    else:
        p.path(f"M {fmt(-11 * s)} {fmt(y - 6 * s)} Q 0 {fmt(y + 6 * s)} {fmt(11 * s)} {fmt(y - 6 * s)} Z", "#D9B36A", "#A9803E", w * 0.8)
    p.raw("", [(-16 * s, y - 10 * s), (16 * s, y + 22 * s)])
    return p, (0, y)


def parrot_body(c, g):
    skin, line, w = c["skin"], darker(c["skin"]), dc.stroke_w(c)
    p = Part("body")
    top, hip = g.neck - 6, g.hip
    # the long tail hangs behind, down to the ground
    tail, tl = c["tail"], darker(c["tail"])
    p.path(f"M -22 {fmt(hip - 10)} Q -26 {fmt(hip + 40)} -14 {fmt(hip + 62)} L 14 {fmt(hip + 62)} Q 26 {fmt(hip + 40)} 22 {fmt(hip - 10)} Z", tail, tl, w)
    p.path(f"M -8 {fmt(hip + 10)} L -6 {fmt(hip + 56)} M 8 {fmt(hip + 10)} L 6 {fmt(hip + 56)}", "none", tl, 3)
    p.ellipse(0, (top + hip) / 2, c["bw"], (hip - top) / 2 + 12, skin, line, w)
    p.ellipse(0, (top + hip) / 2 + 10, c["bw"] * 0.62, (hip - top) / 2 - 4, c["belly"], darker(c["belly"]), w * 0.7)
    for k in range(3):
        y = top + 26 + k * 18
        p.line(f"M {fmt(-16 + k * 2)} {fmt(y)} Q 0 {fmt(y + 6)} {fmt(16 - k * 2)} {fmt(y)}", darker(c["belly"]), 3, 'opacity="0.6"')
    return p, (0, hip)


def parrot_arm(c, g, side):
    wing, line, w = c["wing"], darker(c["wing"]), dc.stroke_w(c)
    p = Part("arm_left" if side < 0 else "arm_right")
    sx, sy = side * g.shoulder_dx, g.shoulder_y
    length = c["arm_len"]
    tip = (sx + side * 14, sy + length)
    p.path(f"M {fmt(sx - side * 6)} {fmt(sy - 6)} C {fmt(sx + side * 30)} {fmt(sy)} {fmt(tip[0] + side * 16)} {fmt(tip[1] - 30)} {fmt(tip[0])} {fmt(tip[1])} "
           f"C {fmt(tip[0] - side * 16)} {fmt(tip[1] - 20)} {fmt(sx - side * 14)} {fmt(sy + 30)} {fmt(sx - side * 6)} {fmt(sy - 6)} Z", wing, line, w)
    for k in range(3):
        y = sy + 22 + k * 12
        p.line(f"M {fmt(sx + side * 2)} {fmt(y)} L {fmt(sx + side * 14)} {fmt(y + 10)}", c["tail"], 4)
    return p, (sx, sy)


def parrot_leg(c, g, side):
    col, line, w = "#B9A48C", "#8C7A6A", 4
    p = Part("leg_left" if side < 0 else "leg_right")
    hx, hy = side * 18, g.hip + 2
    fy = -6
    p.capsule(hx, hy, hx, fy, c["leg_r"], col, line, w)
    for dx in (-10, 0, 10):
        p.capsule(hx, fy, hx + dx * 1.4, -2, 4, col, line, 3)
    return p, (hx, hy)


def monster_head(c, g):
    skin, line, w = c["skin"], darker(c["skin"]), 8
    s = g.s
    p = Part("head")
    # the big dome of the balloon with spots, a seam and shines
    p.path(f"M {fmt(-78 * s)} {fmt(g.neck + 6 * s)} C {fmt(-96 * s)} {fmt(g.head_cy - 70 * s)} {fmt(-50 * s)} {fmt(g.head_cy - 130 * s)} 0 {fmt(g.head_cy - 130 * s)} "
           f"C {fmt(50 * s)} {fmt(g.head_cy - 130 * s)} {fmt(96 * s)} {fmt(g.head_cy - 70 * s)} {fmt(78 * s)} {fmt(g.neck + 6 * s)} "
           f"Q 0 {fmt(g.neck + 24 * s)} {fmt(-78 * s)} {fmt(g.neck + 6 * s)} Z", skin, line, w)
    for x, y, r in ((-40, -70, 14), (34, -92, 11), (52, -40, 10), (-58, -26, 9), (8, -112, 8), (-14, -50, 7)):
        p.circle(x * s, g.head_cy + y * s, r * s, c["spots"], darker(c["spots"]), 4)
    p.line(f"M 0 {fmt(g.head_cy - 128 * s)} Q {fmt(6 * s)} {fmt(g.head_cy - 60 * s)} 0 {fmt(g.neck + 16 * s)}", darker(skin, 0.86), 4, 'opacity="0.5"')
    p.ellipse(-44 * s, g.head_cy - 92 * s, 22 * s, 10 * s, "#FFFFFF", None, 0, 'opacity="0.5" transform="rotate(-30 %s %s)"' % (fmt(-44 * s), fmt(g.head_cy - 92 * s)))
    p.ellipse(-60 * s, g.head_cy - 66 * s, 7 * s, 5 * s, "#FFFFFF", None, 0, 'opacity="0.5"')
    for side in (-1, 1):
        p.ellipse(side * 62 * s, g.mouth_y - 6 * s, 12 * s, 7 * s, CHEEK, None, 0, 'opacity="0.7"')
    return p, (0, g.neck + 8 * s)


def monster_body(c, g):
    skin, line, w = c["skin"], darker(c["skin"]), 8
    p = Part("body")
    top, hip, bw = g.neck - 6, g.hip, c["bw"]
    p.path(f"M {fmt(-bw * 0.7)} {fmt(top)} C {fmt(-bw * 1.0)} {fmt(top + 40)} {fmt(-bw * 1.05)} {fmt(hip)} {fmt(-bw * 0.8)} {fmt(hip + 30)} "
           f"Q 0 {fmt(hip + 60)} {fmt(bw * 0.8)} {fmt(hip + 30)} C {fmt(bw * 1.05)} {fmt(hip)} {fmt(bw * 1.0)} {fmt(top + 40)} {fmt(bw * 0.7)} {fmt(top)} Z",
           skin, line, w)
    # a row of suckers, the valve and a shine
    for k in range(-2, 3):
        p.circle(k * bw * 0.32, hip + 14 - abs(k) * 6, 13, lighter(skin, 0.5), line, 4)
    p.circle(bw * 0.5, top + 40, 12, "#FFF8EC", "#B9A48C", 4)
    p.ellipse(-bw * 0.5, top + 36, 26, 10, "#FFFFFF", None, 0, 'opacity="0.4"')
    return p, (0, hip)


def tentacle(p, c, x0, y0, x1, y1, curl, r, w):
    skin, line = c["skin"], darker(c["skin"])
    side = 1 if curl > 0 else -1
    mx, my = (x0 + x1) / 2 + curl, (y0 + y1) / 2
    d = (f"M {fmt(x0 - r)} {fmt(y0)} Q {fmt(mx - r)} {fmt(my)} {fmt(x1 - side * 4)} {fmt(y1 - r * 0.4)} "
         f"C {fmt(x1 + side * r * 1.6)} {fmt(y1 - r)} {fmt(x1 + side * r * 1.6)} {fmt(y1 + r * 1.2)} {fmt(x1)} {fmt(y1 + r * 0.5)} "
         f"Q {fmt(mx + r)} {fmt(my + r * 0.6)} {fmt(x0 + r)} {fmt(y0)} Z")
    p.path(d, skin, line, w)
    for k in range(1, 4):
        t = k / 4
        px = (1 - t) ** 2 * x0 + 2 * (1 - t) * t * mx + t * t * x1
        py = (1 - t) ** 2 * y0 + 2 * (1 - t) * t * my + t * t * y1
        p.circle(px, py, r * 0.28, lighter(skin, 0.5), line, 3)


def monster_arm(c, g, side):
    p = Part("arm_left" if side < 0 else "arm_right")
    sx, sy = side * g.shoulder_dx, g.shoulder_y
    tentacle(p, c, sx, sy, sx + side * 120, sy - 150, side * 90, c["arm_r"], 8)
    return p, (sx, sy)


def monster_leg(c, g, side):
    p = Part("leg_left" if side < 0 else "leg_right")
    hx, hy = side * c["bw"] * 0.55, g.hip + 10
    tentacle(p, c, hx, hy, hx + side * 150, -30, side * 40, c["leg_r"], 8)
    return p, (hx, hy)


SPECIES = {
    "raccoon": {"draw_head": raccoon_head},
    "bunny": {"draw_head": bunny_head},
    "hippo": {"draw_head": hippo_head},
    "parrot": {"draw_head": parrot_head, "draw_mouth": parrot_mouth, "draw_body": parrot_body,
               "draw_arm": parrot_arm, "draw_leg": parrot_leg},
    "monster": {"draw_head": monster_head, "draw_body": monster_body, "draw_arm": monster_arm, "draw_leg": monster_leg},
}


def dispatch(name):
    def f(c, g, *args):
        impl = SPECIES.get(c.get("species", ""), {}).get(name) or _orig[name]
        return impl(c, g, *args)
    return f


def raccoon_tail(body_fn):
    """Raccoons get a ringed tail behind the body, to the right of the picture."""
    def f(c, g):
        p, pv = body_fn(c, g)
        if c.get("species") == "raccoon":
            n = len(p.items)
            bw, hip = c["bw"], g.hip
            skin, mask = c["skin"], c["mask"]
            for k in range(7):
                t = k / 6
                x = bw * (0.75 + 0.95 * t)
                y = hip + 6 - bw * 1.5 * t * t
                r = bw * (0.3 - 0.1 * t)
                p.ellipse(x, y, r, r * 0.95, mask if k % 2 else skin, darker(skin), dc.stroke_w(c))
            p.circle(bw * 1.72, hip + 6 - bw * 1.5 - r * 0.5, r * 0.9, mask, darker(skin), dc.stroke_w(c))
            p.items = p.items[n:] + p.items[:n]  # behind the body
        return p, pv
    return f


def main():
    dc.Geometry = Geometry
    for n in _orig:
        setattr(dc, n, dispatch(n))
    dc.draw_body = raccoon_tail(dc.draw_body)
    dc.CAST.update(GUESTS)
    names = sys.argv[1:] or list(GUESTS)
    for n in names:
        if n not in GUESTS:
            sys.exit(f"unknown guest {n}; known: {', '.join(GUESTS)}")
        dc.build(n)
        print(f"drew {n}")


if __name__ == "__main__":
    main()
