#!/usr/bin/env python3
"""Builds the characters' runtime assets from their rigs and the shared clip library.

  make_characters.py template   --rig RIG --states STATES --out FILE
      One character template (a scene-object tree): the root <Name> with an Animator and a
      BoxCollider2D, a "rig" object that the clips move, and one object per rig part.
  make_characters.py controller --states STATES --clips DIR [--character NAME] --out FILE
      The shared controller "Animators/Character" (or a character's own, which differs only in the
      states that play the character's own clips).
  make_characters.py clip       --source FILE --rigs RIG... [--character NAME] --out FILE
      One clip of the library, expanded into the engine's clip format.

Sources (assets/characters/): states.json (states, which trigger leads to which state, what a
one-shot state returns to, flags) and clips/<clip>.json, clips/<Character>/<clip>.json (a clip in
the short form described in assets/characters/README.md).

Every problem is printed with its file and the build fails; nothing half-written is left behind.
"""

import argparse
import json
import os
import sys

# Parts every character has, with the same parent on every rig: the shared clips may use these.
COMMON_PARTS = ["body", "leg_left", "leg_right", "arm_left", "arm_right", "head",
                "eyes_open", "eyes_closed", "eyes_happy", "mouth_shut", "mouth_open"]
SWAPS = {"eyes": ["eyes_open", "eyes_closed", "eyes_happy"], "mouth": ["mouth_shut", "mouth_open"]}
# The node between the character's root (placed and moved by scenes) and the rig's root part:
# clips move, turn and squash the whole figure through it, so they never fight a scene's tween.
MOTION_NODE = "rig"
# What every shared clip writes, so that a state always owns the whole pose: the channels a clip
# leaves out are held at rest.
REST = [
    ("rig", "position", [0.0, 0.0]),
    ("rig", "rotation", 0.0),
    ("rig", "scale", [1.0, 1.0]),
    ("body", "rotation", 0.0),
    ("body", "scale", [1.0, 1.0]),
    ("head", "rotation", 0.0),
    ("head", "scale", [1.0, 1.0]),
    ("arm_left", "rotation", 0.0),
    ("arm_right", "rotation", 0.0),
    ("arm_left", "scale", [1.0, 1.0]),
    ("arm_right", "scale", [1.0, 1.0]),
    ("leg_left", "rotation", 0.0),
    ("leg_right", "rotation", 0.0),
    ("leg_left", "scale", [1.0, 1.0]),
    ("leg_right", "scale", [1.0, 1.0]),
    ("eyes", "swap", "open"),
    ("mouth", "swap", "shut"),
]
NUMERIC_PROPERTIES = {"position", "rotation", "scale", "position.x", "position.y", "rotation.z",
                      "scale.x", "scale.y"}


class BuildError(Exception):
    pass


