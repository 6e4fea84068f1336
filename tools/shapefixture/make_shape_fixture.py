#!/usr/bin/env python3
"""Shapes every text of every language file with HarfBuzz's own hb-shape, in
the launcher's bundled faces, into a JSON fixture the shaping test compares
the launcher's drawn glyphs with.

    make_shape_fixture.py LANG_DIR FONT_DIR OUTPUT

A text is read as the launcher reads it ("\\r" and "\\n" written as backslash
sequences become real characters) and cut into lines at line feeds; each line
into runs of one direction and one script, shaped by hb-shape with the
direction and script given, and the runs put into visual order. Directions
are resolved from Unicode's own bidirectional classes: the paragraph reads
right to left when its first strong letter does; neutrals between letters of
one direction take it, else the paragraph's; numbers in a right-to-left
paragraph (or after right-to-left letters) read left to right inside it.
"""
import json
import os
import subprocess
import sys
import tempfile
import unicodedata

# The faces as GDI names them, and their files.
FACES = {
    "Tarnvale Sans CN Regular": "SourceHanSansCNRegular.ttf",
    "Tarnvale Sans CN Bold": "SourceHanSansCNBold.ttf",
}

# Unicode character-name prefixes to ISO 15924 script tags, for the scripts
# the language files use. Letters and marks of other names count as their
# neighbours' (as HarfBuzz's Common and Inherited do).
SCRIPTS = {
    "LATIN": "Latn", "ARABIC": "Arab", "THAI": "Thai", "CJK": "Hani",
    "HIRAGANA": "Hira", "KATAKANA": "Kana", "HANGUL": "Hang", "CYRILLIC": "Cyrl",
    "GREEK": "Grek", "HEBREW": "Hebr",
}


def read_texts(path):
    texts = []
    with open(path, encoding="utf-8-sig") as f:
        for raw in f:
            line = raw.strip()
            if not line or line.startswith(";") or "=" not in line:
                continue
            key, value = line.split("=", 1)
            key, value = key.strip(), value.strip()
            if value:
                texts.append((key, value.replace("\\r", "\r").replace("\\n", "\n")))
    return texts


def levels_of(line):
    """The embedding level of every character of one line."""
    # Clusters: a character with the non-spacing marks after it.
    clusters = []
    for i, c in enumerate(line):
        if unicodedata.bidirectional(c) == "NSM" and clusters:
            clusters[-1][1] = i + 1
        else:
            clusters.append([i, i + 1, unicodedata.bidirectional(c)])
    kinds = [k for _, _, k in clusters]
    first = next((k for k in kinds if k in ("L", "R", "AL")), "L")
    rtl = first in ("R", "AL")
    base = 1 if rtl else 0
    strong = [None] * len(clusters)
    level = [None] * len(clusters)
    previous = base
    for i, kind in enumerate(kinds):
        if kind in ("R", "AL"):
            strong[i] = previous = 1
            level[i] = 1
        elif kind == "L":
            strong[i] = previous = 0
            level[i] = 2 if rtl else 0
        elif kind in ("EN", "AN"):
            strong[i] = 0 if previous == 0 else 1
            level[i] = 2 if (rtl or previous == 1) else 0
    i = 0
    while i < len(clusters):
        if strong[i] is not None:
            i += 1
            continue
        end = i
        while end < len(clusters) and strong[end] is None:
            end += 1
        before = base if i == 0 else strong[i - 1]
        after = base if end == len(clusters) else strong[end]
        direction = before if before == after else base
        for k in range(i, end):
            level[k] = 1 if direction == 1 else (2 if rtl else 0)
        i = end
    k = len(clusters) - 1
    while k >= 0 and strong[k] is None and line[clusters[k][0]] in " \t\u00a0":
        level[k] = base
        k -= 1
    levels = []
    for (start, end, _), lvl in zip(clusters, level):
        levels += [lvl] * (end - start)
    return levels


def script_of(c):
    if unicodedata.category(c)[0] not in "LM" or unicodedata.category(c) == "Mn":
        return None
    name = unicodedata.name(c, "")
    first = name.split(" ")[0]
    return SCRIPTS.get(first)


def runs_of(line):
    levels = levels_of(line)
    runs = []  # [start, end, level, script]
    for i, c in enumerate(line):
        script = script_of(c)
        if (not runs or runs[-1][2] != levels[i]
                or (script and runs[-1][3] and script != runs[-1][3])):
            runs.append([i, i + 1, levels[i], script])
        else:
            runs[-1][1] = i + 1
            if not runs[-1][3]:
                runs[-1][3] = script
    # visual order: reverse every sequence at or above each level
    highest = max((r[2] for r in runs), default=0)
    for lvl in range(highest, 0, -1):
        i = 0
        while i < len(runs):
            if runs[i][2] < lvl:
                i += 1
                continue
            end = i
            while end < len(runs) and runs[end][2] >= lvl:
                end += 1
            runs[i:end] = runs[i:end][::-1]
            i = end
    return runs


def shape_all(font, pieces):
    """Glyph ids for each (text, direction, script) piece, batched by options."""
    results = {}
    groups = {}
    for piece in pieces:
        groups.setdefault(piece[1:], []).append(piece[0])
    for (direction, script), texts in groups.items():
        texts = sorted(set(texts))
        with tempfile.NamedTemporaryFile("w", encoding="utf-8", suffix=".txt", delete=False) as f:
            f.write("\n".join(texts) + "\n")
            name = f.name
        try:
            args = ["hb-shape", "--output-format=json", "--no-glyph-names", "--no-positions",
                    "--no-clusters", "--direction=" + direction, "--text-file=" + name]
            if script:
                args.append("--script=" + script)
            args.append(font)
            out = subprocess.run(args, check=True, capture_output=True, text=True,
                                 env=dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")).stdout
        finally:
            os.unlink(name)
        lines = [l for l in out.splitlines() if l.strip()]
        if len(lines) != len(texts):
            sys.exit("hb-shape gave %d results for %d texts" % (len(lines), len(texts)))
        for text, result in zip(texts, lines):
            results[(text, direction, script)] = [g["g"] for g in json.loads(result)]
    return results


def main():
    lang_dir, font_dir, output = sys.argv[1:4]
    entries = []
    for file in sorted(os.listdir(lang_dir)):
        if file.endswith(".ini"):
            for key, text in read_texts(os.path.join(lang_dir, file)):
                entries.append({"lang": file[:-4], "id": key, "text": text})
    pieces = set()
    layouts = {}
    for entry in entries:
        for line in entry["text"].split("\n"):
            if line.endswith("\r"):
                line = line[:-1]
            if not line or line in layouts:
                continue
            runs = []
            for start, end, level, script in runs_of(line):
                piece = (line[start:end], "rtl" if level % 2 else "ltr", script or "")
                runs.append(piece)
                pieces.add(piece)
            layouts[line] = runs
    fixture = {"texts": entries, "faces": {}}
    for face, file in FACES.items():
        shaped = shape_all(os.path.join(font_dir, file), sorted(pieces))
        fixture["faces"][face] = {
            line: [g for piece in runs for g in shaped[piece]] for line, runs in layouts.items()
        }
    os.makedirs(os.path.dirname(output), exist_ok=True)
    with open(output, "w", encoding="utf-8") as f:
        json.dump(fixture, f, ensure_ascii=False)


if __name__ == "__main__":
    main()
