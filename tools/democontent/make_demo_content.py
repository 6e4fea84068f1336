#!/usr/bin/env python3
"""Writes two versions of a small demo game and the patches between them.

The first version is what a fresh install fetches; the second replaces some
files (reached by patches), adds one, keeps one and drops one. Patches are made
by tools/patchmaker (a real bsdiff run, converted to the launcher's format).
The version maps are not written here: the launcher's own hashing code does
that (tools/democontent's map maker, or the tests' content helper).

    make_demo_content.py MAKE_PATCH_PY OUT_DIR [--scale small|demo] [--talo EXE]

OUT_DIR receives:
    1/...            the files of the first version
    2/...            the files of the second version
    patches/NAME.patch  for every file of 2 that differs from the same file of 1
    files.txt        one line per file: "<version> <relative path>"

--talo gives the game executable (the fake game); the second version's copy
carries a few extra bytes after the image, which Windows ignores. Without it
the executable is made of seeded bytes. The data is deterministic.

A third version, offered for pre-download while the second is installed, is
written beside them: see "The third version" below.
"""

import argparse
import os
import random
import subprocess
import sys


def seeded(seed, size):
    rng = random.Random(seed)
    return rng.randbytes(size)


def structured(seed, size):
    """Compressible data with repeats, like a file of records."""
    rng = random.Random(seed)
    words = [rng.randbytes(rng.randrange(3, 12)) for _ in range(64)]
    out = bytearray()
    while len(out) < size:
        out += rng.choice(words) + rng.randrange(256).to_bytes(1, "little")
    return bytes(out[:size])


def edited(data, seed, edits):
    rng = random.Random(seed)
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


SCALES = {
    # name: (large, medium, small) sizes in bytes
    "small": (48 * 1024, 12 * 1024, 700),
    "demo": (6 * 1024 * 1024, 900 * 1024, 20 * 1024),
}


def versions(scale, talo):
    large, medium, small = SCALES[scale]
    exe1 = talo if talo is not None else seeded(1, medium)
    exe2 = exe1 + b"TVL-DEMO-V2" + bytes(53)
    assets1 = structured(2, large)
    text1 = (b"Tarnvale demo notes, version one.\r\n" * (small // 36 + 1))[:small]
    v1 = {
        "TALO.exe": exe1,
        "Data/assets.pak": assets1,
        "Data/Maps/valley.map": structured(3, medium),
        "Data/readme.txt": text1,
        "Data/empty.flag": b"",
        "Data/old_only.bin": seeded(4, small),
    }
    v2 = {
        "TALO.exe": exe2,
        "Data/assets.pak": edited(assets1, 5, 40),
        "Data/Maps/valley.map": v1["Data/Maps/valley.map"],
        "Data/readme.txt": text1.replace(b"version one", b"version two"),
        "Data/empty.flag": b"",
        "Data/Maps/harbour.map": structured(6, medium // 2),
    }
    # Names a player's game has too: blanks, the characters a URL path cannot
    # carry bare, and letters of several scripts, in nested folders. Each is
    # kept, patched or added like the files above.
    v1.update({
        BLANK_NAME: seeded(11, small),
        SIGNS_NAME: seeded(12, small),
        LATIN_NAME: structured(13, small),
        SCRIPTS_NAME: structured(14, small),
    })
    v2.update({
        BLANK_NAME: v1[BLANK_NAME],
        SIGNS_NAME: edited(v1[SIGNS_NAME], 15, 4),
        LATIN_NAME: edited(v1[LATIN_NAME], 16, 4),
        SCRIPTS_NAME: edited(v1[SCRIPTS_NAME], 17, 4),
        ARABIC_NAME: seeded(18, small),
    })
    return v1, v2


BLANK_NAME = "Audio 567.pak"
SIGNS_NAME = "Sounds #1/50% more+less.bin"
LATIN_NAME = "Z\u00fcrich/data_331.bin"
SCRIPTS_NAME = "Audio/\u043a\u043b\u044e\u0447/\u30c9\u30e9\u30b4\u30f3-657.bin"
ARABIC_NAME = "\u0645\u0644\u0641/\u0628\u064a\u0627\u0646\u0627\u062a 7.bin"


def write(path, data):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("make_patch")
    parser.add_argument("out")
    parser.add_argument("--scale", choices=sorted(SCALES), default="small")
    parser.add_argument("--talo")
    args = parser.parse_args(argv)

    talo = None
    if args.talo:
        with open(args.talo, "rb") as f:
            talo = f.read()
    v1, v2 = versions(args.scale, talo)
    lines = []
    for number, files in (("1", v1), ("2", v2)):
        for name in sorted(files):
            write(os.path.join(args.out, number, *name.split("/")), files[name])
            lines.append("%s %s" % (number, name))
    for name in sorted(v2):
        if name in v1 and v1[name] != v2[name]:
            old = os.path.join(args.out, "1", *name.split("/"))
            new = os.path.join(args.out, "2", *name.split("/"))
            out = os.path.join(args.out, "patches", *(name + ".patch").split("/"))
            os.makedirs(os.path.dirname(out), exist_ok=True)
            subprocess.run([sys.executable, args.make_patch, "diff", old, new, out], check=True)
            lines.append("patch %s" % name)
    lines += write_third_version(args.out, args.make_patch, v2, args.scale)
    write(os.path.join(args.out, "files.txt"), ("\n".join(lines) + "\n").encode())
    return 0


# ---------------------------------------------------------------------------
# The third version: the next release, offered for pre-download while the
# second is installed. It changes three files of the second (reached by
# patches made against the second version), adds one and keeps the rest.
#
# OUT_DIR receives:
#     3/...                 the files of the third version
#     patches3/NAME.patch   for every file of 3 that differs from the same file of 2
# and files.txt lists them as "3 <relative path>" and "patch3 <relative path>".

def third_version(v2, scale):
    large, medium, small = SCALES[scale]
    v3 = dict(v2)
    v3["TALO.exe"] = v2["TALO.exe"] + b"TVL-DEMO-V3" + bytes(29)
    v3["Data/assets.pak"] = edited(v2["Data/assets.pak"], 7, 40)
    v3["Data/readme.txt"] = v2["Data/readme.txt"].replace(b"version two", b"version three")
    v3["Data/Maps/coast.map"] = structured(8, medium // 3)
    v3[BLANK_NAME] = edited(v2[BLANK_NAME], 19, 4)
    v3[SCRIPTS_NAME] = edited(v2[SCRIPTS_NAME], 20, 4)
    v3[ARABIC_NAME] = seeded(21, small)
    return v3


def write_third_version(out, make_patch, v2, scale):
    """Writes 3/ and patches3/; returns the lines for files.txt."""
    v3 = third_version(v2, scale)
    lines = []
    for name in sorted(v3):
        write(os.path.join(out, "3", *name.split("/")), v3[name])
        lines.append("3 %s" % name)
    for name in sorted(v3):
        if name in v2 and v2[name] != v3[name]:
            old = os.path.join(out, "2", *name.split("/"))
            new = os.path.join(out, "3", *name.split("/"))
            patch = os.path.join(out, "patches3", *(name + ".patch").split("/"))
            os.makedirs(os.path.dirname(patch), exist_ok=True)
            subprocess.run([sys.executable, make_patch, "diff", old, new, patch], check=True)
            lines.append("patch3 %s" % name)
    return lines


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
