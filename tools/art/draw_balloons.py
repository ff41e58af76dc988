#!/usr/bin/env python3
"""Draws the balloon scene: the party room before it is decorated, the balloons, the free spots on
the wall, the light cords and the garlands of lights.

Writes assets/art/Backgrounds/balloon_room.svg and assets/art/Props/Balloons/*.svg with sidecars.
The background is 24 x 14 world units around the world point (0, -0.25), so that it fills the
zoomed-out camera (size 6) and the zoomed-in one; the unlit garlands are part of it, and each lit
garland sprite lies exactly over its unlit span when placed at that span's world point (GARLANDS).
Run it again after changing the design:

    tools/art/draw_balloons.py
"""
import json
import math
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
BG = os.path.join(ROOT, "assets", "art", "Backgrounds")
PROPS = os.path.join(ROOT, "assets", "art", "Props", "Balloons")

W, H = 2400, 1400         # the background, pixels (100 per world unit)
CX, CY = 0.0, -0.25       # the world point at the background's centre

# The three garland spans: world x from, x to; the wire hangs from WIRE_Y and sags by SAG.
GARLANDS = [(-10.4, -3.6), (-3.4, 3.4), (3.6, 10.4)]
WIRE_Y = 4.75
SAG = 0.32
BULBS = 8
BULB_COLOURS = ["#F2607A", "#FFD36E", "#5CC6C2", "#C8B4EA", "#8ED8B0", "#F7A25E"]

# Pale grey so that a tint gives the balloon its colour (outline ~70 % of the fill).
TINT_FILL, TINT_LINE = "#E4E4E4", "#A3A3A3"
LOOSE = {"red": "#F2607A", "yellow": "#FFD36E", "teal": "#5CC6C2", "lilac": "#C8B4EA",
         "mint": "#8ED8B0", "orange": "#F7A25E"}


def fmt(v):
    s = f"{v:.1f}".rstrip("0").rstrip(".")
    return "0" if s == "-0" else s


def darker(hex_colour, f=0.72):
    h = hex_colour.lstrip("#")
    r, g, b = (int(h[i:i + 2], 16) for i in (0, 2, 4))
    return "#{:02X}{:02X}{:02X}".format(int(r * f), int(g * f), int(b * f))


def lighter(hex_colour, f=0.5):
    h = hex_colour.lstrip("#")
    r, g, b = (int(h[i:i + 2], 16) for i in (0, 2, 4))
    return "#{:02X}{:02X}{:02X}".format(int(r + (255 - r) * f), int(g + (255 - g) * f), int(b + (255 - b) * f))


def px(x):
    return (x - CX) * 100 + W / 2


def py(y):
    return H / 2 - (y - CY) * 100


def write(folder, name, svg, pivot=None):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name + ".svg"), "w") as f:
        f.write(svg)
    side = os.path.join(folder, name + ".json")
    if pivot is not None:
        with open(side, "w") as f:
            f.write(json.dumps({"pivot": [round(pivot[0], 4), round(pivot[1], 4)], "ppu": 100}) + "\n")
    elif os.path.exists(side):
        os.remove(side)


def svg_doc(w, h, body, comment, defs=""):
    d = f"  <defs>\n{defs}  </defs>\n" if defs else ""
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n<!-- {comment} -->\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n'
            f'{d}{body}</svg>\n')


# ------------------------------------------------------------------------------ garland geometry
def wire_points(span, n=24):
    """Points of a span's wire in world units."""
    x0, x1 = span
    pts = []
    for i in range(n + 1):
        t = i / n
        x = x0 + (x1 - x0) * t
        y = WIRE_Y - SAG * (1 - (2 * t - 1) ** 2)
        pts.append((x, y))
    return pts


def bulbs(span):
    """(x, y, colour) of each bulb, hanging just under the wire."""
    x0, x1 = span
    out = []
    for k in range(BULBS):
        t = (k + 0.5) / BULBS
        x = x0 + (x1 - x0) * t
        y = WIRE_Y - SAG * (1 - (2 * t - 1) ** 2) - 0.2
        out.append((x, y, BULB_COLOURS[(k + int(x0 * 7)) % len(BULB_COLOURS)]))
    return out


