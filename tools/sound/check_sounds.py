#!/usr/bin/env python3
"""Checks the sound sources against the generated clips (run by CTest as sound_assets_complete).

- every language lists the same clip names, every line has a known speaker and a non-empty text;
- espeak-ng reads every line in its own language (no switch to another language's rules, which is
  what happens when a text holds characters or words the voice cannot read), and no word lacks a
  vowel (such words are spelled out letter by letter);
- every voice clip of every language exists as OGG Vorbis and lasts more than 0.2 s; it is stored
  mono at the voices' own 22.05 kHz and states its 44.1 kHz length (CLIPLENGTH=<frames>/44100,
  within a stored frame of what it holds), the length the scenes are timed by;
- every effect and tune has its OGG, about as long as its recipe says; the clips the game asks for
  by name are all there; tunes marked "loop" join end to start without a click.
"""

import argparse
import array
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import unicodedata

# Clip names the game code plays; a recipe renamed by mistake must not go unnoticed.
REQUIRED_NONLANGUAGE = [
    "Button - Click", "ikonka", "ikonka_2", "Loc2_TA_DA_00", "GameBackground", "podnos",
    "creak_1", "creak_2", "creak_3", "door_bell_1", "door_bell_2", "door_bell_3", "door_open",
    "Party_Horn", "testo", "sveshi", "yabloki", "kpem", "plita", "plita_2", "breathe_air_1", "dye",
    "releasing_air", "dzu_3", "list_bymagi", "karandash", "kruzka", "sharik", "balloon_pop_1",
    "balloon_pop_2", "balloon_stretch_1", "balloon_stretch_2", "CAR_Horn", "engine", "bamper",
    "moneta", "nasos", "Knig1", "Knig2", "Knig3", "Knig4", "KnigStay", "noz", "menu_music",
    "Loc2_mind_00", "Loc2_wait_for_select_loop_00", "Loc2_wait_for_select_end_00",
    "Loc2_Feerverk_00", "Loc2_dany_appl_01", "Loc_danny_dog_rr2", "Loc1_steps_box_00",
    "Loc1_childs_00", "Foot_steps_2", "Loc2_joy_01", "Loc2_sad_01", "Loc2_rebecka_music_loop_00",
    "Loc2_rebecka_obj_install_00", "Loc2_rebecka_button_00", "take_a_picture",
    "Loc2_jugger_music_loop_00", "Loc2_Emili_the_ball_", "Loc2_Emili_chpok_00", "Loc2_emili_tudum",
    "Loc2_klolibelnaya", "Loc2_roar_01", "Loc2_drum_rooll_loop_00", "Loc2_kqa_kqa_00",
    "Loc2_triam_01",
]
MIN_VOICE_SECONDS = 0.2
VOICE_RATE, TIMING_RATE = 22050, 44100


def load(path, problems):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        problems.append("cannot read %s: %s" % (path, e))
        return None


