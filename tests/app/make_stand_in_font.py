#!/usr/bin/env python3
"""Writes a tiny but complete TrueType font whose family is FACE, for tests
that install fonts: Windows accepts, registers and lists it like any other
font, while the real font files stay out of the test build.

usage: make_stand_in_font.py FACE BOLD(0|1) OUTPUT
"""
import struct
import sys


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def name_table(face, bold):
    style = "Bold" if bold else "Regular"
    postscript = "".join(c for c in face if c.isascii() and c.isalnum()) or "StandIn"
    names = {1: face, 2: style, 3: "Tarnvale stand-in " + face, 4: face, 6: postscript + "-" + style}
    records = b""
    strings = b""
    for name_id, text in sorted(names.items()):
        data = text.encode("utf-16-be")
        records += struct.pack(">6H", 3, 1, 0x409, name_id, len(data), len(strings))
        strings += data
    count = len(names)
    return struct.pack(">3H", 0, count, 6 + 12 * count) + records + strings


def cmap_table():
    # Format 4: the space maps to glyph 1, everything else to .notdef.
    segments = [(0x20, 0x20, (1 - 0x20) & 0xFFFF), (0xFFFF, 0xFFFF, 1)]
    seg_x2 = 2 * len(segments)
    search = 2 * 2 ** (len(segments).bit_length() - 1)
    selector = (len(segments).bit_length() - 1)
    body = struct.pack(">4H", seg_x2, search, selector, seg_x2 - search)
    body += b"".join(struct.pack(">H", end) for _, end, _ in segments)
    body += struct.pack(">H", 0)
    body += b"".join(struct.pack(">H", start) for start, _, _ in segments)
    body += b"".join(struct.pack(">H", delta) for _, _, delta in segments)
    body += b"".join(struct.pack(">H", 0) for _ in segments)
    subtable = struct.pack(">3H", 4, 6 + len(body), 0) + body
    return struct.pack(">2H", 0, 1) + struct.pack(">2HI", 3, 1, 12) + subtable


def build(face, bold):
    # Glyph 0: a box; glyph 1: the empty space.
    box = struct.pack(">5h", 1, 0, 0, 400, 700) + struct.pack(">HH", 3, 0)
    box += bytes([1, 1, 1, 1])
    box += struct.pack(">4h", 0, 0, 400, 0) + struct.pack(">4h", 0, 700, 0, -700)
    box += b"\0" * (len(box) % 2)
    glyf = box
    loca = struct.pack(">3H", 0, len(box) // 2, len(box) // 2)
    hmtx = struct.pack(">2H", 500, 0) + struct.pack(">2H", 250, 0)
    head = struct.pack(">IIIIHHQQhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B, 1000,
                       0, 0, 0, 0, 400, 700, 1 if bold else 0, 8, 2, 0, 0)
    hhea = struct.pack(">Ihhh H hhh hhh 5h H", 0x00010000, 800, -200, 0, 500, 0, 0, 400, 1, 0, 0,
                       0, 0, 0, 0, 0, 2)
    maxp = struct.pack(">I14H", 0x00010000, 2, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
    os2 = struct.pack(">HhHHH10h", 3, 500, 700 if bold else 400, 5, 0,
                      650, 700, 0, 140, 650, 700, 0, 480, 50, 250)
    os2 += struct.pack(">h", 0) + bytes(10) + struct.pack(">4I", 1, 0, 0, 0) + b"NONE"
    os2 += struct.pack(">3H", 0x20 if bold else 0x40, 0x20, 0x20)
    os2 += struct.pack(">3hHH", 800, -200, 0, 800, 200)
    os2 += struct.pack(">2I", 1, 0) + struct.pack(">2h3H", 500, 700, 0, 0x20, 1)
    post = struct.pack(">IihhI4I", 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0)
    tables = {b"OS/2": os2, b"cmap": cmap_table(), b"glyf": glyf, b"head": head, b"hhea": hhea,
              b"hmtx": hmtx, b"loca": loca, b"maxp": maxp, b"name": name_table(face, bold),
              b"post": post}
    count = len(tables)
    power = 2 ** (count.bit_length() - 1)
    header = struct.pack(">IHHHH", 0x00010000, count, power * 16, count.bit_length() - 1,
                         count * 16 - power * 16)
    offset = 12 + 16 * count
    directory = b""
    data = b""
    for tag in sorted(tables):
        table = tables[tag]
        directory += struct.pack(">4sIII", tag, checksum(table), offset + len(data), len(table))
        data += table + b"\0" * (-len(table) % 4)
    font = bytearray(header + directory + data)
    head_offset = offset + sum(len(t) + (-len(t) % 4) for tag, t in sorted(tables.items())
                               if tag < b"head")
    struct.pack_into(">I", font, head_offset + 8, (0xB1B0AFBA - checksum(bytes(font))) & 0xFFFFFFFF)
    return bytes(font)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    with open(sys.argv[3], "wb") as output:
        output.write(build(sys.argv[1], sys.argv[2] == "1"))


if __name__ == "__main__":
    main()
