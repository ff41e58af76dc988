#!/usr/bin/env python3
"""Checks of the character generator: the shipped sources build, and broken sources are refused
with the file and the fault named (a build never ships a half-made character).

  make_characters_check.py <make_characters.py> <assets folder>
"""

import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

TOOL, ASSETS = sys.argv[1], sys.argv[2]
failures = []


def run(*args):
    p = subprocess.run([sys.executable, TOOL] + list(args), capture_output=True, text=True)
    return p.returncode, p.stderr


def expect(cond, what):
    if not cond:
        failures.append(what)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f)


tmp = tempfile.mkdtemp(prefix="fb-characters-")
try:
    rigs = sorted(glob.glob(os.path.join(ASSETS, "art/Characters/*/rig.json")))
    states = os.path.join(ASSETS, "characters/states.json")
    clips = os.path.join(ASSETS, "characters/clips")

    # ---- the shipped sources build
    for src in sorted(glob.glob(os.path.join(clips, "*.json"))):
        rc, err = run("clip", "--source", src, "--rigs", *rigs, "--out", os.path.join(tmp, "out", os.path.basename(src)))
        expect(rc == 0, f"shared clip {src} does not build: {err}")
    table = json.load(open(states))
    for who in table.get("characters", {}):
        for src in sorted(glob.glob(os.path.join(clips, who, "*.json"))):
            rc, err = run("clip", "--source", src, "--rigs", *rigs, "--character", who, "--out", os.path.join(tmp, "out", who, os.path.basename(src)))
            expect(rc == 0, f"{who}'s clip {src} does not build: {err}")
    ctl = os.path.join(tmp, "out", "Character.json")
    rc, err = run("controller", "--states", states, "--clips", clips, "--out", ctl)
    expect(rc == 0, f"the shared controller does not build: {err}")
    if rc == 0:
        c = json.load(open(ctl))
        any_state = [t for t in c["transitions"] if t["from"] == "*" and "trigger" in t["conditions"][0]]
        expect(any_state[0]["conditions"][0]["trigger"] == "exit", "exit is not the first transition")
        fired = sorted(t["conditions"][0]["trigger"] for t in any_state)
        expect(fired == sorted(table["triggers"]), "not every trigger has exactly one transition")
        expect(all(s["clip"].startswith("Anim/Character/") for s in c["states"]), "the shared controller uses own clips")
    for rig in rigs:
        rc, err = run("template", "--rig", rig, "--states", states, "--out", os.path.join(tmp, "out", "t.json"))
        expect(rc == 0, f"template of {rig} does not build: {err}")

    # ---- broken sources are refused, naming the fault
    tessa = json.load(open(os.path.join(ASSETS, "art/Characters/Tessa/rig.json")))
    art = os.path.join(tmp, "art")
    shutil.copytree(os.path.join(ASSETS, "art/Characters/Tessa"), art)

    def broken_rig(mutate, needle, label):
        rig = json.loads(json.dumps(tessa))
        mutate(rig)
        write(os.path.join(art, "rig.json"), rig)
        rc, err = run("template", "--rig", os.path.join(art, "rig.json"), "--states", states, "--out", os.path.join(tmp, "x.json"))
        expect(rc != 0 and needle in err and "rig.json" in err, f"{label}: rc {rc}, {err!r}")
        expect(not os.path.exists(os.path.join(tmp, "x.json")), f"{label}: an output was left behind")

    broken_rig(lambda r: r["parts"].reverse(), "before its parent", "part before its parent")
    broken_rig(lambda r: r["parts"][1].__setitem__("pivot", [0.1, 0.1]), "differs from the sidecar", "pivot mismatch")
    broken_rig(lambda r: r["parts"][2].__setitem__("parent", None), "exactly one root", "two roots")
    broken_rig(lambda r: r["parts"][3].pop("offset"), "no \"offset\"", "missing offset")

    def broken_clip(source, needle, label, character=None):
        path = os.path.join(tmp, "clips", "broken.json")
        write(path, source)
        args = ["clip", "--source", path, "--rigs", *rigs, "--out", os.path.join(tmp, "y.json")]
        if character:
            args += ["--character", character]
        rc, err = run(*args)
        expect(rc != 0 and needle in err and "broken.json" in err, f"{label}: rc {rc}, {err!r}")

    broken_clip({"length": 1, "tracks": {"tail.rotation": [[0, 1]]}}, "no part tail", "unknown part")
    broken_clip({"length": 1, "tracks": {"hat.active": [[0, True]]}}, "no part hat", "a part only Ririre has, in a shared clip")
    broken_clip({"length": 1, "tracks": {"head.rotation": [[2, 1]]}}, "within the clip", "key after the end")
    broken_clip({"length": 1, "tracks": {"eyes": [[0, "sleepy"]]}}, "unknown eyes", "unknown eye swap")
    broken_clip({"length": 1, "tracks": {"head.wobble": [[0, 1]]}}, "unknown property", "unknown property")
    broken_clip({"length": 0, "tracks": {}}, "positive", "zero length")
    broken_clip({"length": 1, "events": [{"time": 3, "function": "Jump"}]}, "within the clip", "event after the end")
    broken_clip({"base": "nowhere", "tracks": {}}, "base nowhere", "missing base")
    # A character's own clip may use its own parts.
    path = os.path.join(tmp, "clips", "own.json")
    write(path, {"length": 1, "tracks": {"hat.active": [[0, False]]}})
    rc, err = run("clip", "--source", path, "--rigs", *rigs, "--character", "Ririre", "--out", os.path.join(tmp, "z.json"))
    expect(rc == 0, f"Ririre's own clip with his hat is refused: {err}")

    def broken_states(mutate, needle, label):
        st = json.loads(json.dumps(table))
        mutate(st)
        path = os.path.join(tmp, "states.json")
        write(path, st)
        rc, err = run("controller", "--states", path, "--clips", clips, "--out", os.path.join(tmp, "c.json"))
        expect(rc != 0 and needle in err and "states.json" in err, f"{label}: rc {rc}, {err!r}")

    broken_states(lambda s: s["triggers"].__setitem__("fly", "flying"), "unknown state flying", "trigger to nowhere")
    broken_states(lambda s: s["states"]["joy"].__setitem__("next", "nap"), "unknown state nap", "return to nowhere")
    broken_states(lambda s: s["states"].__setitem__("nap", {"clip": "nap"}), "without a source", "clip without a source")
    broken_states(lambda s: s.__setitem__("default_state", "nap"), "default state", "unknown default")
finally:
    shutil.rmtree(tmp, ignore_errors=True)

for f in failures:
    print("FAIL:", f)
print(f"{len(failures)} failure(s)" if failures else "character generator: all checks passed")
sys.exit(1 if failures else 0)