def load_json(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        raise BuildError(f"{path}: cannot read: {e}")


def write_json(path, data):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(data, f, indent=1, ensure_ascii=False)
        f.write("\n")
    os.replace(tmp, path)


# ------------------------------------------------------------------------------------------ rigs

def read_rig(path):
    rig = load_json(path)
    parts = rig.get("parts")
    if not isinstance(rig.get("name"), str) or not isinstance(parts, list) or not parts:
        raise BuildError(f"{path}: a rig needs a \"name\" and a list of \"parts\"")
    names = set()
    roots = []
    for p in parts:
        for key in ("name", "sprite", "offset", "order", "pivot", "size"):
            if key not in p:
                raise BuildError(f"{path}: part {p.get('name', '?')} has no \"{key}\"")
        if p["name"] in names:
            raise BuildError(f"{path}: part {p['name']} is listed twice")
        if p.get("parent") is None:
            roots.append(p["name"])
        elif p["parent"] not in names:
            raise BuildError(f"{path}: part {p['name']} comes before its parent {p['parent']}")
        names.add(p["name"])
    if len(roots) != 1:
        raise BuildError(f"{path}: a rig needs exactly one root part, found {roots}")
    return rig


def part_paths(rig):
    """Object path of every part below the character's root: rig/body/head/eyes_open ..."""
    by_name = {p["name"]: p for p in rig["parts"]}
    paths = {MOTION_NODE: MOTION_NODE}
    for p in rig["parts"]:
        chain = []
        cur = p
        while cur is not None:
            chain.append(cur["name"])
            cur = by_name.get(cur.get("parent")) if cur.get("parent") else None
        paths[p["name"]] = "/".join([MOTION_NODE] + list(reversed(chain)))
    return paths


def common_paths(rigs):
    """The paths of the common parts, which must be the same on every rig."""
    result = None
    for path, rig in rigs:
        paths = part_paths(rig)
        missing = [n for n in COMMON_PARTS if n not in paths]
        if missing:
            raise BuildError(f"{path}: lacks the common parts {missing}")
        mine = {n: paths[n] for n in COMMON_PARTS + [MOTION_NODE]}
        if result is None:
            result = mine
        elif mine != result:
            diff = [n for n in mine if mine[n] != result[n]]
            raise BuildError(f"{path}: parts {diff} hang elsewhere than on the other rigs")
    return result


# -------------------------------------------------------------------------------------- template

def sidecar_pivot(art_dir, sprite):
    """The pivot in the part sprite's sidecar (beside the rig in the art sources); None if missing."""
    side = os.path.join(art_dir, sprite.rsplit("/", 1)[-1] + ".json")
    if not os.path.exists(side):
        return None
    return load_json(side).get("pivot", [0.5, 0.5])


def build_template(rig_path, states):
    rig = read_rig(rig_path)
    name = rig["name"]
    by_name = {p["name"]: p for p in rig["parts"]}
    problems = []

    # Rest-pose bounds of the visible parts, in the character's space (origin between the feet).
    origin = {}
    x0 = y0 = float("inf")
    x1 = y1 = float("-inf")
    for p in rig["parts"]:
        parent = p.get("parent")
        ox, oy = origin[parent] if parent else (0.0, 0.0)
        px, py = ox + p["offset"][0], oy + p["offset"][1]
        origin[p["name"]] = (px, py)
        if p.get("visible", True):
            w, h = p["size"]
            left, bottom = px - p["pivot"][0] * w, py - p["pivot"][1] * h
            x0, y0 = min(x0, left), min(y0, bottom)
            x1, y1 = max(x1, left + w), max(y1, bottom + h)
        side = sidecar_pivot(os.path.dirname(rig_path), p["sprite"])
        if side is None:
            problems.append(f"sprite sidecar of {p['sprite']} is missing")
        elif any(abs(a - b) > 1e-3 for a, b in zip(side, p["pivot"])):
            problems.append(f"part {p['name']}: rig pivot {p['pivot']} differs from the sidecar's {side}")
    if problems:
        raise BuildError(f"{rig_path}: " + "; ".join(problems))

    def make(part):
        obj = {
            "name": part["name"],
            "position": [round(part["offset"][0], 4), round(part["offset"][1], 4)],
            "components": [{
                "type": "SpriteRenderer",
                "sprite": "Sprites/" + part["sprite"],
                "sortingLayerName": "Default",
                "sortingOrder": int(part["order"]),
            }],
        }
        if not part.get("visible", True):
            obj["active"] = False
        kids = [make(c) for c in rig["parts"] if c.get("parent") == part["name"]]
        if kids:
            obj["children"] = kids
        return obj

    root_part = next(p for p in rig["parts"] if p.get("parent") is None)
    controller = controller_path(name, states)
    pad = 0.05
    return {
        "name": name,
        "components": [
            {"type": "Animator", "controller": controller},
            {"type": "BoxCollider2D",
             "offset": [round((x0 + x1) / 2, 3), round((y0 + y1) / 2, 3)],
             "size": [round(x1 - x0 + 2 * pad, 3), round(y1 - y0 + 2 * pad, 3)]},
        ],
        "children": [{"name": MOTION_NODE, "children": [make(by_name[root_part["name"]])]}],
    }


# ------------------------------------------------------------------------------------ controller

def read_states(path):
    st = load_json(path)
    for key in ("default_state", "states", "triggers"):
        if key not in st:
            raise BuildError(f"{path}: needs \"{key}\"")
    states = st["states"]
    problems = []
    if st["default_state"] not in states:
        problems.append(f"default state {st['default_state']} is not a state")
    for s, info in states.items():
        if "clip" not in info:
            problems.append(f"state {s} has no clip")
        if info.get("next") is not None and info["next"] not in states:
            problems.append(f"state {s} returns to an unknown state {info['next']}")
    for trig, s in st["triggers"].items():
        if s not in states:
            problems.append(f"trigger {trig} leads to an unknown state {s}")
    for flag in st.get("flags", []):
        for t in flag.get("transitions", []):
            for k in ("from", "to"):
                if t.get(k, "*") != "*" and t[k] not in states:
                    problems.append(f"flag {flag['name']}: unknown state {t[k]}")
    for who, over in st.get("characters", {}).items():
        for s in over:
            if s not in states:
                problems.append(f"{who} overrides an unknown state {s}")
    if problems:
        raise BuildError(f"{path}: " + "; ".join(problems))
    return st


def controller_path(character, states):
    return "Animators/" + character if character in states.get("characters", {}) else "Animators/Character"


def build_controller(states, character=None):
    over = states.get("characters", {}).get(character, {}) if character else {}
    params = [{"name": t, "type": "trigger"} for t in states["triggers"]]
    params += [{"name": f["name"], "type": "bool", "default": False} for f in states.get("flags", [])]
    out_states = []
    for s, info in states["states"].items():
        clip = "Anim/Character/" + info["clip"]
        if s in over:
            clip = f"Anim/{character}/" + over[s]
        entry = {"name": s, "clip": clip}
        if info.get("speed", 1) != 1:
            entry["speed"] = info["speed"]
        out_states.append(entry)
    transitions = []
    # "exit" first: a script that fires "exit" and a new trigger in one frame ends in the new state.
    ordered = sorted(states["triggers"].items(), key=lambda kv: kv[0] != "exit")
    for trig, s in ordered:
        transitions.append({"from": "*", "to": s, "conditions": [{"trigger": trig}]})
    for f in states.get("flags", []):
        for t in f.get("transitions", []):
            tr = {"from": t.get("from", "*"), "to": t["to"],
                  "conditions": [{"bool": f["name"], "is": t.get("is", True)}]}
            if tr["from"] == "*":
                tr["to_self"] = False
            transitions.append(tr)
    for s, info in states["states"].items():
        if info.get("next"):
            transitions.append({"from": s, "to": info["next"], "exit_time": 1})
    return {"parameters": params, "default_state": states["default_state"],
            "states": out_states, "transitions": transitions}


# ------------------------------------------------------------------------------------------ clips

def read_clip_source(path, seen=()):
    src = load_json(path)
    if path in seen:
        raise BuildError(f"{path}: \"base\" loops back to itself")
    tracks = {}
    events = []
    if "base" in src:
        base = os.path.normpath(os.path.join(os.path.dirname(path), str(src["base"]) + ".json"))
        if not os.path.exists(base):
            raise BuildError(f"{path}: its base {src['base']} ({base}) is missing")
        b = read_clip_source(base, seen + (path,))
        src.setdefault("length", b.get("length"))
        src.setdefault("loop", b.get("loop", False))
        # A shorter variant keeps what of the base's curves falls within its own length.
        end = src["length"] if isinstance(src["length"], (int, float)) else 0
        for key, keys in b["tracks"].items():
            kept = [k for k in keys if isinstance(k, list) and k and isinstance(k[0], (int, float)) and k[0] <= end + 1e-6]
            tracks[key] = kept or keys[:1]
        events = [e for e in b.get("events", []) if isinstance(e, dict) and e.get("time", 0) <= end + 1e-6]
    tracks.update(src.get("tracks", {}))
    if "events" in src:
        events = src["events"]
    return {"length": src.get("length"), "loop": src.get("loop", False), "tracks": tracks,
            "events": events, "smooth": src.get("smooth", True)}


def expand_clip(src, paths, label, rest=True):
    curves = []
    problems = []
    length = src["length"]
    if not isinstance(length, (int, float)) or length <= 0:
        problems.append("needs a positive \"length\"")
        length = 1
    tracks = dict(src["tracks"])
    if rest:
        for part, prop, value in REST:
            key = part if prop == "swap" else f"{part}.{prop}"
            tracks.setdefault(key, [[0, value]])

    def keys_ok(keys):
        return isinstance(keys, list) and keys and all(
            isinstance(k, list) and len(k) == 2 and isinstance(k[0], (int, float)) and 0 <= k[0] <= length + 1e-6
            for k in keys)

    for key in sorted(tracks):
        keys = tracks[key]
        if not keys_ok(keys):
            problems.append(f"track {key}: keys must be [time, value] pairs within the clip")
            continue
        keys = sorted(keys, key=lambda k: k[0])
        if key in SWAPS:
            group = SWAPS[key]
            for member in group:
                short = member.split("_", 1)[1]
                if member not in paths:
                    problems.append(f"track {key}: part {member} is missing")
                    continue
                vals = []
                for t, v in keys:
                    if f"{key}_{v}" not in group:
                        problems.append(f"track {key}: unknown {key} \"{v}\"")
                    vals.append([t, v == short])
                curves.append({"path": paths[member], "property": "active", "keys": vals})
            continue
        part, _, prop = key.partition(".")
        if part not in paths:
            problems.append(f"track {key}: no part {part}")
            continue
        if prop not in NUMERIC_PROPERTIES | {"active", "sprite"}:
            problems.append(f"track {key}: unknown property {prop}")
            continue
        curve = {"path": paths[part], "property": prop, "keys": [[round(t, 4), v] for t, v in keys]}
        if prop in NUMERIC_PROPERTIES and src["smooth"]:
            curve["interpolation"] = "smooth"
        curves.append(curve)
    events = []
    for e in src.get("events", []):
        if not isinstance(e, dict) or not isinstance(e.get("function"), str) or \
                not isinstance(e.get("time"), (int, float)) or not 0 <= e["time"] <= length + 1e-6:
            problems.append(f"event {e}: needs a \"function\" and a \"time\" within the clip")
            continue
        events.append(e)
    if problems:
        raise BuildError(f"{label}: " + "; ".join(problems))
    out = {"length": length, "loop": bool(src["loop"]), "curves": curves}
    if events:
        out["events"] = sorted(events, key=lambda e: e["time"])
    return out


def build_clip(source, rig_files, character):
    rigs = [(p, read_rig(p)) for p in rig_files]
    if character:
        mine = [r for p, r in rigs if r["name"] == character]
        if not mine:
            raise BuildError(f"{source}: no rig for {character}")
        common_paths(rigs)
        paths = part_paths(mine[0])
    else:
        paths = common_paths(rigs)
    return expand_clip(read_clip_source(source), paths, source)


# ------------------------------------------------------------------------------------------- main

def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="mode", required=True)
    t = sub.add_parser("template")
    t.add_argument("--rig", required=True)
    t.add_argument("--states", required=True)
    t.add_argument("--out", required=True)
    c = sub.add_parser("controller")
    c.add_argument("--states", required=True)
    c.add_argument("--clips", required=True, help="assets/characters/clips")
    c.add_argument("--character")
    c.add_argument("--out", required=True)
    k = sub.add_parser("clip")
    k.add_argument("--source", required=True)
    k.add_argument("--rigs", nargs="+", required=True)
    k.add_argument("--character")
    k.add_argument("--out", required=True)
    a = ap.parse_args(argv)
    try:
        if a.mode == "template":
            write_json(a.out, build_template(a.rig, read_states(a.states)))
        elif a.mode == "controller":
            states = read_states(a.states)
            missing = [s["clip"] for s in states["states"].values()
                       if not os.path.exists(os.path.join(a.clips, s["clip"] + ".json"))]
            if a.character:
                missing += [f"{a.character}/{c}" for c in states.get("characters", {}).get(a.character, {}).values()
                            if not os.path.exists(os.path.join(a.clips, a.character, c + ".json"))]
            if missing:
                raise BuildError(f"{a.states}: clips without a source: {sorted(set(missing))}")
            write_json(a.out, build_controller(states, a.character))
        else:
            write_json(a.out, build_clip(a.source, a.rigs, a.character))
    except BuildError as e:
        print(f"make_characters: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
