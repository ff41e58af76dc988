#!/usr/bin/env python3
"""Scene mock-up: a background with sprites and characters placed at world positions, rendered
into one PNG, to try a layout before the scene is built in code.

    tools/art/compose_scene.py -o /tmp/bedroom.png Backgrounds/bedroom_parents \\
        Props/bed_parents@1,-3.1 Characters/Mama@-0.5,-1.4 Props/blanket_parents@1,-1.5 \\
        Characters/Tessa@5.7,-3.3 Characters/Ririre@3.77,-3.4:flip

Each item is <sprite path>@x,y in world units (the camera centre is 0,0; the screen is
19.2 x 10.8), drawn in the order given; the sprite's sidecar pivot is put on the point (the
centre when it has none). Characters/<Name> places that character's rig by its origin (the
ground between its feet). A trailing ":flip" mirrors the item. Sources are rasterised on the fly.
"""
import argparse
import base64
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compose_rig  # noqa: E402
import pngread  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
PPU = 100
W, H = 1920, 1080


def image(x, y, w, h, data, transform=""):
    t = f' transform="{transform}"' if transform else ""
    return (f'<image x="{x:.2f}" y="{y:.2f}" width="{w}" height="{h}"{t} '
            f'href="data:image/png;base64,{data}"/>')


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("background")
    ap.add_argument("items", nargs="*")
    ap.add_argument("-o", "--output", required=True)
    ap.add_argument("--source", default=os.path.join(ROOT, "assets", "art"))
    ap.add_argument("--rsvg", default="rsvg-convert")
    args = ap.parse_args()
    args.sprites = None
    out = []
    with tempfile.TemporaryDirectory() as tmp:
        w, h, data = compose_rig.load_png(args.background, args, tmp)
        out.append(image(0, 0, w, h, data))
        for item in args.items:
            mirror = item.endswith(":flip")
            path, _, pos = item[:-5 if mirror else None].partition("@")
            try:
                wx, wy = (float(v) for v in pos.split(","))
            except ValueError:
                sys.exit(f"{item}: give the position as @x,y")
            cx, cy = W / 2 + wx * PPU, H / 2 - wy * PPU
            flip = f"translate({cx:.2f} 0) scale(-1 1) translate({-cx:.2f} 0)" if mirror else ""
            rig_path = os.path.join(args.source, path, "rig.json")
            if path.startswith("Characters/") and os.path.exists(rig_path):
                with open(rig_path, encoding="utf-8") as f:
                    rig = json.load(f)
                parts, placed, visible = compose_rig.place(rig, [], {})
                group = []
                for n, p in sorted(parts.items(), key=lambda kv: kv[1]["order"]):
                    if not visible[n]:
                        continue
                    pw, ph, pdata = compose_rig.load_png(p["sprite"], args, tmp)
                    x, y, a = placed[n]
                    X, Y = cx + x * PPU, cy - y * PPU
                    dx, dy = -p["pivot"][0] * pw, -(1 - p["pivot"][1]) * ph
                    group.append(f'<g transform="translate({X:.2f} {Y:.2f}) rotate({-a:.2f})">'
                                 + image(dx, dy, pw, ph, pdata) + "</g>")
                out.append(f'<g transform="{flip}">' + "".join(group) + "</g>" if flip else "".join(group))
                continue
            sw, sh, sdata = compose_rig.load_png(path, args, tmp)
            pivot = [0.5, 0.5]
            meta = os.path.join(args.source, path + ".json")
            if os.path.exists(meta):
                with open(meta, encoding="utf-8") as f:
                    pivot = json.load(f).get("pivot", pivot)
            out.append(image(cx - pivot[0] * sw, cy - (1 - pivot[1]) * sh, sw, sh, sdata, flip))
    svg = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}">'
           + "".join(out) + "</svg>")
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False) as f:
        f.write(svg)
        tmp_svg = f.name
    try:
        subprocess.run([args.rsvg, "--format=png", "--output=" + args.output, tmp_svg], check=True)
    finally:
        os.unlink(tmp_svg)
    print(f"wrote {args.output}")


if __name__ == "__main__":
    main()
