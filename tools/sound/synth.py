#!/usr/bin/env python3
"""A small synthesizer for the game's effects and music, driven by recipes.

    synth.py <clip source .json> <output .ogg>     render one clip (source written by split_sources.py)
    synth.py --recipes assets/sound/effects.json --name NAME <output .ogg|.wav>

Only the standard library is used to make the samples; sox encodes the result to OGG Vorbis.
The recipe language is described in assets/sound/README.md. In short, an effect is a list of
layers, each a tone or noise with a frequency glide, an envelope and optional vibrato, tremolo,
partials and filtering, placed at a start time and optionally repeated; music is a set of tracks,
each an instrument (a layer without timing) playing a note list, rendered as a seamless loop.
"""

import array
import json
import math
import os
import random
import re
import subprocess
import sys
import tempfile
import wave

TWO_PI = 2.0 * math.pi
TABLE_SIZE = 4096
NOTE = re.compile(r"^([A-Ga-g])([#b]?)(-?\d)$")
SEMITONES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
WAVES = ("sine", "triangle", "square", "saw", "noise")


class RecipeError(Exception):
    pass


def fail(message):
    print("synth: error: " + message, file=sys.stderr)
    sys.exit(1)


# ---------------------------------------------------------------------------------------- values


def num(params, key, default, low=None, high=None):
    value = params.get(key, default)
    if not isinstance(value, (int, float)) or isinstance(value, bool):
        raise RecipeError("%r must be a number, not %r" % (key, value))
    if (low is not None and value < low) or (high is not None and value > high):
        raise RecipeError("%r = %s is outside %s..%s" % (key, value, low, high))
    return float(value)


def note_frequency(name):
    """'A4' -> 440 Hz; sharps '#' and flats 'b' are allowed (C#5, Bb3)."""
    m = NOTE.match(name)
    if not m:
        raise RecipeError("bad note name %r" % name)
    semis = SEMITONES[m.group(1).upper()] + {"#": 1, "b": -1, "": 0}[m.group(2)]
    midi = (int(m.group(3)) + 1) * 12 + semis
    return 440.0 * 2.0 ** ((midi - 69) / 12.0)


def frequency_value(value):
    if isinstance(value, str):
        return note_frequency(value)
    if isinstance(value, (int, float)) and not isinstance(value, bool) and value > 0:
        return float(value)
    raise RecipeError("a frequency must be a positive number or a note name, not %r" % (value,))


def frequency_path(params):
    """Returns (start, end, exponential) of the layer's frequency glide."""
    f = params.get("freq", 440)
    if isinstance(f, list):
        if len(f) != 2:
            raise RecipeError("'freq' as a list needs [start, end]")
        start, end = frequency_value(f[0]), frequency_value(f[1])
    else:
        start = end = frequency_value(f)
    glide = params.get("glide", "exp")
    if glide not in ("exp", "lin"):
        raise RecipeError("'glide' must be 'exp' or 'lin'")
    return start, end, glide == "exp"


# ----------------------------------------------------------------------------------- wave tables

_tables = {}


