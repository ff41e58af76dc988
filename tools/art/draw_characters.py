#!/usr/bin/env python3
"""Draws the hippo family as rigs of separate parts.

Writes assets/art/Characters/<Name>/<part>.svg, a pivot sidecar <part>.json per part and the
rig file rig.json. The SVGs are the sources that the build rasterises; this script is how they
are drawn, so that the six characters share one anatomy and one rig layout. Change a look
here, run the script again and commit the SVGs it wrote:

    tools/art/draw_characters.py            # all characters
    tools/art/draw_characters.py Tessa      # one character

All coordinates are pixels of the character's own space: 100 px = 1 world unit, x to the right,
y downwards, the ground under the feet at y = 0, the character's centre line at x = 0.
"left" and "right" in part names are as seen on the screen.
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from svgkit import Part, fmt  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUT = os.path.join(ROOT, "assets", "art", "Characters")

INK = "#4A3B47"        # eyes, lines
CREAM = "#FFF8EC"      # eye whites, paper
MOUTH = "#9C4156"
TONGUE = "#F58FA0"
CHEEK = "#FF9DB0"

# Sorting order offsets inside one character (added to the character's own order).
ORDER = {"leg_left": 1, "leg_right": 1, "body": 2, "arm_left": 4, "arm_right": 4, "head": 6,
         "eyes_open": 7, "eyes_closed": 7, "eyes_happy": 7, "mouth_shut": 7, "mouth_open": 7, "glasses": 8,
         "hat": 9, "prop": 10}


def darker(hex_colour, f=0.72):
    r, g, b = (int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))
    return "#%02X%02X%02X" % (int(r * f), int(g * f), int(b * f))


def lighter(hex_colour, f=0.45):
    r, g, b = (int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))
    return "#%02X%02X%02X" % (int(r + (255 - r) * f), int(g + (255 - g) * f), int(b + (255 - b) * f))


# ----------------------------------------------------------------------------------------------
# Characters. hs = head scale; neck = y of the neck; hip = y of the hips; bw = half body width.
CAST = {
    "Tessa": dict(
        skin="#F7B2C6", hs=1.0, neck=-150, hip=-66, bw=64, shoulder=48, leg_r=17, arm_r=15,
        arm_len=70, foot=(29, 14), lashes=True, cheeks=True,
        clothes="dress", cloth="#FFD36E", cloth2="#FFFFFF", bow="#F2607A",
        note="the birthday girl of the first story: a little pink hippo with a big coral bow "
             "and a sunflower-yellow dress with white dots"),
    "Ririre": dict(
        skin="#A7CBEA", hs=0.95, neck=-140, hip=-62, bw=58, shoulder=45, leg_r=16, arm_r=14,
        arm_len=66, foot=(28, 13), lashes=False, cheeks=True,
        clothes="tshirt", cloth="#8ED8B0", cloth2="#FFFFFF", shorts="#5E7FB8", hat="#FFF3D6",
        hat_band="#F2607A",
        note="the boy: a little sky-blue hippo in a mint striped T-shirt, denim shorts and his "
             "folded paper cocked hat"),
    "Mama": dict(
        skin="#C8B4EA", hs=1.18, neck=-262, hip=-112, bw=84, shoulder=66, leg_r=22, arm_r=19,
        arm_len=100, foot=(36, 17), lashes=True, cheeks=True,
        clothes="long_dress", cloth="#5CC6C2", cloth2="#FFF8EC", necklace="#FFFFFF",
        flower="#FF9DB0",
        note="mother: a tall lilac hippo in a long teal dress with a white collar, a pearl "
             "necklace and a pink flower by her ear"),
    "Papa": dict(
        skin="#93A8D2", hs=1.25, neck=-272, hip=-116, bw=104, shoulder=76, leg_r=25, arm_r=22,
        arm_len=104, foot=(40, 18), lashes=False, cheeks=False,
        clothes="shirt_trousers", cloth="#F7A25E", cloth2="#FFE3C4", trousers="#5B6E9C",
        tie="#5CC6C2",
        note="father: the biggest, a slate-blue hippo with a round belly, a tangerine shirt, "
             "a teal bow tie and blue trousers"),
    "Grandma": dict(
        skin="#DDBDD2", hs=1.12, neck=-236, hip=-102, bw=86, shoulder=62, leg_r=21, arm_r=18,
        arm_len=92, foot=(34, 16), lashes=True, cheeks=True,
        clothes="shawl_skirt", cloth="#9C7CC4", cloth2="#F4E3FF", skirt="#F2A8C0", hair="#F4F1F6",
        glasses="#8C6A55",
        note="grandmother: a rosy-grey hippo with a white hair bun, round glasses, a plum shawl "
             "and a pink skirt"),
    "Grandpa": dict(
        skin="#AEB4C2", hs=1.16, neck=-248, hip=-108, bw=94, shoulder=70, leg_r=23, arm_r=20,
        arm_len=96, foot=(38, 17), lashes=False, cheeks=False,
        clothes="cardigan", cloth="#9CC27A", cloth2="#FFF8EC", trousers="#8C6A55",
        moustache="#F4F1F6", glasses="#8C6A55", cap="#B99372",
        note="grandfather: a stone-grey hippo with a bushy white moustache, round glasses, a "
             "brown flat cap, a moss-green cardigan and brown trousers"),
    # The circus performers: built on the same anatomy, with a species' head (a dog's floppy ears and
    # round nose, an elephant's big ears and trunk) or a clown's nose and curls.
    "mc_dog": dict(
        skin="#D9A878", hs=1.12, neck=-236, hip=-102, bw=98, shoulder=72, leg_r=23, arm_r=21,
        arm_len=92, foot=(36, 17), lashes=False, cheeks=False, species="dog", ear_colour="#A9774E",
        clothes="tshirt", cloth="#F2607A", cloth2="#FFF8EC", shorts="#5E7FB8",
        note="the circus strongman: a big tan dog with floppy brown ears, a round black nose, a coral "
             "and cream striped leotard and blue shorts"),
    "mc_pedro": dict(
        skin="#8ED8B0", hs=1.08, neck=-222, hip=-98, bw=90, shoulder=66, leg_r=21, arm_r=18,
        arm_len=90, foot=(40, 17), lashes=False, cheeks=True, clown=True, curls="#F7A25E",
        clothes="shirt_trousers", cloth="#FFD36E", cloth2="#FFF8EC", trousers="#F2607A", tie="#5CC6C2",
        note="Pedro the clown: a mint hippo with a red round nose, tangerine curls, a sunflower shirt "
             "with a teal bow tie and baggy coral trousers"),
    "mc_slon": dict(
        skin="#B7B0C9", hs=1.1, neck=-232, hip=-100, bw=92, shoulder=66, leg_r=23, arm_r=19,
        arm_len=88, foot=(38, 17), lashes=True, cheeks=True, species="elephant", mouth_dy=28,
        clothes="dress", cloth="#5CC6C2", cloth2="#FFF8EC",
        note="the juggler: a grey-lilac elephant girl with big round ears, a curled trunk and a teal "
             "dress with cream dots"),
    "mc_rebecka": dict(
        skin="#F4C2B0", hs=1.0, neck=-150, hip=-66, bw=64, shoulder=48, leg_r=17, arm_r=15,
        arm_len=70, foot=(29, 14), lashes=True, cheeks=True, hair="#FFD36E",
        clothes="dress", cloth="#9C7CC4", cloth2="#FFF1B8",
        note="Rebecka the little acrobat: a peach hippo with a sunflower-yellow bun and curls and a "
             "plum dress with butter dots"),
}


class Geometry:
    """Key points of one character, all in the shared space."""

    def __init__(self, c):
        s = c["hs"]
        self.s = s
        self.neck = c["neck"]
        self.hip = c["hip"]
        self.head_cy = self.neck - 72 * s        # centre of the upper head (the cranium)
        self.snout_cy = self.neck - 28 * s       # centre of the wide muzzle
        self.eye_y = self.head_cy - 16 * s
        self.eye_dx = 26 * s
        self.mouth_y = self.snout_cy + c.get("mouth_dy", 12) * s
        self.ear_y = self.head_cy - 44 * s
        self.ear_dx = 47 * s
        self.shoulder_y = self.neck + 10 * (s if s < 1.1 else 1.3)
        self.shoulder_dx = c["shoulder"]
        self.hip_dx = c["bw"] * 0.44


def arm_angle(c):
    return 24 if c["hs"] < 1.1 else 16


def stroke_w(c):
    return 5 if c["hs"] < 1.1 else 6


# ----------------------------------------------------------------------------------------------
def draw_head(c, g):
    skin, line, w = c["skin"], darker(c["skin"]), stroke_w(c)
    s = g.s
    p = Part("head")
    snout = lighter(skin, 0.35)
    species = c.get("species")
    # ears behind the head
    if species == "elephant":
        for side in (-1, 1):
            p.ellipse(side * 78 * s, g.head_cy + 6 * s, 46 * s, 56 * s, skin, line, w)
            p.ellipse(side * 82 * s, g.head_cy + 8 * s, 30 * s, 40 * s, CHEEK, None, 0, 'opacity="0.55"')
    elif species != "dog":
        for side in (-1, 1):
            p.ellipse(side * g.ear_dx, g.ear_y, 15 * s, 13 * s, skin, line, w)
            p.ellipse(side * g.ear_dx, g.ear_y + 1 * s, 8 * s, 6.5 * s, CHEEK, None, 0, 'opacity="0.8"')
    if c.get("curls"):
        # a clown's big curls at both sides of the head
        for side in (-1, 1):
            for k in range(3):
                p.circle(side * (58 + k * 6) * s, g.head_cy - (26 - k * 22) * s, 20 * s, c["curls"], darker(c["curls"]), w)
    if c.get("hair"):
        # grandma's bun sits on top, behind the head outline
        p.circle(0, g.head_cy - 62 * s, 30 * s, c["hair"], darker(c["hair"], 0.7), w)
        p.line(f"M {fmt(-18 * s)} {fmt(g.head_cy - 70 * s)} Q 0 {fmt(g.head_cy - 84 * s)} {fmt(18 * s)} {fmt(g.head_cy - 70 * s)}",
               darker(c["hair"], 0.7), w * 0.6)
    # upper head and muzzle
    p.ellipse(0, g.head_cy, 62 * s, 54 * s, skin, line, w)
    if species == "dog":
        p.ellipse(0, g.snout_cy + 2 * s, 52 * s, 36 * s, snout, line, w)
    elif species == "elephant":
        p.ellipse(0, g.snout_cy, 54 * s, 38 * s, snout, line, w)
    else:
        p.ellipse(0, g.snout_cy, 76 * s, 44 * s, snout, line, w)
    if c.get("hair"):
        # a row of soft white curls over the forehead
        for k in range(-3, 4):
            p.circle(k * 15 * s, g.head_cy - 46 * s + abs(k) * 4 * s, 12 * s, c["hair"], darker(c["hair"], 0.7), w * 0.8)
    # a soft shine on the top of the head
    p.ellipse(-22 * s, g.head_cy - 34 * s, 18 * s, 8 * s, "#FFFFFF", None, 0, 'opacity="0.35"')
    if species == "dog":
        # a round black nose with a shine, and floppy ears hanging in front of the head's sides
        p.ellipse(0, g.snout_cy - 16 * s, 17 * s, 12 * s, INK, darker(INK, 0.8), w * 0.6)
        p.ellipse(-5 * s, g.snout_cy - 20 * s, 6 * s, 3.5 * s, "#FFFFFF", None, 0, 'opacity="0.5"')
        ear, earl = c["ear_colour"], darker(c["ear_colour"])
        for side in (-1, 1):
            cx, cy = side * 60 * s, g.head_cy + 2 * s
            p.begin_rotate(side * -18, cx, cy)
            p.ellipse(cx, cy, 20 * s, 44 * s, ear, earl, w)
            p.end_rotate()
    elif species == "elephant":
        # the trunk comes down from between the eyes and curls up to the side
        tr = 15 * s
        x0, y0 = 0, g.snout_cy - 22 * s
        p.path(f"M {fmt(x0 - tr)} {fmt(y0)} C {fmt(x0 - tr)} {fmt(y0 + 40 * s)} {fmt(x0 + 10 * s)} {fmt(y0 + 62 * s)} {fmt(x0 + 40 * s)} {fmt(y0 + 52 * s)} "
               f"C {fmt(x0 + 56 * s)} {fmt(y0 + 46 * s)} {fmt(x0 + 54 * s)} {fmt(y0 + 28 * s)} {fmt(x0 + 42 * s)} {fmt(y0 + 28 * s)} "
               f"C {fmt(x0 + 30 * s)} {fmt(y0 + 30 * s)} {fmt(x0 + 24 * s)} {fmt(y0 + 38 * s)} {fmt(x0 + 14 * s)} {fmt(y0 + 30 * s)} "
               f"C {fmt(x0 + tr)} {fmt(y0 + 20 * s)} {fmt(x0 + tr)} {fmt(y0 + 6 * s)} {fmt(x0 + tr)} {fmt(y0 - 4 * s)} Z", skin, line, w)
        for k in range(3):
            yk = y0 + (10 + k * 10) * s
            p.line(f"M {fmt(-tr * 0.7)} {fmt(yk)} Q 0 {fmt(yk + 4 * s)} {fmt(tr * 0.7)} {fmt(yk)}", line, w * 0.5, 'opacity="0.6"')
    else:
        # nostrils
        for side in (-1, 1):
            p.ellipse(side * 24 * s, g.snout_cy - 18 * s, 8 * s, 5.5 * s, darker(skin, 0.55))
    if c.get("clown"):
        p.circle(0, g.snout_cy - 22 * s, 17 * s, "#F2607A", "#C24A60", w)
        p.ellipse(-6 * s, g.snout_cy - 28 * s, 6 * s, 4 * s, "#FFFFFF", None, 0, 'opacity="0.5"')
    if c.get("cheeks"):
        for side in (-1, 1):
            p.ellipse(side * 52 * s, g.snout_cy + 2 * s, 13 * s, 8 * s, CHEEK, None, 0, 'opacity="0.6"')
    if c.get("moustache"):
        m, ml = c["moustache"], darker(c["moustache"], 0.75)
        y = g.snout_cy - 4 * s
        for side in (-1, 1):
            d = (f"M 0 {fmt(y - 6 * s)} C {fmt(side * 18 * s)} {fmt(y - 16 * s)} {fmt(side * 46 * s)} {fmt(y - 10 * s)} "
                 f"{fmt(side * 52 * s)} {fmt(y + 6 * s)} C {fmt(side * 38 * s)} {fmt(y + 2 * s)} {fmt(side * 16 * s)} {fmt(y + 8 * s)} 0 {fmt(y + 2 * s)} Z")
            p.path(d, m, ml, w * 0.8)
    if c.get("bow"):
        bx, by = 34 * s, g.head_cy - 48 * s
        bow, bl = c["bow"], darker(c["bow"])
        p.path(f"M {fmt(bx)} {fmt(by)} C {fmt(bx - 10)} {fmt(by - 40)} {fmt(bx - 52)} {fmt(by - 30)} {fmt(bx - 44)} {fmt(by - 6)} "
               f"C {fmt(bx - 40)} {fmt(by + 12)} {fmt(bx - 12)} {fmt(by + 10)} {fmt(bx)} {fmt(by)} Z", bow, bl, w)
        p.path(f"M {fmt(bx)} {fmt(by)} C {fmt(bx + 10)} {fmt(by - 40)} {fmt(bx + 52)} {fmt(by - 30)} {fmt(bx + 44)} {fmt(by - 6)} "
               f"C {fmt(bx + 40)} {fmt(by + 12)} {fmt(bx + 12)} {fmt(by + 10)} {fmt(bx)} {fmt(by)} Z", bow, bl, w)
        p.ellipse(bx - 26, by - 14, 7, 4, "#FFFFFF", None, 0, 'opacity="0.5"')
        p.circle(bx, by, 11, bow, bl, w)
    if c.get("flower"):
        fx, fy = -50 * s, g.head_cy - 34 * s
        for k in range(5):
            a = math.radians(k * 72 - 90)
            p.circle(fx + math.cos(a) * 11 * s, fy + math.sin(a) * 11 * s, 9 * s, c["flower"], darker(c["flower"]), w * 0.7)
        p.circle(fx, fy, 7 * s, "#FFD36E", darker("#FFD36E"), w * 0.6)
    if c.get("cap"):
        cap, cl = c["cap"], darker(c["cap"])
        y = g.head_cy - 40 * s
        p.path(f"M {fmt(-56 * s)} {fmt(y + 6 * s)} C {fmt(-56 * s)} {fmt(y - 40 * s)} {fmt(52 * s)} {fmt(y - 44 * s)} {fmt(58 * s)} {fmt(y + 2 * s)} "
               f"C {fmt(78 * s)} {fmt(y + 4 * s)} {fmt(88 * s)} {fmt(y + 12 * s)} {fmt(80 * s)} {fmt(y + 16 * s)} "
               f"C {fmt(40 * s)} {fmt(y + 14 * s)} {fmt(-20 * s)} {fmt(y + 18 * s)} {fmt(-56 * s)} {fmt(y + 6 * s)} Z", cap, cl, w)
        p.line(f"M {fmt(-30 * s)} {fmt(y - 16 * s)} Q {fmt(10 * s)} {fmt(y - 26 * s)} {fmt(44 * s)} {fmt(y - 10 * s)}", cl, w * 0.6)
    pivot = (0, g.neck + 8 * g.s)
    return p, pivot


def draw_eyes(c, g, kind):
    """kind: "open", "closed" (asleep, lids down) or "happy" (laughing, arcs up)."""
    s = g.s
    p = Part("eyes_" + kind)
    w = stroke_w(c)
    for side in (-1, 1):
        x, y = side * g.eye_dx, g.eye_y
        if kind == "happy":
            p.line(f"M {fmt(x - 14 * s)} {fmt(y + 4 * s)} Q {fmt(x)} {fmt(y - 14 * s)} {fmt(x + 14 * s)} {fmt(y + 4 * s)}", INK, w * 1.2)
        elif kind == "closed":
            # sleeping lids: a soft downward curve with a line of lashes
            p.line(f"M {fmt(x - 14 * s)} {fmt(y)} Q {fmt(x)} {fmt(y + 12 * s)} {fmt(x + 14 * s)} {fmt(y)}", INK, w * 1.1)
            if c.get("lashes"):
                p.line(f"M {fmt(x + side * 13 * s)} {fmt(y + 1 * s)} L {fmt(x + side * 20 * s)} {fmt(y - 3 * s)}", INK, w * 0.8)
        else:
            p.ellipse(x, y, 15 * s, 18 * s, CREAM, INK, w * 0.8)
            p.circle(x + side * 1.5 * s, y + 3 * s, 9.5 * s, INK)
            p.circle(x + side * 1.5 * s - 3.5 * s, y - 1 * s, 3.6 * s, "#FFFFFF")
            if c.get("lashes"):
                for k in range(2):
                    ax = x + side * (10 + k * 5) * s
                    ay = y - (15 - k * 5) * s
                    p.line(f"M {fmt(ax)} {fmt(ay)} L {fmt(ax + side * 7 * s)} {fmt(ay - 6 * s)}", INK, w * 0.7)
    # an invisible frame, the same for all eye parts, keeps them swappable with one pivot
    span = g.eye_dx + 24 * s
    p.raw("", [(-span, g.eye_y - 24 * s), (span, g.eye_y + 24 * s)])
    return p, (0, g.eye_y)


def draw_mouth(c, g, open_):
    s = g.s
    p = Part("mouth_open" if open_ else "mouth_shut")
    w = stroke_w(c)
    y = g.mouth_y
    if open_:
        d = (f"M {fmt(-24 * s)} {fmt(y - 6 * s)} Q 0 {fmt(y - 2 * s)} {fmt(24 * s)} {fmt(y - 6 * s)} "
             f"Q {fmt(22 * s)} {fmt(y + 24 * s)} 0 {fmt(y + 24 * s)} Q {fmt(-22 * s)} {fmt(y + 24 * s)} {fmt(-24 * s)} {fmt(y - 6 * s)} Z")
        p.path(d, MOUTH, INK, w * 0.8)
        p.ellipse(0, y + 15 * s, 12 * s, 6 * s, TONGUE)
    else:
        p.line(f"M {fmt(-24 * s)} {fmt(y - 4 * s)} Q 0 {fmt(y + 16 * s)} {fmt(24 * s)} {fmt(y - 4 * s)}", INK, w)
    p.raw("", [(-30 * s, y - 14 * s), (30 * s, y + 30 * s)])
    return p, (0, y)


def draw_glasses(c, g):
    s = g.s
    p = Part("glasses")
    col = c["glasses"]
    w = stroke_w(c)
    for side in (-1, 1):
        p.circle(side * g.eye_dx, g.eye_y, 22 * s, "#FFFFFF", col, w, 'fill-opacity="0.25"')
    p.line(f"M {fmt(-g.eye_dx + 22 * s)} {fmt(g.eye_y - 2 * s)} Q 0 {fmt(g.eye_y - 10 * s)} {fmt(g.eye_dx - 22 * s)} {fmt(g.eye_y - 2 * s)}", col, w)
    for side in (-1, 1):
        p.line(f"M {fmt(side * (g.eye_dx + 22 * s))} {fmt(g.eye_y - 4 * s)} L {fmt(side * (g.eye_dx + 36 * s))} {fmt(g.eye_y - 10 * s)}", col, w)
    return p, (0, g.eye_y)


def draw_hat(c, g):
    """Ririre's folded paper cocked hat: a wide, low triangle with a folded brim."""
    s = g.s
    p = Part("hat")
    col, line = c["hat"], darker(c["hat"], 0.62)
    w = stroke_w(c)
    base = g.head_cy - 48 * s
    half = 80 * s
    p.path(f"M {fmt(-half)} {fmt(base + 2 * s)} Q {fmt(-40 * s)} {fmt(base - 36 * s)} {fmt(-6 * s)} {fmt(base - 62 * s)} "
           f"Q 0 {fmt(base - 67 * s)} {fmt(6 * s)} {fmt(base - 62 * s)} Q {fmt(40 * s)} {fmt(base - 36 * s)} {fmt(half)} {fmt(base + 2 * s)} "
           f"Q 0 {fmt(base - 10 * s)} {fmt(-half)} {fmt(base + 2 * s)} Z", col, line, w)
    for k in range(3):
        y = base - (16 + k * 13) * s
        hw = (48 - k * 13) * s
        p.line(f"M {fmt(-hw)} {fmt(y)} L {fmt(hw)} {fmt(y)}", line, 3, 'opacity="0.45"')
    # the folded brim with a coral stripe
    p.path(f"M {fmt(-half - 4 * s)} {fmt(base + 2 * s)} Q 0 {fmt(base - 14 * s)} {fmt(half + 4 * s)} {fmt(base + 2 * s)} "
           f"L {fmt(half)} {fmt(base + 20 * s)} Q 0 {fmt(base + 4 * s)} {fmt(-half)} {fmt(base + 20 * s)} Z", col, line, w)
    p.path(f"M {fmt(-half + 4 * s)} {fmt(base + 8 * s)} Q 0 {fmt(base - 6 * s)} {fmt(half - 4 * s)} {fmt(base + 8 * s)} "
           f"L {fmt(half - 5 * s)} {fmt(base + 13 * s)} Q 0 {fmt(base - 1 * s)} {fmt(-half + 5 * s)} {fmt(base + 13 * s)} Z", c["hat_band"])
    return p, (0, base + 10 * s)


