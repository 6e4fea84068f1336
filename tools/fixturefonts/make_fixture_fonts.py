#!/usr/bin/python3
"""Makes the text tests' fixture fonts: copies of font files under a face
name of their own, so a test can put two different files behind one name
(a font updated, or a skin's face replaced by another file) and see which
one the launcher shapes with.

    make_fixture_fonts.py OUTPUT_FOLDER FACE_NAME SOURCE.ttf:OUTPUT.ttf ...

Each output is its source with a new 'name' table (family FACE_NAME, style
"Regular", full, unique and PostScript names made from it, for Windows and
Macintosh) and the file's checksums made again; every other table is copied
byte for byte. Plain Python, so the build needs no font library.
"""
import os
import struct
import sys


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def name_table(family):
    postscript = "".join(c for c in family if c.isalnum()) + "-Regular"
    names = {1: family, 2: "Regular", 3: postscript, 4: family, 6: postscript}
    records = []
    strings = b""
    # Macintosh Roman (ASCII names only) first, then Windows Unicode: the
    # records sorted by platform, encoding, language and name id.
    for platform, encoding, language, codec in ((1, 0, 0, "latin-1"), (3, 1, 0x409, "utf-16-be")):
        for name_id, text in sorted(names.items()):
            data = text.encode(codec)
            records.append(struct.pack(">6H", platform, encoding, language, name_id, len(data),
                                       len(strings)))
            strings += data
    header = struct.pack(">3H", 0, len(records), 6 + 12 * len(records))
    return header + b"".join(records) + strings


def renamed(font, family):
    version, count = struct.unpack(">IH", font[:6])
    if version not in (0x00010000, 0x4F54544F, 0x74727565):
        raise ValueError("not a single TrueType or OpenType font")
    tables = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", font[12 + 16 * i:28 + 16 * i])
        tables[tag] = bytearray(font[offset:offset + length])
    tables[b"name"] = bytearray(name_table(family))
    head = tables[b"head"]
    head[8:12] = b"\0\0\0\0"  # checkSumAdjustment, made again below
    directory = bytearray(font[:12])
    body = b""
    offset = 12 + 16 * len(tables)
    for tag in sorted(tables):
        data = bytes(tables[tag])
        directory += struct.pack(">4sIII", tag, checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    whole = bytes(directory) + body
    adjustment = (0xB1B0AFBA - checksum(whole)) & 0xFFFFFFFF
    head_offset = offset + sum(len(tables[t]) + (-len(tables[t]) % 4)
                               for t in sorted(tables) if t < b"head")
    return whole[:head_offset + 8] + struct.pack(">I", adjustment) + whole[head_offset + 12:]


def main():
    folder, family = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    for pair in sys.argv[3:]:
        source, output = pair.rsplit(":", 1)
        with open(source, "rb") as f:
            font = f.read()
        with open(os.path.join(folder, output), "wb") as f:
            f.write(renamed(font, family))


if __name__ == "__main__":
    main()
