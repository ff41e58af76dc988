#!/usr/bin/env python3
"""Draws the torn party flag of the flag puzzle: the whole flag, its six pieces and their slots.

Writes assets/art/Props/flag_full.svg, flag_piece_<k>.svg and flag_slot_<k>.svg (k = 1..6,
left to right, top row first) with sidecars. Every piece and slot has its pivot at the middle of
its cell of the flag, so a piece placed at its slot's position fits it exactly, and the pieces
laid at the cell centres make the whole flag. Run it again after changing the design:

    tools/art/draw_flag.py
"""
import json
import math
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUT = os.path.join(ROOT, "assets", "art", "Props")

W, H = 840, 540          # the whole flag, pixels (100 per world unit)
COLS, ROWS = 3, 2
CW, CH = W // COLS, H // ROWS
EDGE = "#B08E6A"         # the cloth's outline
MARGIN = 8


def fmt(v):
    s = f"{v:.1f}".rstrip("0").rstrip(".")
    return "0" if s == "-0" else s


def torn(a, b, seed, vertical):
    """Points of a torn line from a to b (x or y fixed), zigzagging to either side."""
    pts = []
    n = 9
    for i in range(n + 1):
        t = i / n
        j = 0 if i in (0, n) else (14 if (i + seed) % 2 else -12) * (0.6 + 0.4 * math.sin(seed * 1.7 + i * 2.3) ** 2)
        if vertical:
            pts.append((a[0] + j, a[1] + (b[1] - a[1]) * t))
        else:
            pts.append((a[0] + (b[0] - a[0]) * t, a[1] + j))
    return pts


# The cut lines: two vertical tears and one horizontal, each split at the crossings.
V = {c: torn((c * CW, 0), (c * CW, H), c * 3 + 1, True) for c in range(1, COLS)}
HZ = torn((0, CH), (W, CH), 7, False)


def vertical_part(c, top):
    pts = V[c]
    mid = len(pts) // 2
    # the horizontal tear meets the vertical one at its crossing point
    cross = hz_at(c * CW)
    seg = pts[:mid] + [cross] if top else [cross] + pts[mid + 1:]
    return seg