def garland_svg(span, lit, ox, oy):
    """The wire and bulbs of one span, drawn with (ox, oy) as the pixel of world (0, 0)... shifted:
    a world point (x, y) lands at (ox + x * 100, oy - y * 100)."""
    def X(x):
        return ox + x * 100

    def Y(y):
        return oy - y * 100

    pts = wire_points(span)
    d = "M " + " L ".join(f"{fmt(X(x))} {fmt(Y(y))}" for x, y in pts)
    out = [f'  <path d="{d}" fill="none" stroke="#7C6A5C" stroke-width="5" stroke-linecap="round" stroke-linejoin="round"/>']
    for x, y, col in bulbs(span):
        bx, by = X(x), Y(y)
        out.append(f'  <rect x="{fmt(bx - 9)}" y="{fmt(by - 22)}" width="18" height="16" rx="4" fill="#8C8C8C" stroke="#666666" stroke-width="3"/>')
        if lit:
            out.append(f'  <circle cx="{fmt(bx)}" cy="{fmt(by + 16)}" r="44" fill="url(#glow_{col[1:]})"/>')
            out.append(f'  <ellipse cx="{fmt(bx)}" cy="{fmt(by + 16)}" rx="17" ry="22" fill="{col}" stroke="{darker(col)}" stroke-width="4"/>')
            out.append(f'  <ellipse cx="{fmt(bx - 5)}" cy="{fmt(by + 9)}" rx="5" ry="9" fill="#FFFFFF" opacity="0.7"/>')
        else:
            out.append(f'  <ellipse cx="{fmt(bx)}" cy="{fmt(by + 16)}" rx="17" ry="22" fill="{lighter(col, 0.72)}" stroke="#B7B0A8" stroke-width="4"/>')
            out.append(f'  <ellipse cx="{fmt(bx - 5)}" cy="{fmt(by + 9)}" rx="5" ry="9" fill="#FFFFFF" opacity="0.45"/>')
    return "\n".join(out) + "\n"


def glow_defs():
    out = []
    for col in BULB_COLOURS:
        out.append(f'    <radialGradient id="glow_{col[1:]}"><stop offset="0" stop-color="#FFF1B8" stop-opacity="0.95"/>'
                   f'<stop offset="0.45" stop-color="{lighter(col, 0.4)}" stop-opacity="0.55"/>'
                   f'<stop offset="1" stop-color="{col}" stop-opacity="0"/></radialGradient>\n')
    return "".join(out)


