#!/usr/bin/env python3
"""Puts the download page's figure lines, in the Arabic language file's own
texts, into visual order with GNU FriBidi's command-line tool (Debian's
libfribidi-bin) and writes them into a JSON fixture the mirroring test holds
the launcher's drawn lines to.

    make_figure_bidi.py LANG_FILE OUTPUT

The lines are those the download page writes while a download runs: the
info line ("STRING_DOWNLOAD_ASSET" and "STRING_DOWNLOAD_LAUNCHER" filled
with the percentage and the done and total sizes), the speed
("STRING_DOWNLOAD_SPEED") and the time left ("STRING_DOWNLOAD_TIME"). The
figures are formatted as the page formats them: sizes as "%5.2fG", "%5.2fM"
or "%5.2fKB" of the byte count divided in single precision, the percentage
as "%5.2f%%" of done/total*100 in single precision, the time as
"%02d:%02d:%02d". Each entry keeps the numbers it was made from, so the test
makes the same line with the launcher's own functions and checks that it is
this one.

For each line the fixture keeps FriBidi's visual string ("fribidi --nopad
--nobreak", mirrored brackets and all) and its tokens: every run of Arabic
letters and marks (presentation forms included, since FriBidi joins them) is
one "A", every other character is itself. A glyph id cannot tell which
Arabic form was drawn, but it does tell a digit, a sign and which bracket.
"""
import json
import os
import struct
import subprocess
import sys
import unicodedata

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "langtexts"))
from language_texts import read_texts  # noqa: E402

KIB = 1024
MIB = 1 << 20
GIB = 1 << 30


def f32(x):
    """`x` rounded to single precision, as the launcher's float arithmetic
    rounds each step."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def size_text(count):
    n = f32(float(count))
    if count >= GIB:
        return "%5.2fG" % f32(n / GIB)
    if count >= MIB:
        return "%5.2fM" % f32(n / MIB)
    return "%5.2fKB" % f32(n / KIB)


def percent_part(done, total):
    p = f32(f32(f32(float(done)) / f32(float(total))) * 100.0)
    return "%5.2f%% (%s/%s)" % (p, size_text(done), size_text(total))


def time_text(seconds):
    hours = seconds // 3600
    rest = seconds - hours * 3600
    return "%02d:%02d:%02d" % (hours, rest // 60, rest % 60)


def fill(template, value):
    """The template with its first "%ls" replaced by `value` as plain text,
    as the launcher fills a translation."""
    at = template.find("%ls")
    return template if at < 0 else template[:at] + value + template[at + 3:]


def figure_lines(texts):
    """[(kind, numbers, line)] of every figure line the test draws."""
    lines = []
    # Sizes done from 0.00 to 99.99 (below a mebibyte the page writes
    # kibibytes), each hundredth, of a total of 99.99M: percentages from
    # " 0.00" to "100.00", sizes with and without the padding blank.
    total = round(99.99 * MIB)
    for k in range(0, 10000):
        done = round(k * MIB / 100)
        lines.append(("asset", [done, total], fill(texts["STRING_DOWNLOAD_ASSET"],
                                                    percent_part(done, total))))
    # The launcher's own update, and sizes in gibibytes, more sparsely.
    for k in range(0, 10000, 97):
        done = round(k * MIB / 100)
        lines.append(("launcher", [done, total], fill(texts["STRING_DOWNLOAD_LAUNCHER"],
                                                      percent_part(done, total))))
    total_g = round(30.47 * GIB)
    for k in range(100, 3048, 13):
        done = round(k * GIB / 100)
        lines.append(("asset", [done, total_g], fill(texts["STRING_DOWNLOAD_ASSET"],
                                                      percent_part(done, total_g))))
    # Speeds: kibibytes from 0.00 to 999.99, mebibytes from 1.00 to 99.99.
    for k in range(0, 100000, 53):
        count = round(k * KIB / 100)
        lines.append(("speed", [count], fill(texts["STRING_DOWNLOAD_SPEED"], size_text(count))))
    for k in range(100, 10000, 31):
        count = round(k * MIB / 100)
        lines.append(("speed", [count], fill(texts["STRING_DOWNLOAD_SPEED"], size_text(count))))
    # Times left, up to past a hundred hours.
    for seconds in list(range(0, 400000, 613)) + [59, 60, 3599, 3600, 359999, 360000]:
        lines.append(("time", [seconds], fill(texts["STRING_DOWNLOAD_TIME"], time_text(seconds))))
    return lines


def is_arabic(c):
    name = unicodedata.name(c, "")
    return name.startswith("ARABIC") or unicodedata.bidirectional(c) in ("AL", "NSM")


def tokens(visual):
    out = []
    for c in visual:
        if is_arabic(c):
            if not out or out[-1] != "A":
                out.append("A")
        else:
            out.append(c)
    return "".join(out)


def fribidi_visual(lines):
    args = ["fribidi", "--nopad", "--nobreak"]
    out = subprocess.run(args, input="\n".join(lines) + "\n", check=True, capture_output=True,
                         text=True, env=dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")).stdout
    rows = out.split("\n")
    if len(rows) < len(lines):
        sys.exit("fribidi gave %d rows for %d lines" % (len(rows), len(lines)))
    return rows[:len(lines)]


def main():
    lang_file, output = sys.argv[1:3]
    texts = dict(read_texts(lang_file))
    lines = figure_lines(texts)
    visual = fribidi_visual([line for _, _, line in lines])
    entries = []
    for (kind, numbers, line), seen in zip(lines, visual):
        if "A" in line or not any(is_arabic(c) for c in line):
            sys.exit("the line %r is not an Arabic figure line" % line)
        entries.append({"kind": kind, "numbers": numbers, "text": line, "visual": seen,
                        "tokens": tokens(seen)})
    os.makedirs(os.path.dirname(output), exist_ok=True)
    with open(output, "w", encoding="utf-8") as f:
        json.dump({"lines": entries}, f, ensure_ascii=False)


if __name__ == "__main__":
    main()