def draw_body(c, g):
    skin, line, w = c["skin"], darker(c["skin"]), stroke_w(c)
    p = Part("body")
    n, hip, bw = g.neck, g.hip, c["bw"]
    belly_y = hip - 10
    top = n - 6
    # the round hippo body
    p.path(f"M {fmt(-bw * 0.62)} {fmt(top)} C {fmt(-bw * 1.05)} {fmt(top + 20)} {fmt(-bw * 1.08)} {fmt(belly_y + 6)} {fmt(-bw * 0.8)} {fmt(hip + 14)} "
           f"Q 0 {fmt(hip + 34)} {fmt(bw * 0.8)} {fmt(hip + 14)} "
           f"C {fmt(bw * 1.08)} {fmt(belly_y + 6)} {fmt(bw * 1.05)} {fmt(top + 20)} {fmt(bw * 0.62)} {fmt(top)} Z", skin, line, w)
    kind = c["clothes"]
    cl, cll = c["cloth"], darker(c["cloth"])
    if kind == "dress":
        hem = hip + 22
        d = (f"M {fmt(-bw * 0.6)} {fmt(top + 2)} Q 0 {fmt(top - 8)} {fmt(bw * 0.6)} {fmt(top + 2)} "
             f"C {fmt(bw * 0.9)} {fmt(top + 40)} {fmt(bw * 1.2)} {fmt(hem - 20)} {fmt(bw * 1.28)} {fmt(hem)} "
             f"Q 0 {fmt(hem + 16)} {fmt(-bw * 1.28)} {fmt(hem)} "
             f"C {fmt(-bw * 1.2)} {fmt(hem - 20)} {fmt(-bw * 0.9)} {fmt(top + 40)} {fmt(-bw * 0.6)} {fmt(top + 2)} Z")
        p.path(d, cl, cll, w)
        for x, y in ((-30, top + 36), (22, top + 30), (-52, hem - 16), (0, top + 62), (46, hem - 20),
                     (-14, hem - 6), (30, top + 66), (-40, top + 70)):
            p.circle(x * bw / 64, y, 6, c["cloth2"], None, 0, 'opacity="0.9"')
        # a white round collar
        p.path(f"M {fmt(-bw * 0.55)} {fmt(top + 2)} Q {fmt(-bw * 0.3)} {fmt(top + 22)} 0 {fmt(top + 8)} "
               f"Q {fmt(bw * 0.3)} {fmt(top + 22)} {fmt(bw * 0.55)} {fmt(top + 2)} Q 0 {fmt(top - 6)} {fmt(-bw * 0.55)} {fmt(top + 2)} Z",
               "#FFFFFF", darker("#FFFFFF", 0.8), w * 0.7)
    elif kind == "tshirt":
        bottom = hip + 4
        d = (f"M {fmt(-bw * 0.62)} {fmt(top + 2)} Q 0 {fmt(top - 6)} {fmt(bw * 0.62)} {fmt(top + 2)} "
             f"C {fmt(bw * 1.02)} {fmt(top + 18)} {fmt(bw * 1.06)} {fmt(bottom - 20)} {fmt(bw * 0.98)} {fmt(bottom)} "
             f"Q 0 {fmt(bottom + 10)} {fmt(-bw * 0.98)} {fmt(bottom)} "
             f"C {fmt(-bw * 1.06)} {fmt(bottom - 20)} {fmt(-bw * 1.02)} {fmt(top + 18)} {fmt(-bw * 0.62)} {fmt(top + 2)} Z")
        p.path(d, cl, cll, w)
        for k in range(3):
            y = top + 22 + k * 20
            p.path(f"M {fmt(-bw * 0.98)} {fmt(y)} Q 0 {fmt(y + 6)} {fmt(bw * 0.98)} {fmt(y)} L {fmt(bw)} {fmt(y + 7)} Q 0 {fmt(y + 13)} {fmt(-bw)} {fmt(y + 7)} Z",
                   c["cloth2"], None, 0, 'opacity="0.85"')
        # shorts
        sh, shl = c["shorts"], darker(c["shorts"])
        p.path(f"M {fmt(-bw * 0.98)} {fmt(bottom - 6)} Q 0 {fmt(bottom + 4)} {fmt(bw * 0.98)} {fmt(bottom - 6)} "
               f"L {fmt(bw * 0.95)} {fmt(hip + 30)} L {fmt(8)} {fmt(hip + 30)} L 0 {fmt(hip + 18)} L {fmt(-8)} {fmt(hip + 30)} "
               f"L {fmt(-bw * 0.95)} {fmt(hip + 30)} Z", sh, shl, w)
        # the neckline
        p.line(f"M {fmt(-bw * 0.4)} {fmt(top + 1)} Q 0 {fmt(top + 16)} {fmt(bw * 0.4)} {fmt(top + 1)}", cll, w)
    elif kind == "long_dress":
        hem = hip + 74
        d = (f"M {fmt(-bw * 0.6)} {fmt(top + 2)} Q 0 {fmt(top - 8)} {fmt(bw * 0.6)} {fmt(top + 2)} "
             f"C {fmt(bw * 1.0)} {fmt(top + 40)} {fmt(bw * 1.1)} {fmt(hip)} {fmt(bw * 1.16)} {fmt(hem)} "
             f"Q 0 {fmt(hem + 18)} {fmt(-bw * 1.16)} {fmt(hem)} "
             f"C {fmt(-bw * 1.1)} {fmt(hip)} {fmt(-bw * 1.0)} {fmt(top + 40)} {fmt(-bw * 0.6)} {fmt(top + 2)} Z")
        p.path(d, cl, cll, w)
        # a white belt and small flowers on the skirt
        p.path(f"M {fmt(-bw * 1.02)} {fmt(hip - 30)} Q 0 {fmt(hip - 18)} {fmt(bw * 1.02)} {fmt(hip - 30)} L {fmt(bw * 1.04)} {fmt(hip - 16)} Q 0 {fmt(hip - 4)} {fmt(-bw * 1.04)} {fmt(hip - 16)} Z",
               c["cloth2"], darker(c["cloth2"], 0.8), w * 0.7)
        for x, y in ((-50, hip + 20), (10, hip + 36), (56, hip + 14), (-20, hip + 56), (40, hip + 58), (-70, hip + 58)):
            for k in range(5):
                a = math.radians(k * 72)
                p.circle(x + math.cos(a) * 6, y + math.sin(a) * 6, 5, "#FFFFFF", None, 0, 'opacity="0.9"')
            p.circle(x, y, 4, "#FFD36E")
        p.path(f"M {fmt(-bw * 0.55)} {fmt(top + 2)} Q {fmt(-bw * 0.3)} {fmt(top + 26)} 0 {fmt(top + 10)} "
               f"Q {fmt(bw * 0.3)} {fmt(top + 26)} {fmt(bw * 0.55)} {fmt(top + 2)} Q 0 {fmt(top - 6)} {fmt(-bw * 0.55)} {fmt(top + 2)} Z",
               c["cloth2"], darker(c["cloth2"], 0.8), w * 0.7)
        for k in range(-3, 4):
            p.circle(k * 10, top + 12 + abs(k) * -1.5 + (9 - k * k), 5, c["necklace"], darker(c["necklace"], 0.75), 2)
    elif kind in ("shirt_trousers", "cardigan"):
        tr, trl = c["trousers"], darker(c["trousers"])
        # trousers top (the legs carry the rest)
        p.path(f"M {fmt(-bw * 0.86)} {fmt(hip - 6)} Q 0 {fmt(hip + 6)} {fmt(bw * 0.86)} {fmt(hip - 6)} "
               f"L {fmt(bw * 0.8)} {fmt(hip + 30)} Q 0 {fmt(hip + 40)} {fmt(-bw * 0.8)} {fmt(hip + 30)} Z", tr, trl, w)
        bottom = hip + 8
        d = (f"M {fmt(-bw * 0.62)} {fmt(top + 2)} Q 0 {fmt(top - 6)} {fmt(bw * 0.62)} {fmt(top + 2)} "
             f"C {fmt(bw * 1.08)} {fmt(top + 20)} {fmt(bw * 1.12)} {fmt(bottom - 40)} {fmt(bw * 0.94)} {fmt(bottom)} "
             f"Q 0 {fmt(bottom + 16)} {fmt(-bw * 0.94)} {fmt(bottom)} "
             f"C {fmt(-bw * 1.12)} {fmt(bottom - 40)} {fmt(-bw * 1.08)} {fmt(top + 20)} {fmt(-bw * 0.62)} {fmt(top + 2)} Z")
        p.path(d, cl, cll, w)
        if kind == "shirt_trousers":
            # buttons and the bow tie
            t = top + 44  # just under the chin
            for k in range(3):
                p.circle(0, t + 32 + k * 30, 5, c["cloth2"], cll, 2)
            p.path(f"M 0 {fmt(t)} L -30 {fmt(t - 15)} L -30 {fmt(t + 15)} Z", c["tie"], darker(c["tie"]), w * 0.8)
            p.path(f"M 0 {fmt(t)} L 30 {fmt(t - 15)} L 30 {fmt(t + 15)} Z", c["tie"], darker(c["tie"]), w * 0.8)
            p.circle(0, t, 8, c["tie"], darker(c["tie"]), w * 0.8)
            # a shirt pocket
            p.path(f"M {fmt(bw * 0.3)} {fmt(top + 40)} L {fmt(bw * 0.62)} {fmt(top + 40)} L {fmt(bw * 0.6)} {fmt(top + 70)} Q {fmt(bw * 0.46)} {fmt(top + 76)} {fmt(bw * 0.32)} {fmt(top + 70)} Z",
                   c["cloth2"], cll, w * 0.6, 'fill-opacity="0.6"')
        else:
            # an open cardigan over a cream shirt, with big buttons
            p.path(f"M {fmt(-bw * 0.3)} {fmt(top)} L {fmt(bw * 0.3)} {fmt(top)} L {fmt(bw * 0.12)} {fmt(bottom + 4)} L {fmt(-bw * 0.12)} {fmt(bottom + 4)} Z",
                   c["cloth2"], darker(c["cloth2"], 0.8), w * 0.7)
            for k in range(3):
                p.circle(bw * 0.2, top + 50 + k * 34, 7, "#B99372", darker("#B99372"), 2)
            for side in (-1, 1):
                p.path(f"M {fmt(side * bw * 0.5)} {fmt(bottom - 50)} L {fmt(side * bw * 0.85)} {fmt(bottom - 50)} L {fmt(side * bw * 0.82)} {fmt(bottom - 18)} L {fmt(side * bw * 0.52)} {fmt(bottom - 18)} Z",
                       darker(cl, 0.9), cll, w * 0.6)
    elif kind == "shawl_skirt":
        sk, skl = c["skirt"], darker(c["skirt"])
        hem = hip + 70
        p.path(f"M {fmt(-bw * 0.9)} {fmt(hip - 40)} Q 0 {fmt(hip - 30)} {fmt(bw * 0.9)} {fmt(hip - 40)} "
               f"L {fmt(bw * 1.12)} {fmt(hem)} Q 0 {fmt(hem + 16)} {fmt(-bw * 1.12)} {fmt(hem)} Z", sk, skl, w)
        for k in range(-2, 3):
            p.line(f"M {fmt(k * bw * 0.36)} {fmt(hip - 30)} L {fmt(k * bw * 0.46)} {fmt(hem + 4)}", skl, 3, 'opacity="0.5"')
        # blouse
        p.path(f"M {fmt(-bw * 0.62)} {fmt(top + 2)} Q 0 {fmt(top - 6)} {fmt(bw * 0.62)} {fmt(top + 2)} "
               f"C {fmt(bw * 1.0)} {fmt(top + 20)} {fmt(bw * 1.0)} {fmt(hip - 50)} {fmt(bw * 0.9)} {fmt(hip - 34)} "
               f"Q 0 {fmt(hip - 24)} {fmt(-bw * 0.9)} {fmt(hip - 34)} "
               f"C {fmt(-bw * 1.0)} {fmt(hip - 50)} {fmt(-bw * 1.0)} {fmt(top + 20)} {fmt(-bw * 0.62)} {fmt(top + 2)} Z",
               c["cloth2"], darker(c["cloth2"], 0.8), w)
        # the shawl: a wide triangle over the shoulders, knotted in front
        p.path(f"M {fmt(-bw * 1.0)} {fmt(top + 12)} Q 0 {fmt(top - 14)} {fmt(bw * 1.0)} {fmt(top + 12)} "
               f"Q {fmt(bw * 0.7)} {fmt(top + 60)} 0 {fmt(top + 100)} Q {fmt(-bw * 0.7)} {fmt(top + 60)} {fmt(-bw * 1.0)} {fmt(top + 12)} Z",
               cl, cll, w)
        for k in range(5):
            x = (k - 2) * bw * 0.26
            p.circle(x, top + 30 + (2 - abs(k - 2)) * 14, 5, c["cloth2"], None, 0, 'opacity="0.8"')
        p.circle(0, top + 40, 10, cl, cll, w * 0.8)
    pivot = (0, hip)
    return p, pivot