# ------------------------------------------------------------------------------------- background
def background():
    floor_y = py(-2.45)
    b = []
    b.append(f'  <rect width="{W}" height="{H}" fill="url(#wall)"/>')
    # wainscot, skirting board and floor
    b.append(f'  <rect y="{fmt(floor_y - 190)}" width="{W}" height="190" fill="#F3D9C0" opacity="0.9"/>')
    b.append(f'  <rect y="{fmt(floor_y - 200)}" width="{W}" height="14" fill="#FFF8EC"/>')
    b.append(f'  <rect y="{fmt(floor_y)}" width="{W}" height="{fmt(H - floor_y)}" fill="url(#floor)"/>')
    b.append(f'  <rect y="{fmt(floor_y - 18)}" width="{W}" height="26" rx="6" fill="#FFF8EC" stroke="#D9BFA5" stroke-width="4"/>')
    # a rug in the middle of the floor
    b.append(f'  <ellipse cx="{fmt(px(0.4))}" cy="{fmt(py(-4.9))}" rx="760" ry="120" fill="#F7B2C6" stroke="#C9788F" stroke-width="7"/>')
    b.append(f'  <ellipse cx="{fmt(px(0.4))}" cy="{fmt(py(-4.9))}" rx="640" ry="86" fill="none" stroke="#FFF8EC" stroke-width="8" stroke-dasharray="26 22" stroke-linecap="round"/>')
    # cornice with scallops
    b.append(f'  <rect width="{W}" height="150" fill="#5CC6C2"/>')
    scallops = "".join(f'<circle cx="{x}" cy="150" r="28"/>' for x in range(30, W + 60, 86))
    b.append(f'  <g fill="#FFF8EC">{scallops}</g>')
    b.append(f'  <rect y="146" width="{W}" height="8" fill="#3E9995" opacity="0.35"/>')
    # a window at the right, low on the wall
    wx, wy = px(4.6), py(-0.15)
    b.append(f'  <g transform="translate({fmt(wx)} {fmt(wy)})">\n'
             '    <rect x="-160" y="-125" width="320" height="250" rx="30" fill="#FFFFFF" stroke="#7FA8C4" stroke-width="8"/>\n'
             '    <rect x="-140" y="-105" width="280" height="210" rx="20" fill="url(#sky)"/>\n'
             '    <circle cx="66" cy="-38" r="34" fill="#FFD36E"/>\n'
             '    <path d="M -140 56 Q -56 18 20 56 Q 86 28 140 48 L 140 105 L -140 105 Z" fill="#BDE3A0"/>\n'
             '    <ellipse cx="-58" cy="-48" rx="46" ry="16" fill="#FFFFFF"/>\n'
             '    <rect x="-6" y="-105" width="12" height="210" fill="#FFFFFF"/>\n'
             '    <rect x="-140" y="-6" width="280" height="12" fill="#FFFFFF"/>\n'
             '    <path d="M -178 -140 Q -120 -60 -150 140 L -196 140 L -196 -140 Z" fill="#F7B2C6" stroke="#C9788F" stroke-width="6" stroke-linejoin="round"/>\n'
             '    <path d="M 178 -140 Q 120 -60 150 140 L 196 140 L 196 -140 Z" fill="#F7B2C6" stroke="#C9788F" stroke-width="6" stroke-linejoin="round"/>\n'
             '    <rect x="-206" y="-152" width="412" height="18" rx="9" fill="#D9A878" stroke="#A9774E" stroke-width="5"/>\n'
             '  </g>')
    # presents in the left corner
    def present(x, y, w, h, col, ribbon):
        cx = x + w / 2
        return (f'  <rect x="{fmt(x)}" y="{fmt(y)}" width="{fmt(w)}" height="{fmt(h)}" rx="10" fill="{col}" stroke="{darker(col)}" stroke-width="6"/>\n'
                f'  <rect x="{fmt(cx - 10)}" y="{fmt(y)}" width="20" height="{fmt(h)}" fill="{ribbon}"/>\n'
                f'  <rect x="{fmt(x)}" y="{fmt(y + h / 2 - 10)}" width="{fmt(w)}" height="20" fill="{ribbon}"/>\n'
                f'  <path d="M {fmt(cx)} {fmt(y)} Q {fmt(cx - 40)} {fmt(y - 40)} {fmt(cx - 10)} {fmt(y - 8)} M {fmt(cx)} {fmt(y)} '
                f'Q {fmt(cx + 40)} {fmt(y - 40)} {fmt(cx + 10)} {fmt(y - 8)}" fill="none" stroke="{ribbon}" stroke-width="8" stroke-linecap="round"/>')
    base = floor_y + 30
    b.append(present(30, base - 170, 190, 170, "#5CC6C2", "#FFD36E"))
    b.append(present(230, base - 120, 140, 120, "#F2607A", "#FFF8EC"))
    b.append(present(70, base - 280, 120, 110, "#C8B4EA", "#F2607A"))
    # a small table at the right with cups and a jug
    tx = px(10.1)
    ty = floor_y + 20
    b.append(f'  <g transform="translate({fmt(tx)} {fmt(ty)})">\n'
             '    <rect x="-140" y="-170" width="280" height="26" rx="10" fill="#D9A878" stroke="#A9774E" stroke-width="6"/>\n'
             '    <rect x="-120" y="-146" width="20" height="146" rx="6" fill="#D9A878" stroke="#A9774E" stroke-width="6"/>\n'
             '    <rect x="100" y="-146" width="20" height="146" rx="6" fill="#D9A878" stroke="#A9774E" stroke-width="6"/>\n'
             '    <path d="M -100 -170 L -88 -246 L -36 -246 L -24 -170 Z" fill="#BFE3F7" stroke="#7FA8C4" stroke-width="6" stroke-linejoin="round"/>\n'
             '    <rect x="0" y="-214" width="40" height="44" rx="8" fill="#FFF8EC" stroke="#B9A88E" stroke-width="5"/>\n'
             '    <rect x="56" y="-214" width="40" height="44" rx="8" fill="#FFF1B8" stroke="#C9B46E" stroke-width="5"/>\n'
             '  </g>')
    # the unlit garlands
    for span in GARLANDS:
        b.append(garland_svg(span, False, px(0), py(0)).rstrip("\n"))
    defs = ('    <pattern id="wall" width="140" height="140" patternUnits="userSpaceOnUse">\n'
            '      <rect width="140" height="140" fill="#FCE3CF"/>\n'
            '      <circle cx="35" cy="35" r="8" fill="#FFF8EC"/>\n'
            '      <circle cx="105" cy="105" r="8" fill="#FFF8EC"/>\n'
            '    </pattern>\n'
            '    <pattern id="floor" width="240" height="60" patternUnits="userSpaceOnUse">\n'
            '      <rect width="240" height="60" fill="#E9B98F"/>\n'
            '      <rect y="56" width="240" height="4" fill="#D3A077"/>\n'
            '      <rect x="150" width="4" height="60" fill="#D3A077"/>\n'
            '    </pattern>\n'
            '    <linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">\n'
            '      <stop offset="0" stop-color="#8EC5EA"/><stop offset="1" stop-color="#FFE3C4"/>\n'
            '    </linearGradient>\n')
    write(BG, "balloon_room",
          svg_doc(W, H, "\n".join(b) + "\n",
                  "The party room before it is decorated: peach walls with cream dots, three strings of "
                  "unlit lights under the cornice, a window, presents and a small table; the wall between "
                  "the lights and the characters stays free for the balloons. Drawn by tools/art/draw_balloons.py",
                  defs))


