#!/usr/bin/env python3
"""Draws the circus props and backgrounds in the house style, with a circus palette.

Writes assets/art/Props/Circus/<name>.svg (+ a sidecar <name>.json where the pivot or the pixels
per unit differ from the defaults) and assets/art/Backgrounds/circus_<name>.svg. Run it again after a
change and commit what it wrote:

    tools/art/draw_circus.py

Coordinates are pixels, 100 px = 1 world unit, y downwards. The costume pieces are drawn at the size
they have on their performer (the pieces grow by 1.2 when they wake; the scene scales them by 1/1.2).
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from svgkit import Part, fmt  # noqa: E402
from draw_characters import darker, lighter, INK, CREAM  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
PROPS = os.path.join(ROOT, "assets", "art", "Props", "Circus")
BACKS = os.path.join(ROOT, "assets", "art", "Backgrounds")

# The circus palette: the house colours plus a velvet red and a ring gold, used only here.
VELVET = "#D9485F"
GOLD = "#FFC94D"
CORAL = "#F2607A"
SUN = "#FFD36E"
TEAL = "#5CC6C2"
PLUM = "#8E77B5"
SKY = "#BFE3F7"
MINT = "#8ED8B0"
BUTTER = "#FFF1B8"
WOOD = "#D9A878"


def star_path(cx, cy, r_out, r_in, points=5, turn=-90):
    pts = []
    for k in range(points * 2):
        r = r_out if k % 2 == 0 else r_in
        a = math.radians(turn + k * 180 / points)
        pts.append((cx + math.cos(a) * r, cy + math.sin(a) * r))
    d = f"M {fmt(pts[0][0])} {fmt(pts[0][1])} " + " ".join(f"L {fmt(x)} {fmt(y)}" for x, y in pts[1:]) + " Z"
    return d


def write(folder, name, part_or_text, comment, sidecar=None):
    os.makedirs(folder, exist_ok=True)
    text = part_or_text if isinstance(part_or_text, str) else part_or_text.svg(comment + " Drawn by tools/art/draw_circus.py")
    with open(os.path.join(folder, name + ".svg"), "w") as f:
        f.write(text)
    side = os.path.join(folder, name + ".json")
    if sidecar:
        with open(side, "w") as f:
            f.write(json.dumps(sidecar) + "\n")
    elif os.path.exists(side):
        os.remove(side)


# ---------------------------------------------------------------------------------- costume pieces
def dog_headband():
    p = Part("dog_headband")
    p.path("M -70 10 Q 0 -22 70 10 L 66 34 Q 0 4 -66 34 Z", CORAL, darker(CORAL), 6)
    p.path(star_path(0, 10, 24, 11), GOLD, darker(GOLD), 4)
    # the knot's two ends
    p.path("M 66 18 C 96 10 108 30 100 44 C 90 40 78 36 68 30 Z", CORAL, darker(CORAL), 5)
    p.path("M 66 24 C 90 40 92 60 80 68 C 74 56 70 44 64 32 Z", CORAL, darker(CORAL), 5)
    return p


def champion_belt():
    p = Part("champion_belt")
    p.path("M -110 -22 Q 0 -8 110 -22 L 110 22 Q 0 36 -110 22 Z", darker(CORAL, 0.85), darker(CORAL, 0.6), 6)
    p.ellipse(0, 6, 52, 40, GOLD, darker(GOLD), 6)
    p.ellipse(0, 6, 34, 26, lighter(GOLD, 0.4), darker(GOLD), 4)
    p.path(star_path(0, 6, 20, 9), CORAL, darker(CORAL), 3)
    for x in (-82, 82):
        p.circle(x, 2, 8, GOLD, darker(GOLD), 3)
    p.ellipse(-22, -16, 16, 6, "#FFFFFF", None, 0, 'opacity="0.45"')
    return p


def clown_hat():
    p = Part("clown_hat")
    p.path("M -62 20 Q -30 -60 -4 -128 Q 0 -136 4 -128 Q 30 -60 62 20 Q 0 34 -62 20 Z", TEAL, darker(TEAL), 6)
    for x, y in ((-20, -10), (18, -40), (-4, -78), (26, 2), (-30, 10)):
        p.circle(x, y, 9, SUN, None, 0)
    p.path("M -66 16 Q 0 32 66 16 L 64 32 Q 0 48 -64 32 Z", SUN, darker(SUN), 5)
    p.circle(0, -138, 20, CORAL, darker(CORAL), 5)
    p.ellipse(-7, -144, 7, 4, "#FFFFFF", None, 0, 'opacity="0.5"')
    return p


def clown_collar():
    p = Part("clown_collar")
    for k in range(-4, 5):
        x = k * 26
        y = 8 + abs(k) * -3
        col = CREAM if k % 2 == 0 else lighter(CORAL, 0.35)
        p.ellipse(x, y, 22, 26, col, darker(col, 0.7), 5)
    return p


def top_hat():
    p = Part("top_hat")
    p.path("M -44 -110 Q 0 -120 44 -110 L 38 0 Q 0 8 -38 0 Z", PLUM, darker(PLUM), 6)
    p.path("M -40 -30 Q 0 -22 40 -30 L 39 -8 Q 0 0 -39 -8 Z", CORAL, darker(CORAL), 4)
    p.ellipse(0, 4, 74, 16, PLUM, darker(PLUM), 6)
    p.ellipse(0, -112, 44, 10, lighter(PLUM, 0.3), darker(PLUM), 5)
    p.circle(30, -26, 12, SUN, darker(SUN), 4)
    p.ellipse(-22, -80, 8, 22, "#FFFFFF", None, 0, 'opacity="0.35"')
    return p


def star_badge():
    p = Part("star_badge")
    p.path(star_path(0, 0, 58, 26), GOLD, darker(GOLD), 6)
    p.path(star_path(0, 2, 30, 14), lighter(GOLD, 0.45), None, 0)
    p.ellipse(-14, -18, 9, 5, "#FFFFFF", None, 0, 'opacity="0.5"')
    return p


def crown():
    p = Part("crown")
    p.path("M -58 20 L -64 -40 L -30 -10 L 0 -58 L 30 -10 L 64 -40 L 58 20 Q 0 30 -58 20 Z", GOLD, darker(GOLD), 6)
    for x, y, c in ((-64, -44, CORAL), (0, -62, TEAL), (64, -44, CORAL)):
        p.circle(x, y, 10, c, darker(c), 4)
    p.circle(0, 6, 11, CORAL, darker(CORAL), 4)
    p.ellipse(-30, 2, 8, 6, TEAL, darker(TEAL), 3)
    p.ellipse(30, 2, 8, 6, TEAL, darker(TEAL), 3)
    return p


def tutu():
    p = Part("tutu")
    pink = "#F7B2C6"
    for k in range(-5, 6):
        x = k * 17
        p.ellipse(x, 14 + abs(k) * 1.5, 24, 30, pink if k % 2 else lighter(pink, 0.35), darker(pink), 5)
    p.path("M -80 -8 Q 0 6 80 -8 L 80 8 Q 0 22 -80 8 Z", CORAL, darker(CORAL), 5)
    return p


PIECES = [dog_headband, champion_belt, clown_hat, clown_collar, top_hat, star_badge, crown, tutu]


# ---------------------------------------------------------------------------------- other props
def costume_box():
    p = Part("costume_box")
    # the open lid behind, the box in front with stars
    p.path("M -96 -70 L 96 -70 L 112 -124 L -112 -124 Z", darker(WOOD, 0.9), darker(WOOD, 0.65), 7)
    p.path("M -104 -72 Q 0 -84 104 -72 L 96 40 Q 0 52 -96 40 Z", VELVET, darker(VELVET), 7)
    p.path("M -104 -72 Q 0 -84 104 -72 L 102 -50 Q 0 -62 -102 -50 Z", GOLD, darker(GOLD), 5)
    for x, y in ((-52, -8), (0, 8), (52, -8)):
        p.path(star_path(x, y, 20, 9), GOLD, darker(GOLD), 4)
    p.ellipse(-60, -36, 18, 6, "#FFFFFF", None, 0, 'opacity="0.35"')
    return p


def cloud():
    """The thought cloud: a puffy cloud high above its foot point and three bubbles down to it.
    Its pixels per unit match the 0.15 scale the game gives it, so it shows at the drawn size."""
    p = Part("cloud")
    puffs = [(-90, -470, 62), (-20, -500, 72), (64, -478, 64), (110, -430, 52), (40, -410, 66), (-60, -408, 60),
             (-120, -430, 48)]
    for x, y, r in puffs:
        p.circle(x, y, r + 4, darker(CREAM, 0.78))
    for x, y, r in puffs:
        p.circle(x, y, r, "#FFFFFF")
    p.ellipse(-40, -486, 30, 12, SKY, None, 0, 'opacity="0.35"')
    for x, y, r in ((-70, -320, 22), (-54, -250, 15), (-36, -196, 10)):
        p.circle(x, y, r, "#FFFFFF", darker(CREAM, 0.78), 4)
    p.raw("", [(0, 0)])
    return p


def photo_camera():
    p = Part("photo_camera")
    # tripod
    for x in (-70, 0, 70):
        p.line(f"M 0 -110 L {x} 0", darker(WOOD, 0.7), 12)
    p.path("M -110 -250 Q -110 -270 -90 -270 L 90 -270 Q 110 -270 110 -250 L 110 -130 Q 110 -110 90 -110 L -90 -110 Q -110 -110 -110 -130 Z",
           PLUM, darker(PLUM), 7)
    p.path("M -60 -270 L -40 -300 L 10 -300 L 30 -270 Z", darker(PLUM, 0.85), darker(PLUM, 0.6), 6)
    p.circle(0, -190, 52, "#5F4E85", darker("#5F4E85", 0.8), 7)
    p.circle(0, -190, 34, SKY, darker(SKY), 6)
    p.ellipse(-12, -202, 12, 8, "#FFFFFF", None, 0, 'opacity="0.7"')
    p.path("M 60 -254 L 94 -254 L 94 -234 L 60 -234 Z", BUTTER, darker(BUTTER, 0.75), 4)
    p.circle(-80, -252, 10, CORAL, darker(CORAL), 4)
    return p


def photo_frame():
    """Full-screen picture frame shown for the photo: a cream border with a gold inner line."""
    w, h, b = 1920, 1080, 70
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n<!-- The photo frame: a cream border round the whole picture. Drawn by tools/art/draw_circus.py -->\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n'
            f'  <path fill-rule="evenodd" d="M 0 0 H {w} V {h} H 0 Z M {b} {b} V {h - b - 60} H {w - b} V {b} Z" fill="{CREAM}"/>\n'
            f'  <rect x="{b - 8}" y="{b - 8}" width="{w - 2 * b + 16}" height="{h - 2 * b - 44}" rx="18" fill="none" stroke="{GOLD}" stroke-width="10"/>\n'
            f'  <rect x="4" y="4" width="{w - 8}" height="{h - 8}" rx="26" fill="none" stroke="{darker(CREAM, 0.8)}" stroke-width="8"/>\n'
            + "".join(f'  <path d="{star_path(x, h - 64, 22, 10)}" fill="{c}" stroke="{darker(c)}" stroke-width="4" stroke-linejoin="round"/>\n'
                      for x, c in ((w / 2 - 120, CORAL), (w / 2, GOLD), (w / 2 + 120, TEAL)))
            + '</svg>\n')


def curtains():
    """The shared circus frame: velvet curtains at both edges and a scalloped valance on top."""
    w, h = 1920, 1080
    items = []
    for side in (0, 1):
        x0 = 0 if side == 0 else w
        sgn = 1 if side == 0 else -1
        d = (f"M {x0} 0 L {x0 + sgn * 200} 0 C {x0 + sgn * 150} 300 {x0 + sgn * 90} 560 {x0 + sgn * 120} 760 "
             f"C {x0 + sgn * 140} 880 {x0 + sgn * 110} 1000 {x0 + sgn * 130} {h} L {x0} {h} Z")
        items.append(f'<path d="{d}" fill="{VELVET}" stroke="{darker(VELVET)}" stroke-width="8" stroke-linejoin="round"/>')
        for k in (60, 120):
            items.append(f'<path d="M {x0 + sgn * k} 40 C {x0 + sgn * (k - 20)} 400 {x0 + sgn * (k - 40)} 700 {x0 + sgn * (k - 20)} {h}" '
                         f'fill="none" stroke="{darker(VELVET, 0.82)}" stroke-width="8" stroke-linecap="round" opacity="0.7"/>')
        items.append(f'<ellipse cx="{x0 + sgn * 118}" cy="760" rx="40" ry="18" fill="{GOLD}" stroke="{darker(GOLD)}" stroke-width="6"/>')
    scallops = " ".join(f"Q {x + 60} 150 {x + 120} 90" for x in range(0, w, 120))
    items.append(f'<path d="M 0 0 L {w} 0 L {w} 90 L 0 90 Z M 0 90 {scallops} L {w} 0 L 0 0 Z" fill="{VELVET}" '
                 f'stroke="{darker(VELVET)}" stroke-width="8" stroke-linejoin="round"/>')
    items.append(f'<path d="M 0 90 {scallops}" fill="none" stroke="{GOLD}" stroke-width="10" stroke-linecap="round"/>')
    for x in range(60, w, 120):
        items.append(f'<circle cx="{x}" cy="136" r="10" fill="{GOLD}" stroke="{darker(GOLD)}" stroke-width="4"/>')
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n<!-- The circus frame: curtains and a valance round every location. Drawn by tools/art/draw_circus.py -->\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n  '
            + "\n  ".join(items) + "\n</svg>\n")


def rope_closed():
    p = Part("rope_closed")
    for x in (-180, 180):
        p.path(f"M {x - 14} -150 L {x + 14} -150 L {x + 10} -10 L {x - 10} -10 Z", GOLD, darker(GOLD), 6)
        p.ellipse(x, -6, 40, 14, GOLD, darker(GOLD), 6)
        p.circle(x, -162, 20, GOLD, darker(GOLD), 6)
    p.line("M -170 -140 Q 0 -40 170 -140", VELVET, 22)
    p.line("M -170 -140 Q 0 -40 170 -140", darker(VELVET), 4, 'opacity="0.6"')
    # a round sign hanging from the rope: a closed padlock
    p.line("M -30 -88 L -40 -60 M 30 -88 L 40 -60", darker(WOOD, 0.7), 5)
    p.circle(0, -20, 56, CREAM, darker(CREAM, 0.75), 7)
    p.path("M -20 -30 L -20 -46 Q -20 -70 0 -70 Q 20 -70 20 -46 L 20 -30", "none", "#7D7688", 9)
    p.path("M -30 -32 L 30 -32 L 30 10 Q 30 16 24 16 L -24 16 Q -30 16 -30 10 Z", "#AEB4C2", "#7D7688", 6)
    p.circle(0, -12, 7, "#7D7688")
    return p


def hub_drum():
    """A low drum in the ring that a performer stands behind (the choosing view's spot)."""
    p = Part("spot")
    p.ellipse(0, 0, 130, 34, BUTTER, None, 0, 'opacity="0.7"')
    p.ellipse(0, 0, 100, 24, "#FFFFFF", None, 0, 'opacity="0.45"')
    return p


# ---------------------------------------------------------------------------------- the trick games
# Props of the strongman, the clown and the juggler, drawn at their size in the ring; pivot at the
# middle unless said otherwise (the weights and toys on the floor: at the bottom centre).
STONE = "#AEB4C2"
DENIM = "#5E7FB8"
LEAF = "#9CC27A"
ROSE = "#F7B2C6"
TANGERINE = "#F7A25E"


def dumbbell():
    """A small pink dumbbell lying on the floor; pivot at the bottom centre."""
    p = Part("dumbbell")
    p.capsule(-60, -34, 60, -34, 11, STONE, darker(STONE), 6)
    for x in (-62, 62):
        p.ellipse(x, -34, 26, 34, ROSE, darker(ROSE), 7)
        p.ellipse(x - 6, -48, 7, 12, "#FFFFFF", None, 0, 'opacity="0.45"')
    return p


def kettlebell():
    """A round teal kettlebell with a handle and a star; pivot at the bottom centre."""
    p = Part("kettlebell")
    p.path("M -40 -86 Q -44 -136 0 -136 Q 44 -136 40 -86", "none", darker(TEAL, 0.8), 18)
    p.path("M -40 -86 Q -44 -136 0 -136 Q 44 -136 40 -86", "none", TEAL, 9)
    p.ellipse(0, -48, 62, 52, TEAL, darker(TEAL), 7)
    p.path(star_path(0, -46, 22, 10), SUN, darker(SUN), 4)
    p.ellipse(-30, -70, 10, 16, "#FFFFFF", None, 0, 'opacity="0.4"')
    return p


def barbell():
    """The big barbell: a long bar with two big round plates; pivot at the bottom centre."""
    p = Part("barbell")
    p.capsule(-150, -56, 150, -56, 10, STONE, darker(STONE), 6)
    for side in (-1, 1):
        x = side * 112
        p.ellipse(x, -56, 30, 56, VELVET, darker(VELVET), 7)
        p.ellipse(x + side * 26, -56, 20, 40, CORAL, darker(CORAL), 6)
        p.ellipse(x - 8, -84, 7, 14, "#FFFFFF", None, 0, 'opacity="0.4"')
    p.ellipse(0, -56, 26, 14, GOLD, darker(GOLD), 5)
    return p


def toy_dino():
    """The clown's toy dinosaur: a round green dino on little feet; pivot at the bottom centre."""
    p = Part("toy_dino")
    g = LEAF
    p.path("M 44 -60 Q 96 -64 110 -20 Q 84 -40 50 -30 Z", g, darker(g), 6)  # tail
    for x in (-30, 24):
        p.ellipse(x, -14, 18, 16, darker(g, 0.9), darker(g), 6)
    p.ellipse(0, -58, 60, 48, g, darker(g), 7)
    for x, y in ((-26, -104), (2, -110), (30, -100)):
        p.path(f"M {x - 14} {y + 12} Q {x} {y - 18} {x + 14} {y + 12} Z", SUN, darker(SUN), 5)
    p.ellipse(-58, -104, 44, 34, g, darker(g), 7)
    p.ellipse(-48, -82, 28, 10, lighter(g, 0.4), None, 0)
    p.circle(-66, -114, 8, INK)
    p.circle(-63, -117, 3, "#FFFFFF")
    p.path("M -92 -92 Q -78 -82 -60 -88", "none", INK, 4)
    p.ellipse(-10, -66, 26, 20, lighter(g, 0.35), None, 0)
    return p


def horn():
    """The clown's horn: a red rubber bulb and a golden trumpet; pivot at the middle."""
    p = Part("horn")
    p.path("M -10 -18 L 70 -44 Q 110 -54 112 0 Q 110 54 70 44 L -10 18 Z", GOLD, darker(GOLD), 7)
    p.ellipse(104, 0, 14, 48, lighter(GOLD, 0.3), darker(GOLD), 6)
    p.ellipse(-52, 0, 52, 44, VELVET, darker(VELVET), 7)
    p.ellipse(-66, -18, 14, 9, "#FFFFFF", None, 0, 'opacity="0.45"')
    return p


def jack_box(opened):
    """The jack-in-the-box: a starry box; opened, a smiling jack on a spring springs out of it."""
    p = Part("jack_box_open" if opened else "jack_box")
    if opened:
        p.path("M -58 -120 Q -70 -150 -56 -176", "none", STONE, 8)
        p.path("M -10 -120 " + " ".join(f"Q {(-1) ** k * 26} {-128 - k * 14} 0 {-134 - k * 14}" for k in range(4)),
               "none", darker(STONE), 8)
        p.circle(0, -216, 42, ROSE, darker(ROSE), 6)
        p.path("M -40 -236 L 0 -290 L 40 -236 Z", TEAL, darker(TEAL), 6)
        p.circle(0, -292, 12, SUN, darker(SUN), 4)
        p.circle(-15, -222, 6, INK)
        p.circle(15, -222, 6, INK)
        p.circle(0, -208, 9, VELVET)
        p.path("M -18 -196 Q 0 -182 18 -196", "none", INK, 5)
        p.path("M -70 -120 L 70 -120 L 96 -168 L -44 -168 Z", darker(TEAL, 0.9), darker(TEAL, 0.65), 6)
    p.path("M -70 -120 L 70 -120 L 70 0 L -70 0 Z", SUN, darker(SUN), 7)
    for x, y, c in ((-34, -84, CORAL), (30, -40, TEAL), (-20, -26, PLUM), (34, -92, VELVET)):
        p.path(star_path(x, y, 18, 8), c, darker(c), 4)
    if not opened:
        p.path("M -78 -120 L 78 -120 L 78 -136 L -78 -136 Z", TEAL, darker(TEAL), 6)
    p.path("M 70 -70 L 96 -70", "none", darker(STONE), 8)
    p.circle(100, -70, 12, CORAL, darker(CORAL), 5)
    return p


def toy_drum():
    """A toy drum with two sticks lying on top; pivot at the bottom centre."""
    p = Part("toy_drum")
    p.path("M -80 -110 L -80 -20 Q 0 6 80 -20 L 80 -110 Z", CORAL, darker(CORAL), 7)
    for k in range(-3, 4):
        x = k * 24
        p.path(f"M {x - 12} -104 L {x + 12} -30", "none", CREAM, 5)
    p.path("M -80 -30 Q 0 -6 80 -30", "none", GOLD, 10)
    p.ellipse(0, -110, 80, 22, CREAM, darker(CREAM, 0.75), 7)
    p.path("M -70 -150 L 20 -118", "none", WOOD, 9)
    p.path("M 70 -150 L -20 -118", "none", WOOD, 9)
    p.circle(-72, -151, 11, SUN, darker(SUN), 4)
    p.circle(72, -151, 11, SUN, darker(SUN), 4)
    return p


def teddy_bear():
    """A soft brown teddy bear sitting; pivot at the bottom centre."""
    p = Part("teddy_bear")
    b = "#C99A6E"
    for x in (-36, 36):
        p.ellipse(x, -22, 26, 22, b, darker(b), 6)
        p.ellipse(x, -20, 13, 11, lighter(b, 0.4), None, 0)
    p.ellipse(0, -66, 50, 50, b, darker(b), 7)
    p.ellipse(0, -58, 30, 30, lighter(b, 0.35), None, 0)
    for x in (-50, 50):
        p.ellipse(x, -78, 16, 26, b, darker(b), 6)
    for x in (-34, 34):
        p.circle(x, -160, 18, b, darker(b), 6)
        p.circle(x, -160, 9, lighter(b, 0.4), None, 0)
    p.circle(0, -130, 42, b, darker(b), 7)
    p.ellipse(0, -118, 20, 15, lighter(b, 0.4), None, 0)
    p.ellipse(0, -124, 8, 6, INK)
    p.circle(-15, -140, 5, INK)
    p.circle(15, -140, 5, INK)
    p.path("M -7 -112 Q 0 -106 7 -112", "none", INK, 3)
    p.path("M -20 -92 L 20 -92 L 10 -82 L -10 -82 Z", CORAL, darker(CORAL), 4)
    return p


def ball(name, colour):
    """A juggling ball with a cream band and a shine; pivot at the middle."""
    p = Part(name)
    p.circle(0, 0, 46, colour, darker(colour), 7)
    p.path("M -44 -10 Q 0 12 44 -10 L 42 8 Q 0 30 -42 8 Z", CREAM, None, 0, 'opacity="0.9"')
    p.ellipse(-16, -22, 12, 8, "#FFFFFF", None, 0, 'opacity="0.5"')
    return p


def boot():
    p = Part("boot")
    brown = "#B9855A"
    p.path("M -36 -70 L 20 -70 L 20 -4 L 64 10 Q 84 20 78 40 L -40 40 Q -48 40 -44 20 Z", brown, darker(brown), 7)
    p.path("M -44 28 L 80 28 L 78 40 L -40 40 Z", darker(brown, 0.8), None, 0)
    p.path("M -40 -70 L 24 -70 L 24 -54 L -40 -54 Z", WOOD, darker(WOOD), 5)
    for y in (-36, -16):
        p.path(f"M -20 {y} L 8 {y}", "none", CREAM, 5)
    return p


def fish():
    """A goldfish."""
    p = Part("fish")
    c = TANGERINE
    p.path("M 40 0 L 84 -32 Q 76 0 84 32 Z", c, darker(c), 6)
    p.ellipse(-6, 0, 56, 34, c, darker(c), 7)
    p.path("M -20 -30 Q 0 -50 20 -30", c, darker(c), 5)
    p.circle(-36, -8, 8, CREAM, darker(CREAM), 2)
    p.circle(-36, -8, 4, INK)
    for x in (0, 16):
        p.path(f"M {x} -18 Q {x + 10} 0 {x} 18", "none", darker(c, 0.85), 4)
    return p


def teapot():
    p = Part("teapot")
    c = PLUM
    p.path("M 44 -10 Q 84 -20 90 -48", "none", darker(c), 16)
    p.path("M 44 -10 Q 84 -20 90 -48", "none", c, 8)
    p.path("M -46 -24 Q -86 -24 -80 6 Q -74 30 -46 20", "none", darker(c), 14)
    p.path("M -46 -24 Q -86 -24 -80 6 Q -74 30 -46 20", "none", c, 6)
    p.ellipse(0, 0, 52, 44, c, darker(c), 7)
    p.ellipse(0, -42, 30, 10, lighter(c, 0.3), darker(c), 5)
    p.circle(0, -56, 9, SUN, darker(SUN), 4)
    p.circle(-14, 4, 9, CREAM)
    p.circle(16, 10, 6, CREAM)
    return p


def bucket():
    p = Part("bucket")
    p.path("M -46 -50 Q 0 -110 46 -50", "none", darker(STONE), 6)
    p.path("M -50 -48 L 50 -48 L 38 48 L -38 48 Z", MINT, darker(MINT), 7)
    p.ellipse(0, -48, 50, 12, lighter(MINT, 0.3), darker(MINT), 6)
    p.path("M -44 0 L 44 0", "none", CREAM, 8)
    return p


def pop():
    """The pop shown where a thing was tapped away: a soft white puff with little stars."""
    p = Part("pop")
    for k in range(8):
        a = math.radians(k * 45)
        p.circle(math.cos(a) * 42, math.sin(a) * 42, 26, CREAM, darker(CREAM, 0.85), 5)
    p.circle(0, 0, 40, "#FFFFFF", None, 0)
    for k in range(5):
        a = math.radians(k * 72 - 90)
        p.path(star_path(math.cos(a) * 86, math.sin(a) * 86, 16, 7), SUN, darker(SUN), 4)
    return p


def fan(name, colour):
    """A child in the audience seen from the ring: head and shoulders; pivot at the bottom centre."""
    p = Part(name)
    p.path("M -62 0 Q -60 -54 0 -58 Q 60 -54 62 0 Z", darker(colour, 0.9), darker(colour, 0.7), 6)
    p.circle(0, -96, 46, colour, darker(colour), 6)
    for x in (-36, 36):
        p.circle(x, -136, 16, colour, darker(colour), 5)
    p.circle(-15, -100, 6, INK)
    p.circle(15, -100, 6, INK)
    p.path("M -16 -80 Q 0 -66 16 -80", "none", INK, 4)
    p.circle(-28, -84, 7, "#FF9DB0", None, 0, 'opacity="0.7"')
    p.circle(28, -84, 7, "#FF9DB0", None, 0, 'opacity="0.7"')
    return p


def fan_hand(name, colour):
    """A clapping hand of the audience (a soft mitten); pivot at the wrist."""
    p = Part(name)
    p.ellipse(0, -26, 20, 28, colour, darker(colour), 5)
    p.ellipse(-18, -24, 8, 12, colour, darker(colour), 4)
    return p


TRICK_PROPS = [dumbbell, kettlebell, barbell, toy_dino, horn, lambda: jack_box(False), lambda: jack_box(True),
               toy_drum, teddy_bear, lambda: ball("ball_blue", "#5E9BE0"), lambda: ball("ball_green", "#6CC48A"),
               lambda: ball("ball_red", "#E8505B"), boot, fish, teapot, bucket, pop]
FANS = [("fan_rose", ROSE), ("fan_sky", "#A7CBEA"), ("fan_lilac", "#C8B4EA"), ("fan_sun", SUN)]


# ---------------------------------------------------------------------------------- backgrounds
def background(name, comment, body):
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n<!-- {comment} Drawn by tools/art/draw_circus.py -->\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" width="1920" height="1080" viewBox="0 0 1920 1080">\n'
            + body + '</svg>\n')


