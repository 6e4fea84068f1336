#!/usr/bin/python3
"""Makes the text layout tests' fixture from the launcher's bundled faces
and the system's Tahoma (Wine's, regular and bold), with fontTools: the
font's own unrounded metrics of every glyph, which the tests lay each text
out with (advances summed, no rounding) to hold the letters and the gaps
between them the launcher draws to.

    make_glyph_metrics.py FONT_DIR OUTPUT_JSON [FONT_FILE...]

Each FONT_FILE (the system's faces) is read as the bundled ones are, under
its own file name.

The fixture maps each face's file name to its units per em and, by glyph
id, [advance, xMin, xMax, is_mark]: the advance from 'hmtx', the outline's
horizontal extent from 'glyf' (0, 0 for a glyph without an outline), and
whether 'GDEF' classes the glyph as a mark, which a shaper places on the
letter before it with no advance of its own.
"""
import json
import os
import sys

from fontTools.ttLib import TTFont

# The bundled faces the fixture holds.
FACES = ("SourceHanSansCNRegular.ttf", "SourceHanSansCNBold.ttf")


def metrics_of(path):
    font = TTFont(path)
    hmtx = font["hmtx"]
    glyf = font["glyf"]
    marks = set()
    if "GDEF" in font and font["GDEF"].table.GlyphClassDef:
        marks = {name for name, kind in font["GDEF"].table.GlyphClassDef.classDefs.items()
                 if kind == 3}
    glyphs = []
    for name in font.getGlyphOrder():
        advance, _ = hmtx[name]
        glyph = glyf[name]
        if glyph.numberOfContours != 0:
            glyph.recalcBounds(glyf)
            extent = [glyph.xMin, glyph.xMax]
        else:
            extent = [0, 0]
        glyphs.append([advance] + extent + [1 if name in marks else 0])
    return {"units_per_em": font["head"].unitsPerEm, "glyphs": glyphs}


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    folder, output = sys.argv[1:3]
    fixture = {}
    for face in FACES:
        fixture[face] = metrics_of(os.path.join(folder, face))
    for path in sys.argv[3:]:
        fixture[os.path.basename(path).lower()] = metrics_of(path)
    os.makedirs(os.path.dirname(output), exist_ok=True)
    with open(output + ".part", "w", encoding="utf-8") as f:
        json.dump(fixture, f, separators=(",", ":"))
    os.replace(output + ".part", output)


if __name__ == "__main__":
    main()
