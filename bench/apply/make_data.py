#!/usr/bin/env python3
"""Makes the apply benchmark's template: COUNT small files of random bytes
(512 to 4096 bytes), 25 to a nested folder (so that folders are equally full
whatever the count), their version map as the game's "tmp_version_map.txt"
and an md5sum manifest of them. With --patches, also the installed files they
replace ("old/", random bytes of the same sizes), one patch per file in the
launcher's format ("patches/<path>.patch", a diff run over the old bytes)
and the patch list "patch_list.txt".
  make_data.py [--patches] FOLDER COUNT"""
import hashlib
import json
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "patchmaker"))
import make_patch  # noqa: E402


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def patch_of(old, new):
    """One control triple that adds a diff byte to every old byte."""
    diff = bytes((n - o) & 0xFF for o, n in zip(old, new))
    triples = make_patch.write_number(len(new)) + make_patch.write_number(0) + \
        make_patch.write_number(0)
    image = (make_patch.IMAGE_MAGIC + make_patch.write_number(len(triples)) +
             make_patch.write_number(len(diff)) + make_patch.write_number(len(new)) +
             triples + diff)
    return make_patch.image_to_patch_file(image, 1)


def map_text(entries):
    listing = {"version": {"md5": "10077_2_0", "size": 0}}
    listing.update(entries)
    return json.dumps(listing, indent="\t", sort_keys=True)


def main():
    args = sys.argv[1:]
    patches = "--patches" in args
    args = [a for a in args if a != "--patches"]
    folder, count = args[0], int(args[1])
    rng = random.Random(count * 2 + patches)
    files, patch_list, manifest = {}, {}, []
    for i in range(count):
        relative = "Data/d%03d/sub/f%05d.bin" % (i // 25, i)
        data = rng.randbytes(rng.randint(512, 4096))
        write(os.path.join(folder, "files", relative), data)
        digest = hashlib.md5(data).hexdigest()
        files[relative] = {"md5": digest, "size": len(data)}
        manifest.append("%s  %s\n" % (digest, relative))
        if patches:
            old = rng.randbytes(len(data))
            write(os.path.join(folder, "old", relative), old)
            patch = patch_of(old, data)
            write(os.path.join(folder, "patches", relative + ".patch"), patch)
            patch_list[relative] = {"md5": hashlib.md5(patch).hexdigest(), "size": len(patch)}
    with open(os.path.join(folder, "tmp_version_map.txt"), "w") as out:
        out.write(map_text(files))
    if patches:
        with open(os.path.join(folder, "patch_list.txt"), "w") as out:
            out.write(map_text(patch_list))
    with open(os.path.join(folder, "manifest.md5"), "w") as out:
        out.writelines(manifest)


if __name__ == "__main__":
    main()