def audience_rows(top):
    """Rows of round, friendly heads in the stands (only the top edge of the picture)."""
    items = []
    colours = ["#F7B2C6", "#A7CBEA", "#C8B4EA", "#8ED8B0", "#FFD36E", "#F7A25E", "#AEB4C2", "#93A8D2"]
    k = 0
    for row, y in enumerate((top, top + 70)):
        for x in range(60 + row * 45, 1920, 90):
            c = colours[k % len(colours)]
            k += 3
            items.append(f'<ellipse cx="{x}" cy="{y + 30}" rx="34" ry="24" fill="{darker(c, 0.9)}"/>')
            items.append(f'<circle cx="{x}" cy="{y}" r="26" fill="{c}" stroke="{darker(c)}" stroke-width="4"/>')
            items.append(f'<circle cx="{x - 9}" cy="{y - 4}" r="4" fill="{INK}"/><circle cx="{x + 9}" cy="{y - 4}" r="4" fill="{INK}"/>')
            items.append(f'<path d="M {x - 9} {y + 8} Q {x} {y + 16} {x + 9} {y + 8}" fill="none" stroke="{INK}" stroke-width="3" stroke-linecap="round"/>')
    return "\n  ".join(items)


def ring_background():
    stripes = "".join(f'<path d="M {x} 0 L {x + 120} 0 L {x + 60 + (x - 960) * 0.15} 560 L {x - 60 + (x - 960) * 0.15} 560 Z" fill="{lighter(CORAL, 0.55)}"/>'
                      for x in range(-120, 2040, 240))
    body = f'''  <defs>
    <linearGradient id="tent" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#FFF1E0"/><stop offset="1" stop-color="#FFE3CF"/>
    </linearGradient>
    <radialGradient id="light" cx="0.5" cy="0.5" r="0.5">
      <stop offset="0" stop-color="#FFF8EC" stop-opacity="0.85"/><stop offset="1" stop-color="#FFF8EC" stop-opacity="0"/>
    </radialGradient>
  </defs>
  <rect width="1920" height="1080" fill="url(#tent)"/>
  {stripes}
  <rect y="330" width="1920" height="250" fill="#8E77B5" opacity="0.9"/>
  <rect y="322" width="1920" height="16" fill="{GOLD}"/>
  {audience_rows(380)}
  <rect y="560" width="1920" height="520" fill="#F3D7B0"/>
  <rect y="552" width="1920" height="20" fill="{darker(GOLD, 0.9)}"/>
  <ellipse cx="960" cy="880" rx="900" ry="220" fill="{VELVET}" stroke="{darker(VELVET)}" stroke-width="10"/>
  <ellipse cx="960" cy="880" rx="860" ry="196" fill="#F7E3C0"/>
  <ellipse cx="960" cy="880" rx="700" ry="150" fill="#FBEBD0"/>
  <ellipse cx="960" cy="880" rx="520" ry="110" fill="url(#light)"/>
  {"".join(f'<circle cx="{960 + math.cos(math.radians(a)) * 880:.0f}" cy="{880 + math.sin(math.radians(a)) * 208:.0f}" r="9" fill="{GOLD}"/>' for a in range(0, 360, 15))}
'''
    return background("circus_ring", "Inside the circus tent: coral and cream stripes, the audience in the stands, the sand ring with its velvet rim; the middle stays open for the performers.", body)


