#!/usr/bin/env python3
"""Makes the apply benchmark's template: COUNT small files of random bytes
(512 to 4096 bytes), 25 to a nested folder (so that folders are equally full
whatever the count), their version map as the game's "tmp_version_map.txt"
and an md5sum manifest of them.
  make_data.py FOLDER COUNT"""
import hashlib
import json
import os
import random
import sys


def main():
    folder, count = sys.argv[1], int(sys.argv[2])
    files = os.path.join(folder, "files")
    rng = random.Random(count)
    listing = {"version": {"md5": "10077_2_0", "size": 0}}
    manifest = []
    for i in range(count):
        relative = "Data/d%03d/sub/f%05d.bin" % (i // 25, i)
        data = rng.randbytes(rng.randint(512, 4096))
        path = os.path.join(files, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(data)
        digest = hashlib.md5(data).hexdigest()
        listing[relative] = {"md5": digest, "size": len(data)}
        manifest.append("%s  %s\n" % (digest, relative))
    with open(os.path.join(folder, "tmp_version_map.txt"), "w") as out:
        json.dump(listing, out, indent="\t", sort_keys=True)
    with open(os.path.join(folder, "manifest.md5"), "w") as out:
        out.writelines(manifest)


if __name__ == "__main__":
    main()