def parallel(function, items):
    """Runs function over items on a few threads (each call waits on a child process)."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(16, (os.cpu_count() or 2) * 2)) as pool:
        return dict(zip(items, pool.map(function, items)))


def soxi(path):
    out = subprocess.run(["soxi", "-D", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    enc = subprocess.run(["soxi", "-e", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        length = float(out.stdout.decode().strip())
    except ValueError:
        length = None
    return length, enc.stdout.decode().strip()


def durations(paths):
    """(length in seconds, encoding) of every file by soxi; None for what soxi cannot read."""
    return parallel(soxi, list(paths))


def check_voice_sources(voice_dir, problems):
    table = load(os.path.join(voice_dir, "speakers.json"), problems)
    if not table:
        return {}, {}
    languages, speakers = table.get("languages", {}), table.get("speakers", {})
    scripts = {}
    for language in sorted(languages):
        script = load(os.path.join(voice_dir, language + ".json"), problems)
        if script is None:
            continue
        scripts[language] = script
        for clip, line in script.items():
            text = line.get("text") if isinstance(line, dict) else None
            speaker = line.get("speaker") if isinstance(line, dict) else None
            if not isinstance(text, str) or not text.strip():
                problems.append("%s/%s: the voice text is empty" % (language, clip))
            if speaker not in speakers:
                problems.append("%s/%s: speaker %r is not in speakers.json" % (language, clip, speaker))
    every = set()
    for script in scripts.values():
        every |= set(script)
    for language, script in scripts.items():
        missing = sorted(every - set(script))
        if missing:
            problems.append("%s lacks clips that other languages have: %s" % (language, ", ".join(missing)))
    return languages, scripts


def check_readable(languages, scripts, problems):
    jobs = []
    for language, script in scripts.items():
        voice = languages[language]
        voice = voice.get("voice") if isinstance(voice, dict) else voice
        for clip, line in script.items():
            text = line.get("text") if isinstance(line, dict) else ""
            if isinstance(text, str) and text.strip():
                jobs.append((language, clip, voice, text))

    def phonemes(job):
        r = subprocess.run(["espeak-ng", "-q", "-x", "-v", job[2]], input=job[3].encode("utf-8"),
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        return r.returncode, r.stdout.decode(errors="replace")

    for (language, clip, voice, text), (rc, out) in parallel(phonemes, jobs).items():
        if rc != 0:
            problems.append("%s/%s: espeak-ng cannot read the line" % (language, clip))
        elif "(" in out:
            # espeak-ng marks a switch to another language's rules as "(en)" etc.
            problems.append("%s/%s: espeak-ng leaves %s for part of %r: %s"
                            % (language, clip, voice, text, out.strip()[:160]))


VOWELS = set("aeiouyAEIOUY" "аеёиоуыэюяАЕЁИОУЫЭЮЯ")


def has_vowel(word):
    return any(unicodedata.normalize("NFD", ch)[0] in VOWELS for ch in word)


def check_spelled_out(languages, scripts, problems):
    """espeak-ng reads a word it cannot pronounce ("Mmm", "Shh", "Хм") letter by letter; such a
    word has no vowel and comes out with a stress mark per letter."""
    jobs = set()
    for language, script in scripts.items():
        voice = languages[language]
        voice = voice.get("voice") if isinstance(voice, dict) else voice
        for clip, line in script.items():
            text = line.get("text") if isinstance(line, dict) else ""
            for word in re.findall(r"[^\W\d_]+(?:['’][^\W\d_]+)*", text if isinstance(text, str) else ""):
                if len(word) > 1 and all(ord(ch) < 0x2E80 for ch in word) and not has_vowel(word):
                    jobs.add((language, clip, voice, word))

    def stresses(job):
        r = subprocess.run(["espeak-ng", "-q", "-x", "-v", job[2]], input=job[3].encode("utf-8"),
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        out = r.stdout.decode(errors="replace")
        return out.count("'") + out.count(",")

    for (language, clip, _, word), count in sorted(parallel(stresses, sorted(jobs)).items()):
        if count > 1:
            problems.append("%s/%s: espeak-ng spells %r out letter by letter" % (language, clip, word))


def voice_layout(path):
    """(rate, channels, stored frames, stated frames, stated rate) from the Ogg Vorbis headers."""
    with open(path, "rb") as f:
        data = f.read()
    ident = data.find(b"\x01vorbis")
    if ident < 0 or ident + 16 > len(data):
        return None
    channels, rate = data[ident + 11], int.from_bytes(data[ident + 12:ident + 16], "little")
    last = data.rfind(b"OggS")
    frames = int.from_bytes(data[last + 6:last + 14], "little")
    stated = re.search(rb"CLIPLENGTH=(\d+)/(\d+)", data[:16384])
    if not stated:
        return rate, channels, frames, None, None
    return rate, channels, frames, int(stated.group(1)), int(stated.group(2))


def check_voice_layout(path, name, problems):
    layout = voice_layout(path)
    if layout is None:
        problems.append("%s has no Vorbis header" % name)
        return
    rate, channels, frames, stated, stated_rate = layout
    if rate != VOICE_RATE or channels != 1:
        problems.append("%s is %d Hz with %d channels, not %d Hz mono" % (name, rate, channels, VOICE_RATE))
    elif stated is None or stated_rate != TIMING_RATE:
        problems.append("%s does not state its length at %d Hz (CLIPLENGTH)" % (name, TIMING_RATE))
    elif abs(stated * rate / stated_rate - frames) > 1:
        problems.append("%s states %d frames at %d Hz but holds %d at %d Hz" % (name, stated, stated_rate, frames, rate))


def check_voice_clips(sounds, scripts, problems):
    paths = []
    for language, script in scripts.items():
        for clip in script:
            paths.append(os.path.join(sounds, "MultiLanguage", language, clip + ".ogg"))
    info = durations([p for p in paths if os.path.exists(p)])
    for p in paths:
        name = os.path.relpath(p, sounds)
        if p not in info:
            problems.append("%s is missing" % name)
            continue
        length, encoding = info[p]
        if encoding != "Vorbis":
            problems.append("%s is not OGG Vorbis (%s)" % (name, encoding or "unreadable"))
        elif length is None or length <= MIN_VOICE_SECONDS:
            problems.append("%s is too short to be a spoken line (%s s)" % (name, length))
        else:
            check_voice_layout(p, name, problems)


def decode(path):
    raw = subprocess.run(["sox", path, "-t", "raw", "-e", "signed", "-b", "16", "-c", "1", "-"],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE).stdout
    samples = array.array("h")
    samples.frombytes(raw[:len(raw) // 2 * 2])
    if sys.byteorder != "little":
        samples.byteswap()
    return samples


def check_loop(path, name, problems):
    """Across the seam (last samples, then the first ones) the wave must bend no more sharply than
    anywhere inside the tune: compares second differences, which a cut in the wave makes large."""
    s = decode(path)
    if len(s) < 1000:
        problems.append("%s: cannot decode the tune" % name)
        return
    inside = max(abs(s[i + 1] - 2 * s[i] + s[i - 1]) for i in range(1, len(s) - 1))
    seam = max(abs(s[0] - 2 * s[-1] + s[-2]), abs(s[1] - 2 * s[0] + s[-1]))
    if seam > inside:
        problems.append("%s does not loop seamlessly: the wave bends by %d at the seam, at most %d inside"
                        % (name, seam, inside))


def check_effects(sound_dir, sounds, problems):
    recipes = load(os.path.join(sound_dir, "effects.json"), problems)
    if not recipes:
        return
    effects, music = recipes.get("effects", {}), recipes.get("music", {})
    for name in REQUIRED_NONLANGUAGE:
        if name not in effects and name not in music:
            problems.append("no recipe for %r, which the game plays" % name)
    expected = {}
    for name, r in effects.items():
        expected[name] = r.get("duration")
    for name, r in music.items():
        tempo, beats = r.get("tempo"), r.get("beats")
        tail = 0 if r.get("loop") is True else r.get("tail", 1.0)
        expected[name] = beats * 60.0 / tempo + tail if tempo and beats else None
    paths = {name: os.path.join(sounds, "NonLanguage", name + ".ogg") for name in expected}
    info = durations([p for p in paths.values() if os.path.exists(p)])
    for name, p in paths.items():
        label = "NonLanguage/%s.ogg" % name
        if p not in info:
            problems.append("%s is missing" % label)
            continue
        length, encoding = info[p]
        if encoding != "Vorbis":
            problems.append("%s is not OGG Vorbis (%s)" % (label, encoding or "unreadable"))
            continue
        want = expected[name]
        if length is None or length <= 0 or (want and abs(length - want) > 0.02 + 0.01 * want):
            problems.append("%s lasts %s s, its recipe %s s" % (label, length, want))
        if name in music and music[name].get("loop"):
            check_loop(p, label, problems)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--voice-dir", required=True)
    parser.add_argument("--sound-dir", required=True)
    parser.add_argument("--sounds", required=True, help="the generated resources/Sounds folder")
    args = parser.parse_args()

    problems = []
    languages, scripts = check_voice_sources(args.voice_dir, problems)
    check_readable(languages, scripts, problems)
    check_spelled_out(languages, scripts, problems)
    check_voice_clips(args.sounds, scripts, problems)
    check_effects(args.sound_dir, args.sounds, problems)
    for p in problems:
        print("FAIL: " + p)
    clips = sum(len(s) for s in scripts.values())
    print("%d voice clips in %d languages checked, %d problems" % (clips, len(scripts), len(problems)))
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