def photo_background():
    stars = "".join(f'<path d="{star_path(x, y, r, r * 0.45)}" fill="{BUTTER}" opacity="0.8"/>'
                    for x, y, r in ((300, 200, 26), (520, 120, 18), (1400, 160, 24), (1640, 250, 18), (900, 90, 16),
                                    (220, 420, 16), (1720, 460, 22), (1180, 260, 14)))
    body = f'''  <defs>
    <radialGradient id="spot" cx="0.5" cy="0.5" r="0.5">
      <stop offset="0" stop-color="#FFF8EC" stop-opacity="0.9"/><stop offset="1" stop-color="#FFF8EC" stop-opacity="0"/>
    </radialGradient>
  </defs>
  <rect width="1920" height="1080" fill="#C8B4EA"/>
  <path d="M 360 0 L 1560 0 L 1500 820 L 420 820 Z" fill="#D9CBF0"/>
  {stars}
  <rect y="800" width="1920" height="280" fill="#E9C9A0"/>
  <rect y="792" width="1920" height="18" fill="{darker(GOLD, 0.9)}"/>
  <ellipse cx="960" cy="920" rx="520" ry="110" fill="url(#spot)"/>
  <!-- two low shelves for the costume pieces, at the sides -->
  <rect x="70" y="520" width="360" height="26" rx="10" fill="{WOOD}" stroke="{darker(WOOD)}" stroke-width="6"/>
  <rect x="70" y="820" width="360" height="26" rx="10" fill="{WOOD}" stroke="{darker(WOOD)}" stroke-width="6"/>
  <rect x="1490" y="520" width="360" height="26" rx="10" fill="{WOOD}" stroke="{darker(WOOD)}" stroke-width="6"/>
  <rect x="1490" y="820" width="360" height="26" rx="10" fill="{WOOD}" stroke="{darker(WOOD)}" stroke-width="6"/>
'''
    return background("circus_photo", "The photo corner of the circus: a lilac backdrop with stars, a spotlight on the floor and shelves for the costume pieces at both sides.", body)