def wave_table(shape, partials):
    """One period of the waveform, band-limited by building it from a finite set of harmonics."""
    key = (shape, tuple(tuple(p) for p in partials))
    if key in _tables:
        return _tables[key]
    if partials:
        harmonics = [(float(r), float(a)) for r, a in partials]
    elif shape == "sine":
        harmonics = [(1.0, 1.0)]
    elif shape == "triangle":
        harmonics = [(n, (1.0 if (n // 2) % 2 == 0 else -1.0) / (n * n)) for n in range(1, 16, 2)]
    elif shape == "square":
        harmonics = [(n, 1.0 / n) for n in range(1, 16, 2)]
    elif shape == "saw":
        harmonics = [(n, 1.0 / n) for n in range(1, 16)]
    else:
        raise RecipeError("unknown wave %r (use one of %s)" % (shape, ", ".join(WAVES)))
    for ratio, _ in harmonics:
        if ratio != int(ratio):
            harmonics = None  # inharmonic partials cannot live in a one-period table
            break
    if harmonics is None:
        _tables[key] = None
        return None
    table = array.array("d", bytes(8 * TABLE_SIZE))
    for ratio, amp in harmonics:
        step = TWO_PI * ratio / TABLE_SIZE
        for i in range(TABLE_SIZE):
            table[i] += amp * math.sin(step * i)
    peak = max(abs(v) for v in table) or 1.0
    for i in range(TABLE_SIZE):
        table[i] /= peak
    _tables[key] = table
    return table


# ---------------------------------------------------------------------------------------- layers


def envelope(n, rate, params):
    """Attack (linear), then exponential decay toward 'sustain' (if 'decay' is set), then a release
    ramp over the last 'release' seconds."""
    attack = int(num(params, "attack", 0.005, 0, 30) * rate)
    release = int(num(params, "release", 0.02, 0, 30) * rate)
    decay = num(params, "decay", 0, 0, 60)
    sustain = num(params, "sustain", 0, 0, 1) if decay > 0 else 1.0
    env = array.array("d", bytes(8 * n))
    k = math.exp(-1.0 / (decay * rate)) if decay > 0 else 1.0
    level = 1.0
    for i in range(n):
        if i < attack:
            e = i / attack
        else:
            e = sustain + (1.0 - sustain) * level
            level *= k
        if release and i >= n - release:
            e *= (n - i) / release
        env[i] = e
    return env


def render_layer(params, length, rate, rng):
    """Renders one layer of `length` seconds into a new sample array (peak about `amp`)."""
    n = max(1, int(length * rate))
    shape = params.get("wave", "sine")
    if shape not in WAVES:
        raise RecipeError("unknown wave %r (use one of %s)" % (shape, ", ".join(WAVES)))
    amp = num(params, "amp", 0.5, 0, 1)
    env = envelope(n, rate, params)
    out = array.array("d", bytes(8 * n))

    if shape == "noise":
        lowpass = num(params, "lowpass", 0, 0, rate / 2)
        highpass = num(params, "highpass", 0, 0, rate / 2)
        # The cut-off may glide too (a whoosh): 'lowpass_end'.
        lowpass_end = num(params, "lowpass_end", lowpass, 0, rate / 2)
        lp = 0.0
        hp_prev_in = hp_prev_out = 0.0
        hp_a = 1.0 / (1.0 + TWO_PI * highpass / rate) if highpass else 0.0
        for i in range(n):
            x = rng.uniform(-1.0, 1.0)
            if lowpass:
                cutoff = lowpass + (lowpass_end - lowpass) * i / n
                a = 1.0 - math.exp(-TWO_PI * cutoff / rate)
                lp += a * (x - lp)
                x = lp * 1.8
            if highpass:
                y = hp_a * (hp_prev_out + x - hp_prev_in)
                hp_prev_in, hp_prev_out = x, y
                x = y
            out[i] = x * env[i] * amp
        return out

    f0, f1, expo = frequency_path(params)
    partials = params.get("partials", [])
    if not isinstance(partials, list) or any(
            not isinstance(p, list) or len(p) != 2 or not all(isinstance(v, (int, float)) for v in p)
            for p in partials):
        raise RecipeError("'partials' must be a list of [ratio, amplitude] pairs")
    vib = params.get("vibrato") or {}
    vib_rate, vib_depth = num(vib, "rate", 0, 0, 50), num(vib, "depth", 0, 0, 12)
    trem = params.get("tremolo") or {}
    trem_rate, trem_depth = num(trem, "rate", 0, 0, 50), num(trem, "depth", 0, 0, 1)
    partial_decay = num(params, "partial_decay", 0, 0, 20)

    table = wave_table(shape, partials)
    ratio_log = math.log(f1 / f0) if expo and f0 != f1 else 0.0
    phase = 0.0
    phases = [0.0] * len(partials)
    inharmonic = table is None or (partial_decay > 0 and bool(partials))
    if inharmonic:
        total = sum(abs(a) for _, a in partials) or 1.0
    for i in range(n):
        t = i / n
        f = f0 * math.exp(ratio_log * t) if expo else f0 + (f1 - f0) * t
        if vib_depth:
            f *= 2.0 ** (vib_depth / 12.0 * math.sin(TWO_PI * vib_rate * i / rate))
        if inharmonic:
            # Bell-like partials: each partial decays faster the higher it is.
            s = 0.0
            for j, (r, a) in enumerate(partials):
                phases[j] += TWO_PI * f * r / rate
                d = math.exp(-partial_decay * (r - 1.0) * i / rate) if partial_decay else 1.0
                s += a * d * math.sin(phases[j])
            s /= total
        else:
            phase += f / rate
            phase -= int(phase)
            s = table[int(phase * TABLE_SIZE) % TABLE_SIZE]
        if trem_depth:
            s *= 1.0 - trem_depth * 0.5 * (1.0 + math.sin(TWO_PI * trem_rate * i / rate))
        out[i] = s * env[i] * amp
    return out


def mix_into(buf, samples, offset, wrap=False):
    n = len(buf)
    for i, v in enumerate(samples):
        j = offset + i
        if j >= n:
            if not wrap:
                break
            j %= n
        buf[j] += v


# ---------------------------------------------------------------------------------------- effect


def render_effect(recipe, rate, rng):
    layers = recipe.get("layers")
    if not isinstance(layers, list) or not layers:
        raise RecipeError("an effect needs a non-empty list 'layers'")
    duration = num(recipe, "duration", 0, 0.02, 30)
    buf = array.array("d", bytes(8 * int(duration * rate)))
    for k, layer in enumerate(layers):
        if not isinstance(layer, dict):
            raise RecipeError("layer %d must be an object" % k)
        try:
            start = num(layer, "start", 0, 0, duration)
            length = num(layer, "length", duration - start, 0.001, 30)
            rep = layer.get("repeat") or {}
            count = int(num(rep, "count", 1, 1, 100))
            every = num(rep, "every", length, 0.001, 30)
            # Repeats may shift in pitch ('pitch_step' semitones per repeat).
            step = num(rep, "pitch_step", 0, -24, 24)
            for r in range(count):
                params = layer
                if step and r:
                    f0, f1, _ = frequency_path(layer)
                    g = 2.0 ** (step * r / 12.0)
                    params = dict(layer, freq=[f0 * g, f1 * g])
                mix_into(buf, render_layer(params, length, rate, rng), int((start + r * every) * rate))
        except RecipeError as e:
            raise RecipeError("layer %d: %s" % (k, e))
    return buf


# ----------------------------------------------------------------------------------------- music


def parse_notes(text, where):
    """'C5:1 E5:0.5 r:0.5 C4+E4+G4:4 | ...' -> [(frequencies, beats)]; '|' marks bars, 'r' rests."""
    events = []
    for token in text.replace("|", " ").split():
        if ":" not in token:
            raise RecipeError("%s: note %r needs ':beats'" % (where, token))
        pitch, beats = token.rsplit(":", 1)
        try:
            beats = float(beats)
        except ValueError:
            raise RecipeError("%s: bad length in %r" % (where, token))
        if beats <= 0:
            raise RecipeError("%s: length must be positive in %r" % (where, token))
        freqs = [] if pitch == "r" else [note_frequency(p) for p in pitch.split("+")]
        events.append((freqs, beats))
    return events


def arpeggio_notes(track, where):
    chords = track.get("chords")
    pattern = track.get("pattern", [0, 1, 2, 1])
    if not isinstance(chords, list) or not chords:
        raise RecipeError("%s: an arpeggio needs 'chords'" % where)
    step = num(track, "step", 0.5, 0.05, 8)
    per_chord = num(track, "beats_per_chord", 4, 0.25, 64)
    events = []
    for chord in chords:
        notes = chord.split()
        count = int(round(per_chord / step))
        for i in range(count):
            idx = pattern[i % len(pattern)]
            if not isinstance(idx, int) or not 0 <= idx < len(notes):
                raise RecipeError("%s: pattern index %r does not fit chord %r" % (where, idx, chord))
            events.append(([note_frequency(notes[idx])], step))
    return events


def render_music(recipe, rate, rng):
    tempo = num(recipe, "tempo", 100, 30, 240)
    beats_total = num(recipe, "beats", 0, 1, 1000)
    beat = 60.0 / tempo
    # A loop mixes the tails of its last notes back into its start; a piece that is played once
    # gets 'tail' seconds of room to ring out instead.
    loop = recipe.get("loop", False) is True
    tail = 0.0 if loop else num(recipe, "tail", 1.0, 0, 10)
    n = int(round((beats_total * beat + tail) * rate))
    buf = array.array("d", bytes(8 * n))
    tracks = recipe.get("tracks")
    if not isinstance(tracks, list) or not tracks:
        raise RecipeError("music needs a non-empty list 'tracks'")
    cache = {}
    for k, track in enumerate(tracks):
        where = "track %d" % k
        instrument = track.get("instrument")
        if not isinstance(instrument, dict):
            raise RecipeError("%s: needs an 'instrument' object" % where)
        if "chords" in track:
            events = arpeggio_notes(track, where)
        else:
            notes = track.get("notes")
            if not isinstance(notes, str):
                raise RecipeError("%s: needs 'notes' or 'chords'" % where)
            events = parse_notes(notes, where)
        repeat = int(num(track, "repeat", 1, 1, 100))
        length = sum(b for _, b in events) * repeat
        if abs(length - beats_total) > 1e-6:
            raise RecipeError("%s: lasts %g beats, the piece %g (a loop needs every track to fill it)"
                              % (where, length, beats_total))
        # 'hold' is how long a note sounds relative to its written length (tails ring on).
        hold = num(track, "hold", 1.0, 0.05, 8)
        swing = num(track, "humanize", 0.0, 0, 0.05)
        pos = 0.0
        for _ in range(repeat):
            for freqs, beats in events:
                for f in freqs:
                    dur = beats * beat * hold
                    key = (k, round(f, 3), round(dur, 4))
                    if key not in cache:
                        cache[key] = render_layer(dict(instrument, freq=f), dur, rate, rng)
                    offset = int((pos * beat + rng.uniform(0, swing)) * rate)
                    # In a loop, tails that run past the end come back in at the start: seamless.
                    mix_into(buf, cache[key], offset, wrap=loop)
                pos += beats
    return buf


# ------------------------------------------------------------------------------------------ output


def write_wav(path, buf, rate, peak):
    top = max((abs(v) for v in buf), default=0.0)
    if top <= 0:
        raise RecipeError("the clip is silent")
    scale = peak / top
    data = array.array("h", (int(max(-1.0, min(1.0, v * scale)) * 32767) for v in buf))
    if sys.byteorder != "little":
        data.byteswap()
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(data.tobytes())


def render(kind, recipe, defaults, name):
    rate = int(num(defaults, "sample_rate", 44100, 8000, 96000))
    rate = int(num(recipe, "sample_rate", rate, 8000, 96000))
    peak = 10.0 ** (num(recipe, "peak_db", num(defaults, "peak_db", -3, -40, 0), -40, 0) / 20.0)
    rng = random.Random(name)  # the same recipe always gives the same clip
    buf = render_music(recipe, rate, rng) if kind == "music" else render_effect(recipe, rate, rng)
    return buf, rate, peak


def encode(wav, out, quality):
    tmp = out + ".part.ogg"
    result = subprocess.run(["sox", wav, "-C", str(quality), tmp], stderr=subprocess.PIPE)
    if result.returncode != 0:
        fail("sox failed: " + result.stderr.decode(errors="replace").strip())
    os.replace(tmp, out)


def main():
    args = sys.argv[1:]
    if len(args) == 2:
        src, out = args
        try:
            with open(src, encoding="utf-8") as f:
                clip = json.load(f)
        except (OSError, ValueError) as e:
            fail("cannot read clip source %s: %s" % (src, e))
        kind, recipe, defaults = clip.get("kind"), clip.get("recipe"), clip.get("defaults") or {}
        name, where = clip.get("clip", "?"), "%s, clip \"%s\"" % (clip.get("source", src), clip.get("clip"))
    elif len(args) == 5 and args[0] == "--recipes" and args[2] == "--name":
        try:
            with open(args[1], encoding="utf-8") as f:
                recipes = json.load(f)
        except (OSError, ValueError) as e:
            fail("cannot read %s: %s" % (args[1], e))
        name, out, defaults = args[3], args[4], recipes.get("defaults") or {}
        kind = "music" if name in recipes.get("music", {}) else "effect"
        recipe = recipes.get(kind if kind == "music" else "effects", {}).get(name)
        where = "%s, clip \"%s\"" % (args[1], name)
        if recipe is None:
            fail("%s: no such recipe" % where)
    else:
        fail("usage: synth.py <clip source .json> <output .ogg>")
    if not isinstance(recipe, dict):
        fail("%s: the recipe must be an object" % where)
    try:
        buf, rate, peak = render(kind, recipe, defaults, name)
        os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
        if out.endswith(".wav"):
            write_wav(out, buf, rate, peak)
            return
        with tempfile.TemporaryDirectory(prefix="fb_synth_") as tmp:
            wav = os.path.join(tmp, "clip.wav")
            write_wav(wav, buf, rate, peak)
            encode(wav, out, int(num(defaults, "quality", 4, 0, 10)))
    except RecipeError as e:
        fail("%s: %s" % (where, e))


if __name__ == "__main__":
    main()