# ------------------------------------------------------------------------------------------ props
def balloon_shape(cx, cy, rx, ry, fill, line, shine=True):
    out = [f'  <path d="M {fmt(cx)} {fmt(cy + ry - 4)} L {fmt(cx - 11)} {fmt(cy + ry + 14)} L {fmt(cx + 11)} {fmt(cy + ry + 14)} Z" '
           f'fill="{fill}" stroke="{line}" stroke-width="4" stroke-linejoin="round"/>',
           f'  <ellipse cx="{fmt(cx)}" cy="{fmt(cy)}" rx="{rx}" ry="{ry}" fill="{fill}" stroke="{line}" stroke-width="6"/>']
    if shine:
        out.append(f'  <ellipse cx="{fmt(cx - rx * 0.38)}" cy="{fmt(cy - ry * 0.4)}" rx="{fmt(rx * 0.2)}" ry="{fmt(ry * 0.3)}" '
                   f'fill="#FFFFFF" transform="rotate(20 {fmt(cx - rx * 0.38)} {fmt(cy - ry * 0.4)})"/>')
    return "\n".join(out) + "\n"


def props():
    # The balloon that is tinted per balloon (in Tessa's hand, dragged, on the wall): pivot at its middle.
    w, h = 124, 164
    write(PROPS, "balloon", svg_doc(w, h, balloon_shape(62, 70, 54, 64, TINT_FILL, TINT_LINE),
                                    "A balloon drawn pale grey, tinted by the scene. Drawn by tools/art/draw_balloons.py"),
          (0.5, (h - 70) / h))
    # Its string, hanging from the knot (pivot at the top).
    w, h = 40, 150
    d = "M 20 4 Q 34 38 18 70 Q 4 104 22 146"
    write(PROPS, "balloon_string", svg_doc(w, h, f'  <path d="{d}" fill="none" stroke="#8C7B6E" stroke-width="4" stroke-linecap="round"/>\n',
                                           "A balloon's string. Drawn by tools/art/draw_balloons.py"), (0.5, (h - 4) / h))
    # The loose balloons, coloured, with a short string (pivot at the middle of the balloon).
    for name, col in LOOSE.items():
        w, h = 124, 210
        body = balloon_shape(62, 70, 54, 64, col, darker(col))
        body += '  <path d="M 62 150 Q 74 172 58 190 Q 50 198 60 206" fill="none" stroke="#8C7B6E" stroke-width="4" stroke-linecap="round"/>\n'
        write(PROPS, "balloon_" + name, svg_doc(w, h, body, f"A loose {name} balloon. Drawn by tools/art/draw_balloons.py"),
              (0.5, (h - 70) / h))
    # A free spot on the wall: a dashed balloon outline under a little pin.
    w, h = 150, 190
    body = ('  <ellipse cx="75" cy="104" rx="60" ry="72" fill="#FFF8EC" fill-opacity="0.55" stroke="#D9A878" stroke-width="6" '
            'stroke-dasharray="18 14" stroke-linecap="round"/>\n'
            '  <path d="M 75 48 L 75 22" stroke="#A9774E" stroke-width="5" stroke-linecap="round"/>\n'
            '  <circle cx="75" cy="18" r="13" fill="#F2607A" stroke="#C24A60" stroke-width="4"/>\n'
            '  <circle cx="71" cy="14" r="4" fill="#FFFFFF" opacity="0.6"/>\n'
            '  <path d="M 60 104 L 90 104 M 75 89 L 75 119" stroke="#D9A878" stroke-width="7" stroke-linecap="round"/>\n')
    write(PROPS, "spot", svg_doc(w, h, body, "A free spot for a balloon on the wall. Drawn by tools/art/draw_balloons.py"),
          (0.5, (h - 104) / h))
    # A light cord: a long cord from the garland with a big wooden pull bead and a tassel (pivot at its top).
    w, h = 120, 470
    body = ('  <path d="M 60 4 L 60 330" stroke="#8C7B6E" stroke-width="6" stroke-linecap="round"/>\n'
            '  <circle cx="60" cy="372" r="44" fill="#FFD36E" stroke="#C9A24E" stroke-width="7"/>\n'
            '  <ellipse cx="46" cy="356" rx="12" ry="16" fill="#FFFFFF" opacity="0.5"/>\n'
            '  <path d="M 44 412 Q 36 440 30 462 L 90 462 Q 84 440 76 412 Z" fill="#F2607A" stroke="#C24A60" stroke-width="5" stroke-linejoin="round"/>\n'
            '  <path d="M 48 430 L 44 458 M 60 430 L 60 460 M 72 430 L 76 458" stroke="#C24A60" stroke-width="3" stroke-linecap="round"/>\n')
    write(PROPS, "cord", svg_doc(w, h, body, "A light cord to pull. Drawn by tools/art/draw_balloons.py"), (0.5, (h - 4) / h))
    # The lit garlands: each span's wire and glowing bulbs; pivot at the span's world middle at WIRE_Y.
    for k, span in enumerate(GARLANDS, 1):
        x0, x1 = span
        mid = (x0 + x1) / 2
        w = int(round((x1 - x0) * 100 + 120))
        h = 150
        ox = w / 2 - mid * 100   # pixel of world x = 0
        oy = 30 + WIRE_Y * 100   # pixel of world y = 0 (the wire's ends at y 30)
        body = garland_svg(span, True, ox, oy)
        write(PROPS, f"garland_lit_{k}", svg_doc(w, h, body, f"Garland {k}, lit. Drawn by tools/art/draw_balloons.py", glow_defs()),
              (0.5, (h - 30) / h))
    # A scrap of rubber for the pop particles.
    body = '  <path d="M 6 20 Q 14 4 26 10 Q 38 16 30 28 Q 20 36 10 30 Z" fill="#FFFFFF" stroke="#D0D0D0" stroke-width="3" stroke-linejoin="round"/>\n'
    write(PROPS, "balloon_scrap", svg_doc(36, 36, body, "A scrap of a popped balloon, tinted by the particles. Drawn by tools/art/draw_balloons.py"))


if __name__ == "__main__":
    background()
    props()
    print("drew the balloon room and its props")
