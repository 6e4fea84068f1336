#!/usr/bin/env python3
"""Writes the benchmark's old file (100 MiB) and its next version.

The old file mixes incompressible stretches (packed assets) with low-entropy
ones (code and tables). The new file is the old one after a typical release:
scattered small changes (shifted addresses), inserted and deleted bytes, some
regions replaced by new data, and a few regions moved (so the patch seeks
backwards). Seeded: the same bytes on every machine.

    make_data.py OLD_OUT NEW_OUT
"""

import random
import sys

MIB = 1024 * 1024
SEGMENT = MIB


def old_file(rng, size):
    low_entropy = bytes.maketrans(bytes(range(256)), bytes(b % 16 * 17 for b in range(256)))
    parts = []
    for i in range(size // SEGMENT):
        data = rng.randbytes(SEGMENT)
        parts.append(data if i % 5 < 3 else data.translate(low_entropy))
    return b"".join(parts)


def new_file(rng, old):
    segments = [bytearray(old[i:i + SEGMENT]) for i in range(0, len(old), SEGMENT)]
    # A few regions move: swap neighbouring segments.
    for _ in range(6):
        i = rng.randrange(len(segments) - 1)
        segments[i], segments[i + 1] = segments[i + 1], segments[i]
    out = []
    for seg in segments:
        roll = rng.random()
        if roll < 0.03:
            seg = bytearray(rng.randbytes(len(seg)))  # replaced by new data
        else:
            # Small changes every few hundred bytes, like relocated addresses.
            for at in range(rng.randrange(512), len(seg), 512 + rng.randrange(512)):
                seg[at] = (seg[at] + rng.randrange(1, 8)) & 0xFF
            if roll < 0.35:
                at = rng.randrange(len(seg))
                seg[at:at] = rng.randbytes(rng.randrange(1024, 4096))
            elif roll < 0.55:
                at = rng.randrange(len(seg) - 4096)
                del seg[at:at + rng.randrange(1024, 4096)]
        out.append(bytes(seg))
    return b"".join(out)


def main(argv):
    old_out, new_out = argv
    rng = random.Random(3140)
    old = old_file(rng, 100 * MIB)
    with open(old_out, "wb") as f:
        f.write(old)
    with open(new_out, "wb") as f:
        f.write(new_file(rng, old))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
