#!/usr/bin/env python3
"""Art check: every SVG source rasterises at its declared size and draws something, full-screen
backgrounds are opaque, sidecar metadata parses and is in range, every character rig is a sound
tree whose parts all exist as built sprites."""
import argparse
import concurrent.futures
import json
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngread  # noqa: E402

RIG_PARTS = ["body", "head", "eyes_open", "eyes_closed", "mouth_shut", "mouth_open",
             "arm_left", "arm_right", "leg_left", "leg_right"]
SIDECAR_KEYS = {"pivot", "ppu", "border"}
SVG_NS = "{http://www.w3.org/2000/svg}"


def px(value):
    value = value.strip()
    if value.endswith("px"):
        value = value[:-2]
    return float(value)


def is_pair_in_unit(v):
    return (isinstance(v, list) and len(v) == 2
            and all(isinstance(x, (int, float)) and not isinstance(x, bool) for x in v)
            and all(0.0 <= x <= 1.0 for x in v))


def check_svg(svg, rel, rsvg, scratch):
    errors = []
    try:
        root = ET.parse(svg).getroot()
    except ET.ParseError as e:
        return [f"{rel}: not well-formed XML: {e}"]
    if root.tag != SVG_NS + "svg":
        return [f"{rel}: root element is {root.tag}, not an SVG in the SVG namespace"]
    try:
        w, h = px(root.get("width", "")), px(root.get("height", ""))
    except ValueError:
        return [f"{rel}: width and height must be given in pixels"]
    if w <= 0 or h <= 0 or w != int(w) or h != int(h):
        return [f"{rel}: width and height must be positive whole pixels, got {w} x {h}"]
    out = os.path.join(scratch, rel.replace(os.sep, "__")[:-4] + ".png")
    thumb = out[:-4] + ".thumb.png"
    run = subprocess.run([rsvg, "--format=png", "--output=" + out, svg],
                         capture_output=True, text=True)
    if run.returncode != 0:
        return [f"{rel}: rsvg-convert failed: {run.stderr.strip()}"]
    if run.stderr.strip():
        errors.append(f"{rel}: rsvg-convert warned: {run.stderr.strip()}")
    try:
        if pngread.size(out) != (int(w), int(h)):
            errors.append(f"{rel}: rendered {pngread.size(out)}, declared {int(w)} x {int(h)}")
    except ValueError as e:
        return [f"{rel}: {e}"]
    # A small copy is enough to see whether anything is drawn, and is fast to decode.
    tw = max(8, min(96, int(w) // 4))
    run = subprocess.run([rsvg, "--format=png", "--width", str(tw), "--keep-aspect-ratio",
                          "--output=" + thumb, svg], capture_output=True, text=True)
    if run.returncode != 0:
        return errors + [f"{rel}: thumbnail failed: {run.stderr.strip()}"]
    tw, th, rows = pngread.read_rgba(thumb)
    alphas = [row[i] for row in rows for i in range(3, len(row), 4)]
    visible = sum(1 for a in alphas if a > 16) / len(alphas)
    if visible < 0.02:
        errors.append(f"{rel}: draws almost nothing ({visible:.1%} of the area visible)")
    if rel.startswith("Backgrounds" + os.sep) and (int(w), int(h)) == (1920, 1080):
        opaque = sum(1 for a in alphas if a == 255) / len(alphas)
        if opaque < 0.97:
            errors.append(f"{rel}: a full-screen background must be opaque ({opaque:.1%} is)")
    return errors


def check_sidecar(path, rel, source):
    svg = path[:-5] + ".svg"
    if not os.path.exists(svg):
        return [f"{rel}: metadata without a sprite source {os.path.basename(svg)}"]
    try:
        with open(path, encoding="utf-8") as f:
            meta = json.load(f)
    except (OSError, ValueError) as e:
        return [f"{rel}: does not parse: {e}"]
    if not isinstance(meta, dict):
        return [f"{rel}: must be an object"]
    errors = [f"{rel}: unknown key {k}" for k in meta if k not in SIDECAR_KEYS]
    if "pivot" in meta and not is_pair_in_unit(meta["pivot"]):
        errors.append(f"{rel}: pivot must be [x, y] with both in 0..1, got {meta['pivot']}")
    if "ppu" in meta and not (isinstance(meta["ppu"], (int, float)) and meta["ppu"] > 0):
        errors.append(f"{rel}: ppu must be a positive number")
    if "border" in meta:
        b = meta["border"]
        if not (isinstance(b, list) and len(b) == 4 and all(isinstance(x, int) and x >= 0 for x in b)):
            errors.append(f"{rel}: border must be [left, bottom, right, top] whole pixels")
    return errors


def check_rig(path, rel, source, sprites):
    try:
        with open(path, encoding="utf-8") as f:
            rig = json.load(f)
    except (OSError, ValueError) as e:
        return [f"{rel}: does not parse: {e}"]
    errors = []
    folder = os.path.dirname(path)
    family = os.path.relpath(folder, source).replace(os.sep, "/")
    parts = rig.get("parts") if isinstance(rig, dict) else None
    if not isinstance(parts, list) or not parts:
        return [f"{rel}: needs a non-empty \"parts\" list"]
    if not (isinstance(rig.get("ppu"), (int, float)) and rig["ppu"] > 0):
        errors.append(f"{rel}: ppu must be a positive number")
    names = {}
    for i, p in enumerate(parts):
        where = f"{rel}: part {i}"
        if not isinstance(p, dict) or not isinstance(p.get("name"), str):
            errors.append(f"{where}: needs a name")
            continue
        where = f"{rel}: part {p['name']}"
        if p["name"] in names:
            errors.append(f"{where}: listed twice")
        names[p["name"]] = p
        sprite = p.get("sprite")
        if not isinstance(sprite, str) or not sprite.startswith(family + "/"):
            errors.append(f"{where}: sprite must be a path under {family}/, got {sprite!r}")
        else:
            if not os.path.exists(os.path.join(source, sprite + ".svg")):
                errors.append(f"{where}: no source {sprite}.svg")
            png = os.path.join(sprites, sprite + ".png")
            if not os.path.exists(png):
                errors.append(f"{where}: no built sprite {sprite}.png")
            elif "size" in p:
                ppu = rig.get("ppu", 100)
                try:
                    w, h = pngread.size(png)
                    if [round(w / ppu, 4), round(h / ppu, 4)] != [round(v, 4) for v in p["size"]]:
                        errors.append(f"{where}: size {p['size']} does not match the sprite's {w} x {h} px")
                except (ValueError, TypeError) as e:
                    errors.append(f"{where}: {e}")
        off = p.get("offset")
        if not (isinstance(off, list) and len(off) == 2 and all(isinstance(x, (int, float)) for x in off)):
            errors.append(f"{where}: offset must be [x, y] in world units")
        if not isinstance(p.get("order"), int) or isinstance(p.get("order"), bool):
            errors.append(f"{where}: order must be a whole number")
        if not is_pair_in_unit(p.get("pivot")):
            errors.append(f"{where}: pivot must be [x, y] with both in 0..1")
        elif isinstance(sprite, str):
            sidecar = os.path.join(source, sprite + ".json")
            if os.path.exists(sidecar):
                try:
                    with open(sidecar, encoding="utf-8") as f:
                        side_pivot = json.load(f).get("pivot")
                except (OSError, ValueError, AttributeError):
                    side_pivot = None  # reported by the sidecar check
                if side_pivot is not None and side_pivot != p["pivot"]:
                    errors.append(f"{where}: pivot {p['pivot']} differs from {sprite}.json {side_pivot}")
        if not isinstance(p.get("visible", True), bool):
            errors.append(f"{where}: visible must be true or false")
    roots = [n for n, p in names.items() if p.get("parent") is None]
    if len(roots) != 1:
        errors.append(f"{rel}: needs exactly one part without parent, has {roots}")
    for n, p in names.items():
        parent = p.get("parent")
        if parent is not None and parent not in names:
            errors.append(f"{rel}: part {n}: parent {parent!r} is not a part")
        seen, at = set(), n
        while at is not None and at in names:
            if at in seen:
                errors.append(f"{rel}: part {n}: parent chain loops")
                break
            seen.add(at)
            at = names[at].get("parent")
    for required in RIG_PARTS:
        if required not in names:
            errors.append(f"{rel}: lacks the part {required}")
    used = {p.get("sprite") for p in names.values()}
    for f in sorted(os.listdir(folder)):
        if f.endswith(".svg") and f"{family}/{f[:-4]}" not in used:
            errors.append(f"{rel}: {f} is drawn but not in the rig")
    return errors


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--source", required=True)
    ap.add_argument("--sprites", required=True)
    ap.add_argument("--rsvg", default="rsvg-convert")
    ap.add_argument("--scratch", required=True)
    args = ap.parse_args()
    os.makedirs(args.scratch, exist_ok=True)

    svgs, jsons = [], []
    for dirpath, _, files in os.walk(args.source):
        for f in files:
            full = os.path.join(dirpath, f)
            (svgs if f.endswith(".svg") else jsons if f.endswith(".json") else []).append(full)
    errors = []
    if not svgs:
        errors.append(f"no SVG sources under {args.source}")
    for svg in svgs:
        rel = os.path.relpath(svg, args.source)
        depth = rel.count(os.sep)
        # Characters have a folder each; props may be grouped by scene family (Props/<Group>/).
        nested_ok = depth == 2 and rel.split(os.sep)[0] in ("Characters", "Props")
        if not (depth == 1 or nested_ok):
            errors.append(f"{rel}: sprites live in <Family>/<name>.svg (or Characters/<Name>/, Props/<Group>/)")
        if not os.path.exists(os.path.join(args.sprites, rel[:-4] + ".png")):
            errors.append(f"{rel}: not built into {args.sprites}")
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        results = pool.map(lambda s: check_svg(s, os.path.relpath(s, args.source), args.rsvg,
                                               args.scratch), sorted(svgs))
        for r in results:
            errors.extend(r)
    for j in sorted(jsons):
        rel = os.path.relpath(j, args.source)
        if os.path.basename(j) == "rig.json":
            errors.extend(check_rig(j, rel, args.source, args.sprites))
        else:
            errors.extend(check_sidecar(j, rel, args.source))
        if not os.path.exists(os.path.join(args.sprites, rel)):
            errors.append(f"{rel}: not copied into {args.sprites}")
    for e in errors:
        print(e)
    print(f"{len(svgs)} sprites, {len(jsons)} metadata files, {len(errors)} problems")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
