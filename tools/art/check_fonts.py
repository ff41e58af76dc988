#!/usr/bin/env python3
"""Checks the generated font folder: fallback.json parses, every listed file exists, and each
font really has the glyphs of the scripts it claims (read from the font's own character map),
so that every language of the game can be drawn by the chain."""
import json
import os
import struct
import sys

# Sample text per script: the letters that a language of the game needs beyond plain ASCII.
SAMPLES = {
    "Latin": "Four Birthdays ÀÁÂÄÅÆÇÈÉÊËÌÍÎÏÑÒÓÔÖØÙÚÛÜßàáâäåæçèéêëìíîïñòóôöøùúûüÿčďěňřšťůžąćęłńśźżőűășțğışİŀ",
    "Cyrillic": "ПриветЁЖЩЫЭЮЯёжщыэюяЎўІіЇїЄєҐґ",
    "Greek": "ΚαλημέραΑΒΓΔΩάέήίόύώϊϋΐΰς",
    "Hebrew": "שלוםאבגדהוזחטיכלמנסעפצקרשתךםןףץ",
    "Arabic": "مرحباابتثجحخدذرزسشصضطظعغفقكلمنهوي",
    "Devanagari": "नमस्तेअआइईउऊएऐओऔकखगघङचछजझञ",
    "Thai": "สวัสดีกขฃคฅฆงจฉชซฌญฎฏ",
    "Han": "生日快乐四个你好欢迎游戏",
    "Hiragana": "おたんじょうびあいうえお",
    "Katakana": "カタカナアイウエオ",
    "Hangul": "생일축하합니다안녕",
}
REQUIRED = ["Latin", "Cyrillic", "Greek", "Hebrew", "Arabic", "Devanagari", "Thai",
            "Han", "Hiragana", "Katakana", "Hangul"]


def font_offset(data, index):
    if data[:4] == b"ttcf":
        count = struct.unpack(">I", data[8:12])[0]
        if index >= count:
            raise ValueError(f"face index {index} beyond {count} faces")
        return struct.unpack(">I", data[12 + 4 * index:16 + 4 * index])[0]
    if index != 0:
        raise ValueError("face index given for a single-face file")
    return 0


def char_map(path, index):
    """Set of code points mapped by the font's Unicode cmap subtables (formats 4 and 12)."""
    with open(path, "rb") as f:
        data = f.read()
    base = font_offset(data, index)
    num_tables = struct.unpack(">H", data[base + 4:base + 6])[0]
    cmap = None
    for i in range(num_tables):
        rec = base + 12 + 16 * i
        tag, _, off, _ = struct.unpack(">4sIII", data[rec:rec + 16])
        if tag == b"cmap":
            cmap = off
    if cmap is None:
        raise ValueError("no cmap table")
    codes = set()
    n = struct.unpack(">H", data[cmap + 2:cmap + 4])[0]
    for i in range(n):
        pid, eid, off = struct.unpack(">HHI", data[cmap + 4 + 8 * i:cmap + 12 + 8 * i])
        if not (pid == 0 or (pid == 3 and eid in (1, 10))):
            continue
        t = cmap + off
        fmt = struct.unpack(">H", data[t:t + 2])[0]
        if fmt == 4:
            segx2 = struct.unpack(">H", data[t + 6:t + 8])[0]
            seg = segx2 // 2
            ends = struct.unpack(f">{seg}H", data[t + 14:t + 14 + segx2])
            starts = struct.unpack(f">{seg}H", data[t + 16 + segx2:t + 16 + 2 * segx2])
            deltas = struct.unpack(f">{seg}h", data[t + 16 + 2 * segx2:t + 16 + 3 * segx2])
            ro_base = t + 16 + 3 * segx2
            ranges = struct.unpack(f">{seg}H", data[ro_base:ro_base + segx2])
            for s in range(seg):
                for c in range(starts[s], ends[s] + 1):
                    if c == 0xFFFF:
                        continue
                    if ranges[s] == 0:
                        glyph = (c + deltas[s]) & 0xFFFF
                    else:
                        g_at = ro_base + 2 * s + ranges[s] + 2 * (c - starts[s])
                        glyph = struct.unpack(">H", data[g_at:g_at + 2])[0]
                        if glyph:
                            glyph = (glyph + deltas[s]) & 0xFFFF
                    if glyph:
                        codes.add(c)
        elif fmt == 12:
            groups = struct.unpack(">I", data[t + 12:t + 16])[0]
            for g in range(groups):
                start, end, _ = struct.unpack(">III", data[t + 16 + 12 * g:t + 28 + 12 * g])
                codes.update(range(start, end + 1))
    return codes


def main():
    folder = sys.argv[1]
    errors = []
    try:
        with open(os.path.join(folder, "fallback.json"), encoding="utf-8") as f:
            chain = json.load(f)["chain"]
    except (OSError, ValueError, KeyError) as e:
        print(f"fallback.json unreadable: {e}")
        return 1
    if not chain:
        print("fallback.json: empty chain")
        return 1
    covered = set()
    maps = []
    for entry in chain:
        for key in ("file", "bold"):
            name = entry.get(key)
            if name is None:
                continue
            path = os.path.join(folder, name)
            try:
                cmap = char_map(path, entry.get("index", 0))
            except (OSError, ValueError, struct.error) as e:
                errors.append(f"{name}: cannot read character map: {e}")
                continue
            if key == "file":
                maps.append(cmap)
            for script in entry.get("scripts", []):
                sample = SAMPLES.get(script)
                if sample is None:
                    errors.append(f"{name}: unknown script {script}")
                    continue
                missing = [c for c in sample if c != " " and ord(c) not in cmap]
                if missing:
                    errors.append(f"{name}: claims {script} but lacks {''.join(missing)}")
                elif key == "file":
                    covered.add(script)
    for script in REQUIRED:
        if script not in covered:
            errors.append(f"no font of the chain covers {script}")
        # Whatever the claims say, the chain as a whole must draw every sample letter.
        lacking = [c for c in SAMPLES[script] if c != " " and not any(ord(c) in m for m in maps)]
        if lacking:
            errors.append(f"chain cannot draw {script} letters {''.join(lacking)}")
    if maps and not all(ord(c) in maps[0] for c in "Four Birthdays0123456789"):
        errors.append("the default font cannot draw the title")
    for e in errors:
        print(e)
    print(f"{len(chain)} fonts in the chain, {len(errors)} problems")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
