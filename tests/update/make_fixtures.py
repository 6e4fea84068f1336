#!/usr/bin/env python3
"""Writes the old/new pairs of the patch applier tests and their patches.

For each case NAME it writes NAME.old, NAME.new and NAME.patch (made by
tools/patchmaker from a real `bsdiff` run) into the output folder, checks that
Debian's `bspatch` rebuilds NAME.new from the BSDIFF40 patch, and finally
writes cases.txt with one case name per line. The data is small and
deterministic (seeded).

    make_fixtures.py MAKE_PATCH_PY OUT_DIR
"""

import os
import random
import subprocess
import sys
import tempfile


def edited(data, rng, edits):
    """`data` with `edits` small changes: changed bytes, insertions, deletions."""
    out = bytearray(data)
    for _ in range(edits):
        at = rng.randrange(len(out) + 1)
        kind = rng.randrange(3)
        if kind == 0 and at < len(out):
            out[at] = (out[at] + rng.randrange(1, 256)) & 0xFF
        elif kind == 1:
            out[at:at] = rng.randbytes(rng.randrange(1, 40))
        else:
            del out[at:at + rng.randrange(1, 40)]
    return bytes(out)


def structured(rng, size):
    """Compressible data with repeats, like a file of records."""
    words = [rng.randbytes(rng.randrange(3, 12)) for _ in range(64)]
    out = bytearray()
    while len(out) < size:
        out += rng.choice(words) + rng.randrange(256).to_bytes(1, "little")
    return bytes(out[:size])


def cases():
    rng = random.Random(3140)
    base = rng.randbytes(20000)
    yield "identical", base, base
    yield "empty_new", rng.randbytes(5000), b""
    yield "empty_old", b"", rng.randbytes(4000)
    small = structured(rng, 2048)
    grown = small[:1000] + rng.randbytes(3000) + small[1000:] + rng.randbytes(4000)
    yield "old_shorter", small, grown
    # Blocks of the old file reappear out of order: the old position jumps back.
    blocks = [rng.randbytes(4096) for _ in range(8)]
    shuffled = b"".join(edited(blocks[i], rng, 3) for i in (5, 1, 6, 0, 7, 2, 4, 3))
    yield "negative_seeks", b"".join(blocks), shuffled
    records = structured(rng, 65536)
    yield "many_edits", records, edited(records, rng, 300)
    yield "new_shorter", records[:30000], records[2000:9000] + records[20000:26000]


def main(argv):
    maker, out_dir = argv
    os.makedirs(out_dir, exist_ok=True)
    names = []
    with tempfile.TemporaryDirectory() as scratch:
        for name, old, new in cases():
            paths = {kind: os.path.join(out_dir, name + "." + kind) for kind in ("old", "new", "patch")}
            for kind, data in (("old", old), ("new", new)):
                with open(paths[kind], "wb") as f:
                    f.write(data)
            bsdiff_patch = os.path.join(scratch, name + ".bsdiff")
            subprocess.run([sys.executable, maker, "diff", paths["old"], paths["new"], paths["patch"],
                            "--bsdiff-out", bsdiff_patch], check=True)
            rebuilt = os.path.join(scratch, name + ".rebuilt")
            subprocess.run(["bspatch", paths["old"], rebuilt, bsdiff_patch], check=True)
            with open(rebuilt, "rb") as f:
                if f.read() != new:
                    sys.exit("bspatch does not rebuild case %s" % name)
            names.append(name)
    with open(os.path.join(out_dir, "cases.txt"), "w") as f:
        f.write("\n".join(names) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
