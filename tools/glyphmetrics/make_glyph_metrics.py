#!/usr/bin/python3
"""Makes the text layout tests' fixture from the launcher's bundled faces
and the system's Tahoma (Wine's, regular and bold), with fontTools: the
font's own unrounded metrics of every glyph, which the tests lay each text
out with (advances summed, no rounding) to hold the letters and the gaps
between them the launcher draws to; and an unhinted twin of each bundled
face.

    make_glyph_metrics.py FONT_DIR OUTPUT_JSON TWIN_DIR [FONT_FILE...]

Each FONT_FILE (the system's faces) is read as the bundled ones are, under
its own file name.

The fixture maps each face's file name to its units per em and, by glyph
id, [advance, xMin, xMax, is_mark]: the advance from 'hmtx', the outline's
horizontal extent from 'glyf' (0, 0 for a glyph without an outline), and
whether 'GDEF' classes the glyph as a mark, which a shaper places on the
letter before it with no advance of its own.

A twin is its face with the hinter's programs taken out (the 'fpgm', 'prep'
and 'cvt ' tables and every glyph's instructions) and the 'gasp' table of a
face without hints (smoothed, no grid fitting): outlines, advances and
everything else are the face's own, so it draws as the face did before it
was hinted. It is named "Tvl Unhinted Regular" or "Tvl Unhinted Bold"
(its own family, so the carried face's name still means the carried file).
"""
import json
import os
import sys

from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables import ttProgram

# The faces, and their twins' file and family names.
FACES = (("SourceHanSansCNRegular.ttf", "unhinted_regular.ttf", "Tvl Unhinted Regular"),
         ("SourceHanSansCNBold.ttf", "unhinted_bold.ttf", "Tvl Unhinted Bold"))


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


def write_unhinted_twin(path, output, family):
    font = TTFont(path)
    for tag in ("fpgm", "prep", "cvt "):
        if tag in font:
            del font[tag]
    glyf = font["glyf"]
    for name in font.getGlyphOrder():
        glyph = glyf[name]
        glyph.expand(glyf)
        if hasattr(glyph, "program"):
            glyph.program = ttProgram.Program()
            glyph.program.fromBytecode(b"")
    maxp = font["maxp"]
    maxp.maxZones = 1
    for field in ("maxTwilightPoints", "maxStorage", "maxFunctionDefs", "maxInstructionDefs",
                  "maxStackElements", "maxSizeOfInstructions"):
        setattr(maxp, field, 0)
    gasp = newTable("gasp")
    gasp.version = 1
    gasp.gaspRange = {0xFFFF: 0x000A}
    font["gasp"] = gasp
    style = font["name"].getDebugName(2)
    postscript = "".join(c for c in family if c.isalnum()) + "-" + style
    names = font["name"]
    names.names = [record for record in names.names if record.nameID not in (16, 17, 21, 22)]
    for name_id, text in ((1, family), (3, postscript), (4, family), (6, postscript)):
        names.setName(text, name_id, 3, 1, 0x409)
    font.save(output)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    folder, output, twin_folder = sys.argv[1:4]
    os.makedirs(twin_folder, exist_ok=True)
    fixture = {}
    for face, twin, family in FACES:
        fixture[face] = metrics_of(os.path.join(folder, face))
        write_unhinted_twin(os.path.join(folder, face), os.path.join(twin_folder, twin), family)
    for path in sys.argv[4:]:
        fixture[os.path.basename(path).lower()] = metrics_of(path)
    os.makedirs(os.path.dirname(output), exist_ok=True)
    with open(output + ".part", "w", encoding="utf-8") as f:
        json.dump(fixture, f, separators=(",", ":"))
    os.replace(output + ".part", output)


if __name__ == "__main__":
    main()
