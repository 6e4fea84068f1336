"""The texts of a language file as the launcher reads them, for the tools
that make the text tests' fixtures (tools/thaibreaks, tools/shapefixture).

A line "KEY=value" gives a text; blank lines, lines starting with ";" and
lines without "=" are passed over, as are keys without a value. "\\r" and
"\\n" written as backslash sequences become real characters.
"""


def read_texts(path):
    """[(key, text)] of the language file at `path`, in file order."""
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
