#!/usr/bin/env python3
"""Splits the sound sources into one small source file per clip.

Run by CMake at configure time. The voice scripts (assets/voice/<Language>.json), the speaker table
(assets/voice/speakers.json) and the effect recipes (assets/sound/effects.json) hold many clips each;
the build rules want one input per output clip so that editing one line rebuilds one clip. This tool
writes, for every clip, a source file that holds everything the clip is made from (text + voice
parameters, or the synthesis recipe). A file whose content is unchanged is not rewritten, so its
timestamp stays and the clip built from it stays up to date.

It also writes a CMake list file naming every clip, which cmake/AssetsSounds.cmake includes.

Errors in the inputs that make a clip impossible to name (broken JSON, a bad clip name) stop the
configuration with a message; problems of single clips (an empty text, an unknown speaker) are
recorded in the clip's source file and reported by the clip's generator at build time.
"""

import argparse
import json
import os
import re
import sys

CLIP_NAME = re.compile(r"^[A-Za-z0-9_][A-Za-z0-9 _.\-]*$")


def fail(message):
    print("split_sources: error: " + message, file=sys.stderr)
    sys.exit(1)


def load_json(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except OSError as e:
        fail("cannot read %s: %s" % (path, e.strerror))
    except json.JSONDecodeError as e:
        fail("%s is not valid JSON: %s (line %d, column %d)" % (path, e.msg, e.lineno, e.colno))


def write_if_changed(path, data):
    text = json.dumps(data, ensure_ascii=False, indent=1, sort_keys=True) + "\n"
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return False
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)
    return True


def check_clip_name(name, where):
    if not isinstance(name, str) or not CLIP_NAME.match(name):
        fail("%s: clip name %r may use only letters, digits, spaces, '_', '.' and '-'" % (where, name))


def remove_stale(folder, keep):
    for entry in os.listdir(folder):
        if entry.endswith(".json") and entry[:-5] not in keep:
            os.remove(os.path.join(folder, entry))


def cmake_list(values):
    return " ".join('"%s"' % v for v in values)


def split_voices(voice_dir, out_dir, lines):
    speakers_path = os.path.join(voice_dir, "speakers.json")
    table = load_json(speakers_path)
    languages = table.get("languages")
    speakers = table.get("speakers")
    if not isinstance(languages, dict) or not languages:
        fail("%s: needs a non-empty object \"languages\"" % speakers_path)
    if not isinstance(speakers, dict) or not speakers:
        fail("%s: needs a non-empty object \"speakers\"" % speakers_path)

    lines.append("set(FB_VOICE_LANGUAGES %s)" % cmake_list(sorted(languages)))
    voice_root = os.path.join(out_dir, "voice")
    if os.path.isdir(voice_root):
        for old in os.listdir(voice_root):
            if old not in languages:
                remove_stale(os.path.join(voice_root, old), set())
                os.rmdir(os.path.join(voice_root, old))
    lines.append("set(FB_VOICE_SCRIPTS)")
    for language in sorted(languages):
        check_clip_name(language, speakers_path + " (language name)")
        script_path = os.path.join(voice_dir, language + ".json")
        script = load_json(script_path)
        if not isinstance(script, dict):
            fail("%s: the voice script must be an object of clip name -> line" % script_path)
        folder = os.path.join(out_dir, "voice", language)
        os.makedirs(folder, exist_ok=True)
        for clip, line in script.items():
            check_clip_name(clip, script_path)
            if not isinstance(line, dict):
                line = {}
            speaker = line.get("speaker")
            text = line.get("text")
            write_if_changed(os.path.join(folder, clip + ".json"), {
                "kind": "voice",
                "language": language,
                "clip": clip,
                "source": os.path.abspath(script_path),
                "voice": languages[language],
                "speaker": speaker,
                "params": speakers.get(speaker) if isinstance(speaker, str) else None,
                "text": text if isinstance(text, str) else "",
            })
        remove_stale(folder, set(script))
        lines.append("list(APPEND FB_VOICE_SCRIPTS \"%s\")" % os.path.abspath(script_path))
        lines.append("set(FB_VOICE_CLIPS_%s %s)" % (language, cmake_list(script)))


def split_effects(sound_dir, out_dir, lines):
    recipes_path = os.path.join(sound_dir, "effects.json")
    recipes = load_json(recipes_path)
    if not isinstance(recipes, dict):
        fail("%s: must be an object" % recipes_path)
    defaults = recipes.get("defaults", {})
    folder = os.path.join(out_dir, "effects")
    os.makedirs(folder, exist_ok=True)
    names = []
    for section in ("effects", "music"):
        entries = recipes.get(section, {})
        if not isinstance(entries, dict):
            fail("%s: \"%s\" must be an object of clip name -> recipe" % (recipes_path, section))
        for name, recipe in entries.items():
            check_clip_name(name, recipes_path)
            if name in names:
                fail("%s: clip %r is defined twice" % (recipes_path, name))
            names.append(name)
            write_if_changed(os.path.join(folder, name + ".json"), {
                "kind": "music" if section == "music" else "effect",
                "clip": name,
                "source": os.path.abspath(recipes_path),
                "defaults": defaults,
                "recipe": recipe,
            })
    remove_stale(folder, set(names))
    lines.append("set(FB_SOUND_CLIPS %s)" % cmake_list(names))


def remove_dropped_clips(out_dir, assets_dir):
    """Deletes the OGG files of clips that an earlier run generated and that are gone from the
    sources now, so that the game cannot load a line nobody maintains. Only files this pipeline made
    (listed in its manifest) are ever removed."""
    now = set()
    voice = os.path.join(out_dir, "voice")
    for language in os.listdir(voice):
        for entry in os.listdir(os.path.join(voice, language)):
            if entry.endswith(".json"):
                now.add(os.path.join("MultiLanguage", language, entry[:-5] + ".ogg"))
    for entry in os.listdir(os.path.join(out_dir, "effects")):
        if entry.endswith(".json"):
            now.add(os.path.join("NonLanguage", entry[:-5] + ".ogg"))
    manifest = os.path.join(out_dir, "generated.txt")
    try:
        with open(manifest, encoding="utf-8") as f:
            before = set(line.rstrip("\n") for line in f if line.strip())
    except OSError:
        before = set()
    for path in sorted(before - now):
        try:
            os.remove(os.path.join(assets_dir, path))
        except OSError:
            pass
    with open(manifest, "w", encoding="utf-8") as f:
        f.write("".join(p + "\n" for p in sorted(now)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--voice-dir", required=True)
    parser.add_argument("--sound-dir", required=True)
    parser.add_argument("--out-dir", required=True)
    parser.add_argument("--cmake-out", required=True)
    parser.add_argument("--assets-dir", help="the generated Sounds/ folder: clips dropped from the "
                        "sources since the last run are removed from it")
    args = parser.parse_args()

    os.makedirs(args.out_dir, exist_ok=True)
    lines = ["# Written by tools/sound/split_sources.py; do not edit."]
    split_voices(args.voice_dir, args.out_dir, lines)
    split_effects(args.sound_dir, args.out_dir, lines)
    tmp = args.cmake_out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp, args.cmake_out)
    if args.assets_dir:
        remove_dropped_clips(args.out_dir, args.assets_dir)


if __name__ == "__main__":
    main()
