#!/usr/bin/env python3
"""Packs the skin (the lang/ and themes/ folders beside this script) into the
archive the launcher carries in its resources, with every member under
"resources/", the prefix the launcher looks skin files up by.

The archive is reproducible: members in sorted order with a fixed date, so an
unchanged skin gives a byte-identical archive.

usage: pack_skin.py SKIN_FOLDER OUTPUT_ZIP
"""
import os
import sys
import zipfile

SKIN_FOLDERS = ("lang", "themes")
FIXED_DATE = (2024, 1, 1, 0, 0, 0)


def skin_files(root):
    for folder in SKIN_FOLDERS:
        base = os.path.join(root, folder)
        for current, dirs, files in os.walk(base):
            dirs.sort()
            for name in sorted(files):
                path = os.path.join(current, name)
                yield path, "resources/" + os.path.relpath(path, root).replace(os.sep, "/")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    root, output = sys.argv[1], sys.argv[2]
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    temporary = output + ".tmp"
    with zipfile.ZipFile(temporary, "w") as archive:
        for path, member in sorted(skin_files(root), key=lambda item: item[1]):
            info = zipfile.ZipInfo(member, FIXED_DATE)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            with open(path, "rb") as source:
                archive.writestr(info, source.read())
    os.replace(temporary, output)


if __name__ == "__main__":
    main()