def draw_arm(c, g, side):
    """side -1 = screen left, +1 = screen right. The arm hangs from the shoulder, a little out."""
    skin, line, w = c["skin"], darker(c["skin"]), stroke_w(c)
    p = Part("arm_left" if side < 0 else "arm_right")
    sx, sy = side * g.shoulder_dx, g.shoulder_y
    length, r = c["arm_len"], c["arm_r"]
    ang = math.radians(arm_angle(c))
    hx, hy = sx + side * math.sin(ang) * length, sy + math.cos(ang) * length
    p.capsule(sx, sy, hx, hy, r, skin, line, w)
    kind = c["clothes"]
    cl, cll = c["cloth"], darker(c["cloth"])
    if kind in ("dress", "tshirt"):
        # a short puffed sleeve
        mx, my = sx + (hx - sx) * 0.28, sy + (hy - sy) * 0.28
        p.ellipse(mx, my, r * 1.5, r * 1.3, cl, cll, w)
        if kind == "tshirt":
            p.path(f"M {fmt(mx - r * 1.45)} {fmt(my + 3)} Q {fmt(mx)} {fmt(my + 8)} {fmt(mx + r * 1.45)} {fmt(my + 3)} L {fmt(mx + r * 1.35)} {fmt(my + 9)} Q {fmt(mx)} {fmt(my + 14)} {fmt(mx - r * 1.35)} {fmt(my + 9)} Z",
                   c["cloth2"], None, 0, 'opacity="0.85"')
    elif kind in ("long_dress", "shawl_skirt"):
        # a sleeve to the elbow
        ex, ey = sx + (hx - sx) * 0.55, sy + (hy - sy) * 0.55
        sleeve = cl if kind == "long_dress" else c["cloth2"]
        p.capsule(sx, sy, ex, ey, r * 1.22, sleeve, darker(sleeve), w)
        if kind == "shawl_skirt":
            # the shawl drapes over the shoulder
            p.ellipse(sx, sy + 6, r * 1.5, r * 1.2, cl, cll, w)
    elif kind in ("shirt_trousers", "cardigan"):
        # a long sleeve with a cuff
        ex, ey = sx + (hx - sx) * 0.84, sy + (hy - sy) * 0.84
        p.capsule(sx, sy, ex, ey, r * 1.2, cl, cll, w)
        cuff = c["cloth2"] if kind == "shirt_trousers" else darker(cl, 0.9)
        p.capsule(ex - (hx - sx) * 0.05, ey - (hy - sy) * 0.05, ex, ey, r * 1.24, cuff, cll, w * 0.8)
    # the hand comes last, over any sleeve
    p.circle(hx + side * 2, hy + 2, r * 1.12, skin, line, w)
    return p, (sx, sy)


