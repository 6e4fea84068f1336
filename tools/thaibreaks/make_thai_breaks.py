#!/usr/bin/env python3
"""Where libthai breaks every paragraph of every text of the Thai language
file, as JSON for the wrapping test.

    make_thai_breaks.py THAI_BREAKS_TOOL TH_INI OUTPUT

A text is read as the launcher reads it ("\\r" and "\\n" written as backslash
sequences become real characters) and cut into paragraphs at line feeds;
each paragraph goes to the tool, whose break positions (in characters) are
kept with it, and so are the places inside a word where it splits into
words of libthai's dictionary on both sides (a compound such as
"ล่วง|หน้า", which other dictionaries break). Thai letters are all in the Basic Multilingual Plane, so the
positions are UTF-16 offsets too.
"""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "langtexts"))
from language_texts import read_texts  # noqa: E402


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
    # Every piece of every word, asked of the dictionary in one go: a word
    # splits where both sides are words of the dictionary, or runs of them.
    def is_thai(c):
        return "\u0e00" <= c <= "\u0e7f"
    words = []  # (paragraph, a, b)
    queries = set()
    for entry in entries:
        for paragraph in entry["paragraphs"]:
            text = paragraph["text"]
            edges = [0] + paragraph["breaks"] + [len(text)]
            for a, b in zip(edges, edges[1:]):
                b = a + len(text[a:b].rstrip())  # the spaces after a word
                if b - a > 1 and all(is_thai(c) for c in text[a:b]):
                    words.append((paragraph, a, b))
                    queries.update(text[i:j] for i in range(a, b) for j in range(i + 1, b + 1))
    asked = sorted(queries)
    answers = subprocess.run([tool, "--words"], input="\n".join(asked) + "\n", check=True,
                             capture_output=True, text=True,
                             env=dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")).stdout.split()
    if len(answers) < len(asked):
        sys.exit("the dictionary gave %d answers for %d texts" % (len(answers), len(asked)))
    known = {text for text, answer in zip(asked, answers) if answer == "1"}

    def words_only(piece):
        """Whether `piece` is a run of dictionary words."""
        whole = [True] + [False] * len(piece)
        for j in range(1, len(piece) + 1):
            whole[j] = any(whole[i] and piece[i:j] in known for i in range(j))
        return whole[len(piece)]

    for entry in entries:
        for paragraph in entry["paragraphs"]:
            paragraph["splits"] = []
    for paragraph, a, b in words:
        text = paragraph["text"]
        paragraph["splits"] += [p for p in range(a + 1, b)
                                if words_only(text[a:p]) and words_only(text[p:b])]
    os.makedirs(os.path.dirname(output), exist_ok=True)
    with open(output, "w", encoding="utf-8") as f:
        json.dump({"texts": entries}, f, ensure_ascii=False)


if __name__ == "__main__":
    main()
