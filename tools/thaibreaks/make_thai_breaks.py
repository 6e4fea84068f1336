#!/usr/bin/env python3
"""Where libthai breaks every paragraph of every text of the Thai language
file, as JSON for the wrapping test.

    make_thai_breaks.py THAI_BREAKS_TOOL TH_INI OUTPUT

A text is read as the launcher reads it ("\\r" and "\\n" written as backslash
sequences become real characters) and cut into paragraphs at line feeds;
each paragraph goes to the tool, whose break positions (in characters) are
kept with it. Thai letters are all in the Basic Multilingual Plane, so the
positions are UTF-16 offsets too.
"""
import json
import os
import subprocess
import sys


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


def main():
    tool, ini, output = sys.argv[1:4]
    entries = []
    paragraphs = []
    for key, text in read_texts(ini):
        pieces = [p[:-1] if p.endswith("\r") else p for p in text.split("\n")]
        entries.append({"id": key, "text": text, "paragraphs": pieces})
        paragraphs += pieces
    out = subprocess.run([tool], input="\n".join(paragraphs) + "\n", check=True,
                         capture_output=True, text=True,
                         env=dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")).stdout
    rows = out.split("\n")
    if len(rows) < len(paragraphs):
        sys.exit("the breaker gave %d rows for %d paragraphs" % (len(rows), len(paragraphs)))
    k = 0
    for entry in entries:
        entry["paragraphs"] = [
            {"text": p, "breaks": [int(v) for v in rows[k + i].split()]}
            for i, p in enumerate(entry["paragraphs"])
        ]
        k += len(entry["paragraphs"])
    os.makedirs(os.path.dirname(output), exist_ok=True)
    with open(output, "w", encoding="utf-8") as f:
        json.dump({"texts": entries}, f, ensure_ascii=False)


if __name__ == "__main__":
    main()