def main():
    for f in PIECES:
        p = f()
        write(PROPS, p.name, p, f"Costume piece {p.name}.", {"pivot": p.pivot_of(0, 0), "ppu": 100})
    box = costume_box()
    write(PROPS, "costume_box", box, "The costume box Grandpa carries.", {"pivot": box.pivot_of(0, 0), "ppu": 100})
    c = cloud()
    write(PROPS, "cloud", c, "The thought cloud; pivot at its foot.", {"pivot": c.pivot_of(0, 0), "ppu": 15})
    cam = photo_camera()
    write(PROPS, "photo_camera", cam, "The photo camera on its tripod; pivot between its feet.", {"pivot": cam.pivot_of(0, 0), "ppu": 100})
    rope = rope_closed()
    write(PROPS, "rope_closed", rope, "A closed rope with a padlock sign; pivot on the floor.", {"pivot": rope.pivot_of(0, 0), "ppu": 100})
    spot = hub_drum()
    write(PROPS, "spot", spot, "A spotlight patch on the floor.", None)
    write(PROPS, "photo_frame", photo_frame(), "", None)
    write(PROPS, "curtains", curtains(), "", None)
    write(BACKS, "circus_ring", ring_background(), "", None)
    write(BACKS, "circus_photo", photo_background(), "", None)
    for f in TRICK_PROPS:
        t = f()
        write(PROPS, t.name, t, f"Trick game prop {t.name}.", {"pivot": t.pivot_of(0, 0), "ppu": 100})
    for name, colour in FANS:
        t = fan(name, colour)
        write(PROPS, name, t, "A child in the audience; pivot at the bottom centre.", {"pivot": t.pivot_of(0, 0), "ppu": 100})
        hand = fan_hand(name + "_hand", lighter(colour, 0.25))
        write(PROPS, hand.name, hand, "A clapping hand of the audience; pivot at the wrist.", {"pivot": hand.pivot_of(0, 0), "ppu": 100})
    print("drew the circus")


if __name__ == "__main__":
    main()
