#!/usr/bin/env python3
"""Makes the launcher's patch files from a real diff engine's output.

Debian's `bsdiff` writes BSDIFF40 patches: a 32-byte header and three bzip2
streams (control triples, diff bytes, extra bytes). The launcher reads its own
format: two little-endian 32-bit sizes (inflated and compressed length), then
one zlib stream holding a BSDIFN40 image whose header carries the raw lengths
of the control and diff blocks and the new size, followed by the three blocks
uncompressed.

    make_patch.py convert BSDIFF40_PATCH OUT_PATCH
    make_patch.py diff OLD NEW OUT_PATCH [--bsdiff-out PATH]

`diff` runs `bsdiff OLD NEW` and converts its output; --bsdiff-out keeps the
BSDIFF40 patch (for `bspatch`). bsdiff cannot read an empty file; for an empty
old or new file the maker writes the BSDIFF40 patch itself (no triple, or one
extra run), which `bspatch` applies as usual. Standard library only.
"""

import argparse
import bz2
import os
import struct
import subprocess
import sys
import tempfile
import zlib

BSDIFF_MAGIC = b"BSDIFF40"
IMAGE_MAGIC = b"BSDIFN40"
# Every size and position the launcher reads is signed 32-bit.
LIMIT = 1 << 31


class PatchError(Exception):
    pass


def read_number(data, offset):
    """Sign-and-magnitude 8-byte number, as bsdiff writes it."""
    raw = data[offset:offset + 8]
    if len(raw) != 8:
        raise PatchError("number cut short at offset %d" % offset)
    magnitude = int.from_bytes(raw, "little") & ((1 << 63) - 1)
    return -magnitude if raw[7] & 0x80 else magnitude


def write_number(value):
    if not -LIMIT < value < LIMIT:
        raise PatchError("number %d is outside the launcher's 32-bit range" % value)
    encoded = bytearray(abs(value).to_bytes(8, "little"))
    if value < 0:
        encoded[7] |= 0x80
    return bytes(encoded)


def bsdiff_to_image(patch):
    """The BSDIFN40 image equivalent to a BSDIFF40 patch."""
    if len(patch) < 32 or patch[:8] != BSDIFF_MAGIC:
        raise PatchError("not a BSDIFF40 patch")
    control_bz = read_number(patch, 8)
    diff_bz = read_number(patch, 16)
    new_size = read_number(patch, 24)
    if control_bz < 0 or diff_bz < 0 or new_size < 0 or 32 + control_bz + diff_bz > len(patch):
        raise PatchError("corrupt BSDIFF40 header")
    try:
        control = bz2.decompress(patch[32:32 + control_bz])
        diff = bz2.decompress(patch[32 + control_bz:32 + control_bz + diff_bz])
        extra = bz2.decompress(patch[32 + control_bz + diff_bz:])
    except (OSError, ValueError) as error:
        raise PatchError("corrupt bzip2 block: %s" % error)
    if len(control) % 24:
        raise PatchError("control block is not a whole number of triples")
    # Re-encode every control number: this also refuses values the launcher
    # cannot represent, instead of letting them be truncated there.
    triples = bytearray()
    total_diff = total_extra = 0
    for offset in range(0, len(control), 24):
        x, y, z = (read_number(control, offset + 8 * i) for i in range(3))
        if x < 0 or y < 0:
            raise PatchError("negative run length in control block")
        triples += write_number(x) + write_number(y) + write_number(z)
        total_diff += x
        total_extra += y
    if total_diff != len(diff) or total_extra != len(extra) or total_diff + total_extra != new_size:
        raise PatchError("control block does not match the diff and extra blocks")
    image = (IMAGE_MAGIC + write_number(len(triples)) + write_number(len(diff)) +
             write_number(new_size) + bytes(triples) + diff + extra)
    if len(image) >= LIMIT:
        raise PatchError("image of %d bytes is too large" % len(image))
    return image


def image_to_patch_file(image, level=9):
    compressed = zlib.compress(image, level)
    if len(compressed) >= 1 << 32:
        raise PatchError("compressed image is too large")
    return struct.pack("<II", len(image), len(compressed)) + compressed


def convert(bsdiff_patch, level=9):
    return image_to_patch_file(bsdiff_to_image(bsdiff_patch), level)


def empty_file_patch(old, new):
    """The BSDIFF40 patch bsdiff would write when one side is empty: bsdiff
    itself cannot map an empty file. An empty new file has no triple; from an
    empty old file, the whole new file is one extra run."""
    control = b"" if not new else write_number(0) + write_number(len(new)) + write_number(0)
    blocks = [bz2.compress(control), bz2.compress(b""), bz2.compress(new)]
    return (BSDIFF_MAGIC + write_number(len(blocks[0])) + write_number(len(blocks[1])) +
            write_number(len(new)) + b"".join(blocks))


def run_bsdiff(old_path, new_path, out_path):
    if os.path.getsize(old_path) == 0 or os.path.getsize(new_path) == 0:
        with open(old_path, "rb") as f:
            old = f.read()
        with open(new_path, "rb") as f:
            new = f.read()
        write_file(out_path, empty_file_patch(old, new))
        return
    result = subprocess.run(["bsdiff", old_path, new_path, out_path],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.returncode != 0:
        raise PatchError("bsdiff failed: %s" % result.stderr.decode(errors="replace").strip())


def write_file(path, data):
    with open(path, "wb") as out:
        out.write(data)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--level", type=int, default=9, help="zlib level (default 9)")
    commands = parser.add_subparsers(dest="command", required=True)
    p_convert = commands.add_parser("convert", help="convert a BSDIFF40 patch")
    p_convert.add_argument("bsdiff_patch")
    p_convert.add_argument("out")
    p_diff = commands.add_parser("diff", help="run bsdiff, then convert")
    p_diff.add_argument("old")
    p_diff.add_argument("new")
    p_diff.add_argument("out")
    p_diff.add_argument("--bsdiff-out", help="also keep the BSDIFF40 patch here")
    args = parser.parse_args(argv)

    try:
        if args.command == "convert":
            with open(args.bsdiff_patch, "rb") as f:
                write_file(args.out, convert(f.read(), args.level))
        else:
            keep = args.bsdiff_out
            with tempfile.TemporaryDirectory() as scratch:
                bsdiff_path = keep or os.path.join(scratch, "patch.bsdiff")
                run_bsdiff(args.old, args.new, bsdiff_path)
                with open(bsdiff_path, "rb") as f:
                    write_file(args.out, convert(f.read(), args.level))
    except (PatchError, OSError) as error:
        print("make_patch: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