def draw_leg(c, g, side):
    skin, line, w = c["skin"], darker(c["skin"]), stroke_w(c)
    p = Part("leg_left" if side < 0 else "leg_right")
    hx, hy = side * g.hip_dx, g.hip + 4
    fx, fy = side * (g.hip_dx + 2), -c["foot"][1] - 2
    r = c["leg_r"]
    kind = c["clothes"]
    p.capsule(hx, hy, fx, fy, r, skin, line, w)
    if kind in ("shirt_trousers", "cardigan"):
        tr = c["trousers"]
        p.capsule(hx, hy, fx, fy - r * 0.6, r * 1.25, tr, darker(tr), w)
    # a round foot with three toenails
    frx, fry = c["foot"]
    p.ellipse(fx + side * 4, -fry, frx, fry, skin, line, w)
    for k in (-1, 0, 1):
        p.ellipse(fx + side * 4 + k * frx * 0.45, -fry * 0.55, frx * 0.16, fry * 0.28, lighter(skin, 0.6), None, 0)
    return p, (hx, hy)


def draw_prop_postcard(c, g, side):
    """The birthday card in one hand (hidden until a scene shows it): Ririre holds it in his
    right hand to give it, Mama in her left hand once she has taken it."""
    p = Part("prop_postcard")
    length = c["arm_len"]
    ang = math.radians(arm_angle(c))
    hx = side * g.shoulder_dx + side * math.sin(ang) * length
    hy = g.shoulder_y + math.cos(ang) * length
    x0, y0 = (hx - 10, hy - 46) if side > 0 else (hx - 68, hy - 46)
    p.path(f"M {fmt(x0)} {fmt(y0)} L {fmt(x0 + 70)} {fmt(y0 - 10)} L {fmt(x0 + 78)} {fmt(y0 + 44)} L {fmt(x0 + 8)} {fmt(y0 + 54)} Z",
           "#FFF8EC", "#C9A27E", 4)
    cx, cy = x0 + 39, y0 + 22
    p.path(f"M {fmt(cx)} {fmt(cy + 14)} C {fmt(cx - 26)} {fmt(cy - 2)} {fmt(cx - 12)} {fmt(cy - 20)} {fmt(cx)} {fmt(cy - 8)} "
           f"C {fmt(cx + 12)} {fmt(cy - 20)} {fmt(cx + 26)} {fmt(cy - 2)} {fmt(cx)} {fmt(cy + 14)} Z", "#F2607A", "#C24A60", 3)
    return p, (hx, hy)


