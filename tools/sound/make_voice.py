#!/usr/bin/env python3
"""Speaks one voice line with espeak-ng and encodes it to OGG Vorbis with sox.

    make_voice.py <clip source .json> <output .ogg>

The line is shaped at the timing rate (44.1 kHz: the length every scene is timed by) and stored at
the voice's own rate (espeak-ng speaks at 22.05 kHz, so nothing above 11 kHz is lost), mono. The
length at the timing rate goes into the file as the comment CLIPLENGTH=<frames>/<rate>: the
pitch shift runs the effects after it at an odd rate, and the final resampling rounds the frame
count at each target rate on its own, so the 22.05 kHz count is not always half the 44.1 kHz one.

The clip source is written by split_sources.py: the language's espeak-ng voice, the speaker's voice
parameters from assets/voice/speakers.json and the line's text. An empty text or an unknown speaker
fails with a message that names the voice script and the clip.

Speaker parameters (all optional except "variant"):
    variant      espeak-ng voice variant (f1..f5, m1..m7, grandma, grandpa, ...)
    pitch        espeak-ng base pitch 0..99
    speed        words per minute
    shift_cents  sox pitch shift after synthesis (children +, big voices -)
    tempo        sox tempo factor after synthesis (1 = unchanged)
    gap          espeak-ng pause between words, in units of 10 ms
A language entry may scale the speed ("speed_factor"), for languages whose voice speaks fast.
"""

import json
import os
import subprocess
import sys
import tempfile

TIMING_RATE = 44100  # the clip lengths the scenes are timed by are counted at this rate
STORED_RATE = 22050  # the rate espeak-ng speaks at, kept in the file
QUALITY = 4          # Vorbis quality; clear speech at 22.05 kHz mono


def fail(message):
    print("make_voice: error: " + message, file=sys.stderr)
    sys.exit(1)


def run(cmd, what):
    try:
        result = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    except OSError as e:
        fail("cannot run %s: %s" % (cmd[0], e.strerror))
    if result.returncode != 0:
        fail("%s failed (%s): %s" % (what, " ".join(cmd), result.stderr.decode(errors="replace").strip()))
    return result.stdout


def wav_frames(path):
    """Sample frames of a WAV file sox wrote (fmt chunk, then data)."""
    with open(path, "rb") as f:
        data = f.read()
    pos, block, frames = 12, 0, None
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], int.from_bytes(data[pos + 4:pos + 8], "little")
        if tag == b"fmt ":
            block = int.from_bytes(data[pos + 20:pos + 22], "little")
        elif tag == b"data" and block:
            frames = min(size, len(data) - pos - 8) // block
        pos += 8 + size + (size & 1)
    if frames is None:
        fail("cannot read the length of " + path)
    return frames


def number(params, key, default, low, high, where):
    value = params.get(key, default)
    if not isinstance(value, (int, float)) or isinstance(value, bool) or not low <= value <= high:
        fail("%s: speaker parameter %r must be a number in %s..%s" % (where, key, low, high))
    return value


def espeak_command(voice, params, where, wav):
    if isinstance(voice, str):
        voice = {"voice": voice}
    name = voice.get("voice")
    if not isinstance(name, str) or not name:
        fail("%s: the language has no espeak-ng voice in speakers.json" % where)
    variant = params.get("variant")
    if not isinstance(variant, str) or not variant:
        fail("%s: the speaker has no voice \"variant\"" % where)
    speed = number(params, "speed", 150, 80, 450, where) * number(voice, "speed_factor", 1, 0.5, 2, where)
    return ["espeak-ng", "-v", "%s+%s" % (name, variant),
            "-p", str(int(number(params, "pitch", 50, 0, 99, where))),
            "-s", str(int(round(speed))),
            "-g", str(int(number(params, "gap", 0, 0, 50, where))),
            "-w", wav, "--stdin"]


def main():
    if len(sys.argv) != 3:
        fail("usage: make_voice.py <clip source .json> <output .ogg>")
    src, out = sys.argv[1], sys.argv[2]
    try:
        with open(src, encoding="utf-8") as f:
            clip = json.load(f)
    except (OSError, ValueError) as e:
        fail("cannot read clip source %s: %s" % (src, e))

    where = "%s, clip \"%s\"" % (clip.get("source", src), clip.get("clip", "?"))
    text = (clip.get("text") or "").strip()
    if not text:
        fail("%s: the voice text is empty" % where)
    speaker = clip.get("speaker")
    if not isinstance(speaker, str) or not speaker:
        fail("%s: the line has no \"speaker\"" % where)
    params = clip.get("params")
    if not isinstance(params, dict):
        fail("%s: speaker \"%s\" is not in assets/voice/speakers.json" % (where, speaker))

    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="fb_voice_") as tmp:
        wav = os.path.join(tmp, "line.wav")
        cmd = espeak_command(clip.get("voice"), params, where, wav)
        try:
            result = subprocess.run(cmd, input=text.encode("utf-8"), stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE)
        except OSError as e:
            fail("cannot run espeak-ng: %s" % e.strerror)
        if result.returncode != 0 or not os.path.exists(wav):
            fail("%s: espeak-ng failed: %s" % (where, result.stderr.decode(errors="replace").strip()))

        effects = ["highpass", "70"]
        shift = number(params, "shift_cents", 0, -1200, 1200, where)
        if shift:
            effects += ["pitch", str(int(shift))]
        tempo = number(params, "tempo", 1, 0.5, 2, where)
        if tempo != 1:
            effects += ["tempo", "-s", str(tempo)]
        # Trim espeak-ng's leading and trailing silence (scene steps are timed by the clip length),
        # keep a short natural pad, even out the loudness and soften the edges.
        # (The fade-out is a fade-in of the reversed sound: the length is unknown after trimming.)
        effects += ["silence", "1", "0.01", "0.3%", "fade", "t", "0.01",
                    "reverse", "silence", "1", "0.01", "0.3%", "fade", "t", "0.03", "reverse",
                    "norm", "-3", "pad", "0.05", "0.15", "rate", str(TIMING_RATE)]
        timed = os.path.join(tmp, "timed.wav")
        run(["sox", wav, "-c", "1", "-e", "floating-point", "-b", "32", timed] + effects, where + ": sox")
        frames = wav_frames(timed)
        if frames < 0.2 * TIMING_RATE:
            fail("%s: the spoken line is only %.2f s long" % (where, frames / TIMING_RATE))
        tmp_out = os.path.join(tmp, "line.ogg")
        run(["sox", timed, "-C", str(QUALITY), "--comment", "CLIPLENGTH=%d/%d" % (frames, TIMING_RATE),
             tmp_out, "rate", str(STORED_RATE)], where + ": sox")
        # Move into place only when complete, so a failed run never leaves a half-written clip.
        tmp_final = out + ".part"
        with open(tmp_out, "rb") as fi, open(tmp_final, "wb") as fo:
            fo.write(fi.read())
        os.replace(tmp_final, out)


if __name__ == "__main__":
    main()
