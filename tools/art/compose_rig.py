#!/usr/bin/env python3
"""Test render of character rigs: assembles each rig's parts exactly as the game would (pivot at
the parent's pivot plus the local offset, drawn in sorting order) into one preview PNG.

    tools/art/compose_rig.py -o /tmp/tessa.png assets/art/Characters/Tessa/rig.json
    tools/art/compose_rig.py -o /tmp/family.png assets/art/Characters/*/rig.json
    tools/art/compose_rig.py -o /tmp/t.png --show eyes_closed,mouth_open \\
        --rotate arm_right=-40 --rotate head=8 assets/art/Characters/Tessa/rig.json

--show makes hidden parts visible and hides their swap partners (eyes, mouth). --rotate turns
a part (and everything parented to it) about its pivot, in degrees counter-clockwise, to check
that the pivots sit where the joints are. Parts are rasterised from their SVG sources, so the
preview needs no build. With --sprites the built PNGs are used instead.
"""
import argparse
import base64
import json
import math
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngread  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def load_png(sprite, args, tmp):
    if args.sprites:
        path = os.path.join(args.sprites, sprite + ".png")
    else:
        src = os.path.join(args.source, sprite + ".svg")
        path = os.path.join(tmp, sprite.replace("/", "__") + ".png")
        subprocess.run([args.rsvg, "--format=png", "--output=" + path, src], check=True)
    w, h = pngread.size(path)
    with open(path, "rb") as f:
        return w, h, base64.b64encode(f.read()).decode()


def place(rig, show, rotations):
    """World transform of every part: (x, y) of its pivot in world units and its angle."""
    parts = {p["name"]: p for p in rig["parts"]}
    swaps = rig.get("swaps", {})
    visible = {n: p.get("visible", True) for n, p in parts.items()}
    for n in show:
        if n not in parts:
            sys.exit(f"{rig['name']}: no part {n}")
        for group in swaps.values():
            if n in group:
                for other in group:
                    visible[other] = False
        visible[n] = True
    placed = {}

    def world(n):
        if n in placed:
            return placed[n]
        p = parts[n]
        ox, oy = p["offset"]
        if p["parent"] is None:
            x, y, a = ox, oy, 0.0
        else:
            px, py, pa = world(p["parent"])
            r = math.radians(pa)
            x = px + ox * math.cos(r) - oy * math.sin(r)
            y = py + ox * math.sin(r) + oy * math.cos(r)
            a = pa
        a += rotations.get(n, 0.0)
        placed[n] = (x, y, a)
        return placed[n]

    for n in parts:
        world(n)
    return parts, placed, visible


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("rigs", nargs="+")
    ap.add_argument("-o", "--output", required=True)
    ap.add_argument("--source", default=os.path.join(ROOT, "assets", "art"))
    ap.add_argument("--sprites", help="use built PNGs from this Sprites folder")
    ap.add_argument("--rsvg", default="rsvg-convert")
    ap.add_argument("--show", default="", help="comma-separated parts to show")
    ap.add_argument("--rotate", action="append", default=[], help="part=degrees")
    ap.add_argument("--gap", type=float, default=0.4, help="space between characters, world units")
    ap.add_argument("--pivots", action="store_true", help="mark every pivot with a dot")
    ap.add_argument("--transparent", action="store_true", help="no backdrop and no grid")
    args = ap.parse_args()
    show = [s for s in args.show.split(",") if s]
    rotations = {}
    for r in args.rotate:
        n, _, deg = r.partition("=")
        rotations[n] = float(deg)

    ppu = 100
    items, marks = [], []
    cursor = 0.0
    with tempfile.TemporaryDirectory() as tmp:
        for rig_path in args.rigs:
            with open(rig_path, encoding="utf-8") as f:
                rig = json.load(f)
            parts, placed, visible = place(rig, [s for s in show if s in {p["name"] for p in rig["parts"]}],
                                           rotations)
            drawn = []
            xmin, xmax = math.inf, -math.inf
            for n, p in parts.items():
                if not visible[n]:
                    continue
                w, h, data = load_png(p["sprite"], args, tmp)
                x, y, a = placed[n]
                # the sprite's corner relative to its pivot, in pixels (y down in the preview)
                dx, dy = -p["pivot"][0] * w, -(1 - p["pivot"][1]) * h
                xmin = min(xmin, x * ppu - w)
                xmax = max(xmax, x * ppu + w)
                drawn.append((p["order"], n, x, y, a, dx, dy, w, h, data))
            shift = cursor - xmin
            for order, n, x, y, a, dx, dy, w, h, data in sorted(drawn, key=lambda d: d[0]):
                X, Y = x * ppu + shift, -y * ppu
                items.append(f'<g transform="translate({X:.2f} {Y:.2f}) rotate({-a:.2f})">'
                             f'<image x="{dx:.2f}" y="{dy:.2f}" width="{w}" height="{h}" '
                             f'href="data:image/png;base64,{data}"/></g>')
                if args.pivots:
                    marks.append(f'<circle cx="{X:.2f}" cy="{Y:.2f}" r="4" fill="#E0245E"/>')
            cursor = shift + xmax + args.gap * ppu
    width = int(cursor)
    top = -900
    height = 960
    backdrop = "" if args.transparent else (
           f'<rect x="0" y="{top}" width="{width}" height="{height}" fill="#FCEBDD"/>'
           f'<rect x="0" y="0" width="{width}" height="60" fill="#E8CDB5"/>'
           + "".join(f'<line x1="0" y1="{-k * 100}" x2="{width}" y2="{-k * 100}" stroke="#E8CDB5" stroke-width="1"/>'
                     for k in range(1, 9)))
    svg = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'viewBox="0 {top} {width} {height}">' + backdrop
           + "".join(items) + "".join(marks) + "</svg>")
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False) as f:
        f.write(svg)
        tmp_svg = f.name
    try:
        subprocess.run([args.rsvg, "--format=png", "--output=" + args.output, tmp_svg], check=True)
    finally:
        os.unlink(tmp_svg)
    print(f"wrote {args.output} ({width} x {height}; grid lines every world unit)")


if __name__ == "__main__":
    main()