def draw_prop_tray(c, g):
    """Papa's breakfast tray, carried in front of the belly with both hands (hidden by default)."""
    p = Part("prop_tray")
    y = g.shoulder_y + c["arm_len"] * 0.9
    half = c["shoulder"] + 40
    wood, wl = "#D9A878", "#A9774E"
    # cup, plate with a muffin, a small vase
    p.path(f"M {fmt(-half + 40)} {fmt(y - 52)} L {fmt(-half + 82)} {fmt(y - 52)} L {fmt(-half + 76)} {fmt(y - 8)} L {fmt(-half + 46)} {fmt(y - 8)} Z", "#FFFFFF", "#B9B1C4", 4)
    p.line(f"M {fmt(-half + 82)} {fmt(y - 44)} Q {fmt(-half + 100)} {fmt(y - 36)} {fmt(-half + 80)} {fmt(y - 22)}", "#B9B1C4", 5)
    p.ellipse(6, y - 8, 48, 10, "#FFFFFF", "#B9B1C4", 4)
    p.path(f"M -24 {fmt(y - 12)} L -20 {fmt(y - 38)} L 24 {fmt(y - 38)} L 28 {fmt(y - 12)} Z", "#D08A4E", "#9B6236", 4)
    p.ellipse(2, y - 42, 28, 16, "#F7B2C6", "#C9788F", 4)
    p.circle(2, y - 58, 7, "#F2607A", "#C24A60", 3)
    p.path(f"M {fmt(half - 70)} {fmt(y - 10)} L {fmt(half - 64)} {fmt(y - 44)} L {fmt(half - 48)} {fmt(y - 44)} L {fmt(half - 42)} {fmt(y - 10)} Z", "#BFE3F7", "#7FA8C4", 4)
    p.line(f"M {fmt(half - 56)} {fmt(y - 44)} L {fmt(half - 56)} {fmt(y - 70)}", "#6FAF5A", 4)
    p.circle(half - 56, y - 76, 9, "#FFD36E", "#C9A24E", 3)
    # the tray itself
    p.path(f"M {fmt(-half)} {fmt(y - 10)} L {fmt(half)} {fmt(y - 10)} L {fmt(half - 16)} {fmt(y + 14)} L {fmt(-half + 16)} {fmt(y + 14)} Z", wood, wl, 5)
    return p, (0, y)


