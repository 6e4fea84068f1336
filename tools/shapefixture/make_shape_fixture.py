#!/usr/bin/env python3
"""Shapes every text of every language file with HarfBuzz's own hb-shape, in
the launcher's bundled faces, into a JSON fixture the shaping test compares
the launcher's drawn glyphs with.

    make_shape_fixture.py LANG_DIR FONT_DIR OUTPUT

A text is read as the launcher reads it ("\\r" and "\\n" written as backslash
sequences become real characters); a text with a place for a figure is also
filled with each figure the windows put there (sizes, speeds, times,
versions, percentages), as the launcher fills it. Each text is cut into
lines at line feeds; each line is put into visual order by GNU FriBidi's
own command-line tool (Debian's libfribidi-bin), a paragraph without strong
letters reading as its text's first strong letter; its runs of one level
are cut into runs of one script, shaped by hb-shape with the direction and
script given, and laid out in FriBidi's order.
"""
import json
import os
import subprocess
import sys
import tempfile
import unicodedata

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "langtexts"))
from language_texts import read_texts  # noqa: E402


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


# The figures the windows fill into "%ls" and "%s", formatted as they format
# them: a download's percentage with its sizes (percent sign first in one
# language), a speed, a time left, versions, a size needed.
FIGURES = [
    "42.50% ( 1.02G/ 2.40G)", "%42.50 ( 1.02G/ 2.40G)", "23.67% ( 7.10M/30.00M)",
    " 5.25M", "200.79KB", "00:04:29", "00:01:56", "00:00:24", "2.0.17", "1.0.77.0.2",
    "1.4.2", " 4.00G",
]


def fill_one(text, value):
    """The text with its first "%ls" or "%s" replaced by `value` and "%%"
    read as "%", as the launcher fills a translation."""
    out = []
    filled = False
    i = 0
    while i < len(text):
        if text.startswith("%%", i):
            out.append("%")
            i += 2
        elif not filled and text.startswith("%ls", i):
            out.append(value)
            filled = True
            i += 3
        elif not filled and text.startswith("%s", i):
            out.append(value)
            filled = True
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def first_strong_is_rtl(text):
    for c in text:
        kind = unicodedata.bidirectional(c)
        if kind in ("R", "AL"):
            return True
        if kind == "L":
            return False
    return False


def fribidi_orders(lines, rtl_fallback):
    """FriBidi's levels and visual-to-logical map of every line."""
    if not lines:
        return {}
    args = ["fribidi", "--nopad", "--nobreak", "--novisual", "--vtol", "--levels",
            "--wrtl" if rtl_fallback else "--wltr"]
    out = subprocess.run(args, input="\n".join(lines) + "\n", check=True, capture_output=True,
                         text=True, env=dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")).stdout
    rows = out.split("\n")
    if len(rows) < 2 * len(lines):
        sys.exit("fribidi gave %d rows for %d lines" % (len(rows), len(lines)))
    orders = {}
    for k, line in enumerate(lines):
        vtol = [int(v) for v in rows[2 * k].split()]
        levels = [int(v) for v in rows[2 * k + 1].split()]
        if len(vtol) != len(line) or len(levels) != len(line):
            sys.exit("fribidi's maps do not fit %r" % line)
        orders[line] = (vtol, levels)
    return orders


def script_of(c):
    if unicodedata.category(c)[0] not in "LM" or unicodedata.category(c) == "Mn":
        return None
    name = unicodedata.name(c, "")
    first = name.split(" ")[0]
    return SCRIPTS.get(first)


def runs_of(line, vtol, levels):
    """The runs of one line in visual order: FriBidi's runs of one level,
    each cut where the script changes (a right-to-left run's pieces from its
    end); characters of no script go with the piece they are in."""
    # FriBidi's tool always puts a right-to-left letter's marks after it in
    # visual order (rule L3, for display without a shaper); the shaper wants
    # them where the run's order puts them, before it.
    vtol = list(vtol)
    i = 0
    while i < len(vtol):
        end = i + 1
        while (end < len(vtol) and levels[vtol[i]] % 2 and vtol[end] == vtol[end - 1] + 1
               and unicodedata.bidirectional(line[vtol[end]]) == "NSM"):
            end += 1
        vtol[i:end] = vtol[i:end][::-1]
        i = end
    bidi_runs = []  # [first, last] logical indices in visual order
    for position, logical in enumerate(vtol):
        if bidi_runs:
            first, last = bidi_runs[-1]
            step = -1 if levels[logical] % 2 else 1
            if levels[logical] == levels[last] and logical == last + step:
                bidi_runs[-1][1] = logical
                continue
        bidi_runs.append([logical, logical])
    runs = []  # [start, end, level, script]
    for first, last in bidi_runs:
        start, end = min(first, last), max(first, last) + 1
        level = levels[start]
        pieces = []
        for i in range(start, end):
            script = script_of(line[i])
            if not pieces or (script and pieces[-1][3] and script != pieces[-1][3]):
                pieces.append([i, i + 1, level, script])
            else:
                pieces[-1][1] = i + 1
                if not pieces[-1][3]:
                    pieces[-1][3] = script
        runs += pieces[::-1] if level % 2 else pieces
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
                entry = {"lang": file[:-4], "id": key, "text": text}
                if "%s" in text or "%ls" in text:
                    entry["filled"] = [fill_one(text, figure) for figure in FIGURES]
                entries.append(entry)
    # Each line with the fallback direction of its text.
    lines = {False: set(), True: set()}
    for entry in entries:
        for text in [entry["text"]] + entry.get("filled", []):
            rtl = first_strong_is_rtl(text)
            for line in text.split("\n"):
                if line.endswith("\r"):
                    line = line[:-1]
                if line:
                    lines[rtl].add(line)
    pieces = set()
    layouts = {}
    for rtl in (False, True):
        for line, (vtol, levels) in fribidi_orders(sorted(lines[rtl]), rtl).items():
            runs = []
            for start, end, level, script in runs_of(line, vtol, levels):
                piece = (line[start:end], "rtl" if level % 2 else "ltr", script or "")
                runs.append(piece)
                pieces.add(piece)
            if line in layouts and layouts[line] != runs:
                sys.exit("the line %r reads two ways" % line)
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