def hz_at(x):
    best = min(HZ, key=lambda p: abs(p[0] - x))
    return (x + (V[x // CW][len(V[x // CW]) // 2][0] - x), best[1])


def hz_part(x0, x1):
    inner = [p for p in HZ if x0 < p[0] < x1]
    start = hz_at(x0) if x0 > 0 else (0, HZ[0][1])
    end = hz_at(x1) if x1 < W else (W, HZ[-1][1])
    return [start] + inner + [end]


def cell_polygon(col, row):
    x0, x1 = col * CW, (col + 1) * CW
    top = row == 0
    # walk clockwise: top edge, right edge, bottom edge, left edge
    pts = []
    if top:
        pts += [(x0, 0), (x1, 0)] if col == 0 else [(V[col][0][0], 0), (x1, 0)]
        if col < COLS - 1:
            pts[-1] = (V[col + 1][0][0], 0)
            pts += vertical_part(col + 1, True)[1:]
        else:
            pts += [(W, CH)]
            pts[-1] = (W, HZ[-1][1])
        pts += list(reversed(hz_part(x0, x1)))[1:]
        if col > 0:
            pts += list(reversed(vertical_part(col, True)))[1:]
        else:
            pts += [(0, 0)]
    else:
        pts += hz_part(x0, x1)
        if col < COLS - 1:
            pts += vertical_part(col + 1, False)[1:]
        else:
            pts += [(W, H)]
        pts += [(x0 if col == 0 else V[col][-1][0], H)]
        if col > 0:
            pts += list(reversed(vertical_part(col, False)))[1:]
    # drop repeats
    clean = []
    for p in pts:
        if not clean or (abs(clean[-1][0] - p[0]) > 0.01 or abs(clean[-1][1] - p[1]) > 0.01):
            clean.append(p)
    return clean


def star(cx, cy, r1, r2, n=5, rot=-90):
    pts = []
    for i in range(n * 2):
        r = r1 if i % 2 == 0 else r2
        a = math.radians(rot + i * 180 / n)
        pts.append((cx + math.cos(a) * r, cy + math.sin(a) * r))
    return "M " + " L ".join(f"{fmt(x)} {fmt(y)}" for x, y in pts) + " Z"


def design():
    g = []
    g.append(f'<rect x="0" y="0" width="{W}" height="{H}" rx="26" fill="#FFF8EC"/>')
    # the coral band on top with cream hearts, the teal band below with waves
    g.append(f'<path d="M 0 26 Q 0 0 26 0 L {W - 26} 0 Q {W} 0 {W} 26 L {W} 118 Q {W * 0.75} 150 {W / 2} 118 Q {W * 0.25} 86 0 118 Z" fill="#F2607A"/>')
    for k in range(7):
        x, y = 60 + k * 120, 54
        g.append(f'<path d="M {x} {y + 18} C {x - 26} {y} {x - 14} {y - 22} {x} {y - 8} C {x + 14} {y - 22} {x + 26} {y} {x} {y + 18} Z" fill="#FFF8EC" opacity="0.9"/>')
    g.append(f'<path d="M 0 430 Q {W * 0.25} 400 {W / 2} 430 Q {W * 0.75} 460 {W} 430 L {W} {H - 26} Q {W} {H} {W - 26} {H} L 26 {H} Q 0 {H} 0 {H - 26} Z" fill="#5CC6C2"/>')
    for k in range(8):
        x = 50 + k * 106
        g.append(f'<circle cx="{x}" cy="{488 + (k % 2) * 14}" r="13" fill="#FFF8EC" opacity="0.85"/>')
    # confetti on the cream middle
    conf = [("#8ED8B0", 90, 170), ("#C8B4EA", 250, 390), ("#FFD36E", 600, 160), ("#BFE3F7", 760, 380),
            ("#F7B2C6", 330, 150), ("#8ED8B0", 520, 395), ("#C8B4EA", 800, 190), ("#FFD36E", 60, 380)]
    for col, x, y in conf:
        g.append(f'<circle cx="{x}" cy="{y}" r="14" fill="{col}"/>')
    # balloons left and right
    for cx, col in ((150, "#8ED8B0"), (690, "#C8B4EA")):
        dark = "#5FA585" if col == "#8ED8B0" else "#9683B8"
        g.append(f'<path d="M {cx} 352 Q {cx - 18} 372 {cx + 6} 396" fill="none" stroke="#8C7A6A" stroke-width="4" stroke-linecap="round"/>')
        g.append(f'<ellipse cx="{cx}" cy="282" rx="58" ry="70" fill="{col}" stroke="{dark}" stroke-width="6"/>')
        g.append(f'<path d="M {cx - 10} 350 L {cx + 10} 350 L {cx} 362 Z" fill="{col}" stroke="{dark}" stroke-width="4" stroke-linejoin="round"/>')
        g.append(f'<ellipse cx="{cx - 20}" cy="256" rx="14" ry="22" fill="#FFFFFF" opacity="0.45"/>')
    # the big sunflower star in the middle, over the crossing of the tears
    g.append(f'<path d="{star(W / 2, 272, 176, 78)}" fill="#FFD36E" stroke="#C9A24E" stroke-width="8" stroke-linejoin="round"/>')
    g.append(f'<circle cx="{W / 2 - 30}" cy="246" r="12" fill="#4A3B47"/><circle cx="{W / 2 + 30}" cy="246" r="12" fill="#4A3B47"/>')
    g.append(f'<path d="M {W / 2 - 34} 284 Q {W / 2} 318 {W / 2 + 34} 284" fill="none" stroke="#4A3B47" stroke-width="8" stroke-linecap="round"/>')
    g.append(f'<ellipse cx="{W / 2 - 58}" cy="286" rx="16" ry="10" fill="#FF9DB0" opacity="0.7"/><ellipse cx="{W / 2 + 58}" cy="286" rx="16" ry="10" fill="#FF9DB0" opacity="0.7"/>')
    return "\n    ".join(g)


def poly_d(pts):
    return "M " + " L ".join(f"{fmt(x)} {fmt(y)}" for x, y in pts) + " Z"


def bbox(pts):
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    return (math.floor(min(xs) - MARGIN), math.floor(min(ys) - MARGIN),
            math.ceil(max(xs) + MARGIN), math.ceil(max(ys) + MARGIN))


def write(name, text, pivot):
    with open(os.path.join(OUT, name + ".svg"), "w") as f:
        f.write(text)
    with open(os.path.join(OUT, name + ".json"), "w") as f:
        f.write(json.dumps({"pivot": pivot, "ppu": 100}) + "\n")


def svg(x0, y0, x1, y1, body, comment):
    w, h = x1 - x0, y1 - y0
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n<!-- {comment} Drawn by tools/art/draw_flag.py -->\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="{x0} {y0} {w} {h}">\n  {body}\n</svg>\n')


def pivot_of(box, x, y):
    x0, y0, x1, y1 = box
    return [round((x - x0) / (x1 - x0), 4), round(1 - (y - y0) / (y1 - y0), 4)]


def main():
    os.makedirs(OUT, exist_ok=True)
    outline = f'<rect x="0" y="0" width="{W}" height="{H}" rx="26" fill="none" stroke="{EDGE}" stroke-width="7"/>'
    box = (-MARGIN, -MARGIN, W + MARGIN, H + MARGIN)
    write("flag_full", svg(*box, f"<g>\n    {design()}\n  </g>\n  {outline}", "The whole party flag."),
          pivot_of(box, W / 2, H / 2))
    k = 0
    for row in range(ROWS):
        for col in range(COLS):
            k += 1
            pts = cell_polygon(col, row)
            d = poly_d(pts)
            b = bbox(pts)
            cx, cy = (col + 0.5) * CW, (row + 0.5) * CH
            body = (f'<defs><clipPath id="cut"><path d="{d}"/></clipPath></defs>\n'
                    f'  <g clip-path="url(#cut)">\n    {design()}\n  </g>\n'
                    f'  <g clip-path="url(#cut)">{outline}</g>\n'
                    f'  <path d="{d}" fill="none" stroke="{EDGE}" stroke-width="5" stroke-linejoin="round"/>')
            write(f"flag_piece_{k}", svg(*b, body, f"Piece {k} of the torn flag."), pivot_of(b, cx, cy))
            slot = (f'<path d="{d}" fill="#FFFFFF" fill-opacity="0.55" stroke="#B9A48C" stroke-width="6" '
                    f'stroke-dasharray="18 12" stroke-linejoin="round" stroke-linecap="round"/>')
            write(f"flag_slot_{k}", svg(*b, slot, f"The place of piece {k} on the board."), pivot_of(b, cx, cy))
    print("drew the flag")


if __name__ == "__main__":
    main()