def draw_prop_balloon(c, g):
    """The balloon Papa blows up, its knot at his mouth (hidden by default). Drawn pale grey so that
    the scene tints it with each balloon's colour; the blowing clip grows it from the knot. It sticks
    out to the side (towards Tessa) so that his face stays free."""
    p = Part("prop_balloon")
    s = g.s
    mx, my = 0, g.mouth_y + 4 * s
    body, line = "#E4E4E4", "#A3A3A3"
    rx, ry = 50 * s, 60 * s
    cx, cy = mx + 96 * s, my - 22 * s
    ang = math.degrees(math.atan2(cx - mx, my - cy))  # turns the balloon's neck towards the mouth
    ux, uy = (mx - cx), (my - cy)
    n = math.hypot(ux, uy)
    ux, uy = ux / n, uy / n
    bx, by = cx + ux * (ry - 6 * s), cy + uy * (ry - 6 * s)  # where the neck meets the balloon
    px_, py_ = -uy, ux
    w0, w1 = 5 * s, 13 * s
    p.path(f"M {fmt(mx + px_ * w0)} {fmt(my + py_ * w0)} L {fmt(bx + px_ * w1)} {fmt(by + py_ * w1)} "
           f"L {fmt(bx - px_ * w1)} {fmt(by - py_ * w1)} L {fmt(mx - px_ * w0)} {fmt(my - py_ * w0)} Z",
           body, line, 4)
    p.begin_rotate(ang, cx, cy)
    p.ellipse(cx, cy, rx, ry, body, line, 6)
    p.ellipse(cx - 14 * s, cy - 26 * s, 11 * s, 20 * s, "#FFFFFF")
    p.end_rotate()
    p.circle(mx, my, 6 * s, body, line, 4)
    return p, (mx, my)


