#!/usr/bin/env python3
"""Checks the sound build rules (run by CTest as sound_assets_incremental).

Builds a small copy of the sound sources (two languages, a few lines, two effects) with the real
cmake/AssetsSounds.cmake and tools, in a scratch project, and then checks that
  - a second build runs no clip rule and touches no clip;
  - editing one line rebuilds only that clip; editing one speaker rebuilds only that speaker's clips;
    editing one recipe rebuilds only that effect;
  - a clip added to a script is built, and removed again its OGG disappears;
  - an empty text fails the build with a message naming the script and the clip.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys

LANGUAGES = ("English", "Chinese")
EFFECTS = ("Button - Click", "pop_1")


class Failure(Exception):
    pass


def run(cmd, cwd=None, expect_ok=True):
    r = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    out = r.stdout.decode(errors="replace")
    if expect_ok and r.returncode != 0:
        raise Failure("%s failed:\n%s" % (" ".join(cmd), out))
    return r.returncode, out


def write_json(path, data):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(data, f, ensure_ascii=False, indent=1)


def read_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


class Project:
    def __init__(self, root, work, cmake, ninja):
        self.root, self.work, self.cmake, self.ninja = root, work, cmake, ninja
        self.src = os.path.join(work, "src")
        self.build = os.path.join(work, "build")
        self.sounds = os.path.join(self.build, "assets", "resources", "Sounds")

    def create(self):
        shutil.rmtree(self.work, ignore_errors=True)
        voice, sound = os.path.join(self.src, "assets", "voice"), os.path.join(self.src, "assets", "sound")
        os.makedirs(voice)
        os.makedirs(sound)
        table = read_json(os.path.join(self.root, "assets", "voice", "speakers.json"))
        table["languages"] = {k: v for k, v in table["languages"].items() if k in LANGUAGES}
        write_json(os.path.join(voice, "speakers.json"), table)
        # Three lines: two of one speaker, one of another, taken from the real scripts.
        english = read_json(os.path.join(self.root, "assets", "voice", "English.json"))
        by_speaker = {}
        for clip, line in english.items():
            by_speaker.setdefault(line["speaker"], []).append(clip)
        first, second = [s for s, clips in by_speaker.items() if len(clips) >= 2][:2]
        self.clips = by_speaker[first][:2] + by_speaker[second][:1]
        self.speaker = first
        for language in LANGUAGES:
            script = read_json(os.path.join(self.root, "assets", "voice", language + ".json"))
            write_json(os.path.join(voice, language + ".json"), {c: script[c] for c in self.clips})
        recipes = read_json(os.path.join(self.root, "assets", "sound", "effects.json"))
        recipes["effects"] = {k: recipes["effects"][k] for k in EFFECTS}
        recipes["music"] = {}
        write_json(os.path.join(sound, "effects.json"), recipes)
        with open(os.path.join(self.src, "CMakeLists.txt"), "w") as f:
            f.write("cmake_minimum_required(VERSION 3.25)\n"
                    "project(SoundRules NONE)\n"
                    "set(FB_GENERATED_ASSETS \"${CMAKE_BINARY_DIR}/assets\")\n"
                    "set(FB_SOUND_SOURCES \"${CMAKE_SOURCE_DIR}/assets\")\n"
                    "set(FB_SOUND_NO_TESTS ON)\n"
                    "add_custom_target(assets ALL)\n"
                    "include(\"%s/cmake/AssetsSounds.cmake\")\n" % self.root)
        run([self.cmake, "-S", self.src, "-B", self.build, "-G", "Ninja",
             "-DCMAKE_MAKE_PROGRAM=" + self.ninja])

    def outputs(self):
        paths = [os.path.join(self.sounds, "MultiLanguage", l, c + ".ogg") for l in LANGUAGES for c in self.clips]
        paths += [os.path.join(self.sounds, "NonLanguage", e + ".ogg") for e in EFFECTS]
        return paths

    def stamps(self):
        result = {}
        for root, _, files in os.walk(self.sounds):
            for name in files:
                p = os.path.join(root, name)
                result[os.path.relpath(p, self.sounds)] = os.stat(p).st_mtime_ns
        return result

    def build_all(self, expect_ok=True):
        return run([self.cmake, "--build", self.build], expect_ok=expect_ok)

    def edit(self, relpath, change):
        path = os.path.join(self.src, "assets", relpath)
        data = read_json(path)
        change(data)
        write_json(path, data)


def rebuilt_by(project, relpath, change):
    before = project.stamps()
    project.edit(relpath, change)
    project.build_all()
    after = project.stamps()
    return sorted(p for p in after if before.get(p) != after[p])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--ninja", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    if os.path.basename(args.ninja).split(".")[0] != "ninja":
        print("the build-rule test needs Ninja (the build uses %s)" % args.ninja)
        return 77

    p = Project(os.path.abspath(args.root), os.path.abspath(args.work), args.cmake, args.ninja)
    failures = []

    def expect(what, got, want):
        if got != want:
            failures.append("%s: got %s, expected %s" % (what, got, want))

    try:
        p.create()
        p.build_all()
        missing = [o for o in p.outputs() if not os.path.exists(o)]
        expect("clips missing after the first build", missing, [])

        before = p.stamps()
        _, out = p.build_all()
        ran = [l for l in out.splitlines() if "Voice " in l or "Sound " in l]
        expect("clip rules run by a second build", ran, [])
        expect("clips touched by a second build", p.stamps() == before, True)

        line = p.clips[0]
        got = rebuilt_by(p, "voice/English.json",
                         lambda d: d[line].update(text=d[line]["text"] + " Yes!"))
        expect("clips rebuilt after editing English/%s" % line, got,
               [os.path.join("MultiLanguage", "English", line + ".ogg")])

        got = rebuilt_by(p, "voice/speakers.json",
                         lambda d: d["speakers"][p.speaker].update(pitch=d["speakers"][p.speaker].get("pitch", 50) - 5))
        want = sorted(os.path.join("MultiLanguage", l, c + ".ogg") for l in LANGUAGES for c in p.clips[:2])
        expect("clips rebuilt after editing speaker %s" % p.speaker, got, want)

        got = rebuilt_by(p, "sound/effects.json",
                         lambda d: d["effects"]["pop_1"].update(duration=d["effects"]["pop_1"]["duration"] + 0.01))
        expect("clips rebuilt after editing the pop_1 recipe", got, [os.path.join("NonLanguage", "pop_1.ogg")])

        added = os.path.join("MultiLanguage", "English", "added-1.ogg")
        got = rebuilt_by(p, "voice/English.json",
                         lambda d: d.update({"added-1": {"speaker": p.speaker, "text": "Hello!"}}))
        expect("clips built after adding English/added-1", got, [added])
        p.edit("voice/English.json", lambda d: d.pop("added-1"))
        p.build_all()
        expect("added-1 still there after removing it", os.path.exists(os.path.join(p.sounds, added)), False)

        p.edit("voice/Chinese.json", lambda d: d[line].update(text="  "))
        rc, out = p.build_all(expect_ok=False)
        expect("the build succeeded with an empty text", rc != 0, True)
        expect("the failure names the empty text", "the voice text is empty" in out, True)
        expect("the failure names the clip", ("Chinese.json, clip \"%s\"" % line) in out, True)
    except Failure as e:
        failures.append(str(e))

    for f in failures:
        print("FAIL: " + f)
    if not failures:
        shutil.rmtree(p.work, ignore_errors=True)
        print("sound build rules: incremental, complete, and strict about empty texts")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