# ----------------------------------------------------------------------------------------------
def build(name):
    c = CAST[name]
    g = Geometry(c)
    parts = []  # (Part, pivot point, parent, visible)
    body, body_pv = draw_body(c, g)
    parts.append((body, body_pv, None, True))
    for side in (-1, 1):
        leg, pv = draw_leg(c, g, side)
        parts.append((leg, pv, "body", True))
    for side in (-1, 1):
        arm, pv = draw_arm(c, g, side)
        parts.append((arm, pv, "body", True))
    head, head_pv = draw_head(c, g)
    parts.append((head, head_pv, "body", True))
    for kind in ("open", "closed", "happy"):
        eyes, pv = draw_eyes(c, g, kind)
        parts.append((eyes, pv, "head", kind == "open"))
    for open_ in (False, True):
        mouth, pv = draw_mouth(c, g, open_)
        parts.append((mouth, pv, "head", not open_))
    if c.get("glasses"):
        gl, pv = draw_glasses(c, g)
        parts.append((gl, pv, "head", True))
    if c.get("hat"):
        hat, pv = draw_hat(c, g)
        parts.append((hat, pv, "head", True))
    if name == "Ririre":
        prop, pv = draw_prop_postcard(c, g, 1)
        parts.append((prop, pv, "arm_right", False))
    if name == "Mama":
        prop, pv = draw_prop_postcard(c, g, -1)
        parts.append((prop, pv, "arm_left", False))
    if name == "Papa":
        prop, pv = draw_prop_tray(c, g)
        parts.append((prop, pv, "body", False))
        prop, pv = draw_prop_balloon(c, g)
        parts.append((prop, pv, "head", False))

    folder = os.path.join(OUT, name)
    os.makedirs(folder, exist_ok=True)
    written = set()

    def write(fname, text):
        # Only a changed file is rewritten, so the build redoes only the sprites that changed.
        written.add(fname)
        path = os.path.join(folder, fname)
        if os.path.exists(path):
            with open(path) as f:
                if f.read() == text:
                    return
        with open(path, "w") as f:
            f.write(text)
    pivots = {p.name: pv for p, pv, _, _ in parts}
    rig_parts = []
    for p, pv, parent, visible in parts:
        write(p.name + ".svg", p.svg(f"{name}: {p.name}. Drawn by tools/art/draw_characters.py"))
        pivot = p.pivot_of(*pv)
        if not all(0 <= v <= 1 for v in pivot):
            sys.exit(f"{name}/{p.name}: the pivot {pv} lies outside the drawing")
        write(p.name + ".json", json.dumps({"pivot": pivot, "ppu": 100}) + "\n")
        if parent is None:
            offset = [0.0, round(-pv[1] / 100, 3)]  # from the character's origin on the ground
        else:
            ppv = pivots[parent]
            offset = [round((pv[0] - ppv[0]) / 100, 3), round(-(pv[1] - ppv[1]) / 100, 3)]
        order = ORDER.get(p.name, ORDER["prop"] if p.name.startswith("prop") else 5)
        _, _, w, h = p.box()
        rig_parts.append({"name": p.name, "sprite": f"Characters/{name}/{p.name}", "parent": parent,
                          "offset": offset, "order": order, "pivot": pivot,
                          "size": [w / 100, h / 100], "visible": visible})
    top = min(p.box()[1] for p, _, _, _ in parts)
    rig = {"name": name, "ppu": 100, "height": round(-top / 100, 2), "about": c["note"],
           "swaps": {"eyes": ["eyes_open", "eyes_closed", "eyes_happy"], "mouth": ["mouth_shut", "mouth_open"]},
           "parts": rig_parts}
    write("rig.json", format_rig(rig))
    for f in os.listdir(folder):
        if (f.endswith(".svg") or f.endswith(".json")) and f not in written:
            os.remove(os.path.join(folder, f))


def format_rig(rig):
    """One part per line, so that a diff shows which part moved."""
    head = {k: v for k, v in rig.items() if k != "parts"}
    lines = ["{"]
    for k, v in head.items():
        lines.append(f"  {json.dumps(k)}: {json.dumps(v)},")
    lines.append('  "parts": [')
    lines.append(",\n".join("    " + json.dumps(p) for p in rig["parts"]))
    lines.append("  ]")
    lines.append("}")
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    names = sys.argv[1:] or list(CAST)
    for n in names:
        if n not in CAST:
            sys.exit(f"unknown character {n}; known: {', '.join(CAST)}")
        build(n)
        print(f"drew {n}")
