#!/usr/bin/python3
"""Makes the four font files the launcher carries in its resources and
installs at start: two Thai faces (Loma, regular and bold) and two Chinese
faces (a subset of Noto Sans CJK SC, regular and bold).

Run by hand after a language file or the theme's titles gained new
characters; its output is
committed beside this script:
    resources/fonts/make_fonts.py [NOTO_CJK_FOLDER [NOTO_FOLDER]]
NOTO_CJK_FOLDER holds NotoSansCJK-Regular.ttc and NotoSansCJK-Bold.ttc
(default /usr/share/fonts/opentype/noto), NOTO_FOLDER the Regular and Bold
of NotoSans, NotoSansArabic and NotoSansThai (default
/usr/share/fonts/truetype/noto). Needs Debian's python3-fonttools,
fonts-tlwg-loma-ttf, ttfautohint (exactly TTFAUTOHINT_VERSION below),
fonts-noto-cjk and fonts-noto-core (the last two only
while running this: `apt-get download fonts-noto-cjk fonts-noto-core` and
`dpkg-deb -x` into a scratch folder serve as well, without installing the
fonts for the whole machine).

Loma is copied unchanged. The Chinese faces are the faces the skin draws
every language in, so each must hold every character of the 18 language
files and the theme's titles, in its own weight: a character it lacks would
be drawn in another face (a thin fallback beside bold letters). They are
cut down to those characters plus the Latin, punctuation, kana and
full-width blocks that paths and numbers need, and their outlines are
converted from CFF to TrueType quadratics, since GDI+ draws only TrueType
outlines. What Noto Sans CJK does not draw (most of Latin Extended-A, Arabic,
Thai) comes from the same weight of Noto Sans, Noto Sans Arabic and Noto
Sans Thai, merged in with their shaping rules (and Arabic's presentation
forms, which path text is given where GDI+ does not shape); the merged face
keeps the CJK face's line metrics, so layouts do not move. A subset is a
Modified Version under the SIL Open Font License, and Adobe reserves the
font name "Source" for the original design, so the subset carries its own
family name, "Tarnvale Sans CN" (see LICENSES.md).

Last, each Chinese face is hinted by ttfautohint. Converted outlines carry
no hints, and GDI then rounds every glyph to whole pixels on its own: at
11-15 px words ran together ("asit" for "as it") and split ("up date",
"Verö ffentlichung"). The hints fit stems and advances to the pixel grid
together, so small text keeps the spacing the face was drawn with.
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

from fontTools import subset
from fontTools.merge import Merger
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTCollection, newTable

HERE = os.path.dirname(os.path.abspath(__file__))
LANG_FOLDER = os.path.join(os.path.dirname(HERE), "lang")
# The main window's titles in every language live in the theme.
THEME_TEXTS = os.path.join(os.path.dirname(HERE), "themes", "default", "common_config.json")
LOMA_FOLDER = "/usr/share/fonts/truetype/tlwg"

THAI = (("Loma.ttf", "LomaN.ttf"), ("Loma-Bold.ttf", "LomaB.ttf"))

# (collection, output file, weight name)
CJK = (("NotoSansCJK-Regular.ttc", "SourceHanSansCNRegular.ttf", "Regular"),
       ("NotoSansCJK-Bold.ttc", "SourceHanSansCNBold.ttf", "Bold"))
SOURCE_FAMILY = "Noto Sans CJK SC"
FAMILY = "Tarnvale Sans CN"
POSTSCRIPT = "TarnvaleSansCN"
# The faces that give what the CJK face lacks, tried in this order for each
# character, as "<name>-<weight>.ttf"; each with the blocks it may give.
DONORS = (("NotoSans", ((0x20, 0x24F), (0x0300, 0x036F), (0x0370, 0x052F), (0x1E00, 0x1EFF),
                        (0x2000, 0x20CF))),
          ("NotoSansArabic", ((0x0600, 0x06FF), (0x0750, 0x077F), (0xFB50, 0xFDFF),
                              (0xFE70, 0xFEFF))),
          ("NotoSansThai", ((0x0E00, 0x0E7F),)))
# Arabic presentation forms: path text gets them joined where GDI+ does not
# shape (Wine's), so the face must draw them too.
ARABIC_FORMS = ((0xFB50, 0xFDFF), (0xFE70, 0xFEFC))

# Blocks kept whole besides the language files' own characters: printable
# ASCII, Latin-1 and Latin Extended-A (install paths, names), Thai (shaping
# splits sara am, "\u0E33", into nikhahit and sara aa, and draws those two:
# a face holding only the characters of the texts drew an empty box for the
# nikhahit), general punctuation, CJK symbols and punctuation, kana, and
# full-width forms.
EXTRA_RANGES = ((0x20, 0x7E), (0xA0, 0x17F), (0x0E01, 0x0E5B), (0x2010, 0x203A),
                (0x3000, 0x303F), (0x3041, 0x30FF), (0xFF01, 0xFF5E), (0xFFE0, 0xFFE6))

# The hinter and its options, spelt out (they are its defaults) so that a
# run over the same inputs gives the same bytes. By script: Latin (with
# Vietnamese's letters and marks), Cyrillic, Arabic and Thai each get their
# own blue zones and stem widths, found from the face's own letters. The
# hinter has no module for CJK, so ideographs, kana and Hangul take the
# fallback script "none": scaled, not hinted. They are one em wide, so their
# advances are whole pixels at every size and need no fit, and Latin zones
# forced on them would squash their strokes.
TTFAUTOHINT_VERSION = "ttfautohint 1.8.3"
TTFAUTOHINT_OPTIONS = ("--stem-width-mode=qsq", "--default-script=latn",
                       "--fallback-script=none", "--hinting-range-min=8",
                       "--hinting-range-max=50", "--hinting-limit=200",
                       "--increase-x-height=14")
# The 'head' table counts seconds from 1904, SOURCE_DATE_EPOCH from 1970.
SECONDS_1904_TO_1970 = 2082844800

# Largest distance, in font units (1000 per em), between a cubic outline and
# the quadratic curves that replace it: invisible at any size the skin uses.
MAX_CURVE_ERROR = 1.0


def text_characters():
    """Every character the launcher's texts hold: the 18 language files and
    the theme's titles."""
    chars = set()
    for path in sorted(glob.glob(os.path.join(LANG_FOLDER, "*.ini"))):
        with open(path, encoding="utf-8-sig") as f:
            chars.update(ord(c) for c in f.read() if ord(c) >= 0x20)
    with open(THEME_TEXTS, encoding="utf-8-sig") as f:
        chars.update(ord(c) for c in f.read() if ord(c) >= 0x20)
    return chars


def block_characters():
    chars = set()
    for low, high in EXTRA_RANGES:
        chars.update(range(low, high + 1))
    return chars


def family_font(collection_path):
    collection = TTCollection(collection_path)
    for font in collection.fonts:
        if font["name"].getDebugName(1) == SOURCE_FAMILY:
            return font
    sys.exit(f"{collection_path} has no face {SOURCE_FAMILY}")


def to_truetype_outlines(font):
    """Replaces the CFF outlines with TrueType quadratic ones."""
    order = font.getGlyphOrder()
    glyph_set = font.getGlyphSet()
    glyf = newTable("glyf")
    glyf.glyphOrder = order
    glyf.glyphs = {}
    for name in order:
        pen = TTGlyphPen(glyph_set)
        glyph_set[name].draw(Cu2QuPen(pen, MAX_CURVE_ERROR, reverse_direction=True))
        glyf.glyphs[name] = pen.glyph()
    font["loca"] = newTable("loca")
    font["glyf"] = glyf
    for tag in ("CFF ", "VORG"):
        if tag in font:
            del font[tag]
    glyf.compile(font)
    # TrueType wants each glyph's left side bearing to equal its xMin.
    hmtx = font["hmtx"]
    for name, glyph in glyf.glyphs.items():
        advance, _ = hmtx[name]
        hmtx[name] = (advance, getattr(glyph, "xMin", 0))

    maxp = newTable("maxp")
    maxp.tableVersion = 0x00010000
    maxp.maxZones = 1
    maxp.maxTwilightPoints = 0
    maxp.maxStorage = 0
    maxp.maxFunctionDefs = 0
    maxp.maxInstructionDefs = 0
    maxp.maxStackElements = 0
    maxp.maxSizeOfInstructions = 0
    maxp.maxComponentElements = 0
    maxp.maxComponentDepth = 0
    font["maxp"] = maxp
    # Glyph names are not needed by anything that draws text.
    post = font["post"]
    post.formatType = 3.0
    post.extraNames = []
    post.mapping = {}
    # Smooth every size (the hinter rewrites this with grid fitting added).
    gasp = newTable("gasp")
    gasp.version = 1
    gasp.gaspRange = {0xFFFF: 0x000A}
    font["gasp"] = gasp
    font.sfntVersion = "\x00\x01\x00\x00"


def rename(font, weight, donor_notices=()):
    """Gives the subset its own names. Each weight is a family of its own (as
    "<family> Regular" and "<family> Bold"), the face names the launcher's
    font table and the UI's preferred faces use; the typographic names group
    the two. The bold face says it is bold (style name, OS/2 and head flags):
    a face that calls itself regular is thickened once more by GDI when a
    skin asks for it bold, which widens every letter by a pixel."""
    name = font["name"]
    copyright_text = "; ".join([name.getDebugName(0)] + list(donor_notices))
    licence = name.getDebugName(13)
    licence_url = name.getDebugName(14)
    version = name.getDebugName(5).split(";")[0]
    designer = name.getDebugName(9)
    face = f"{FAMILY} {weight}"
    bold = weight == "Bold"
    records = {
        0: copyright_text,
        1: face,
        2: "Bold" if bold else "Regular",
        3: f"{version.replace('Version ', '')};TVL;{POSTSCRIPT}-{weight}",
        4: face,
        5: f"{version}; subset of {SOURCE_FAMILY} for the Tarnvale Launcher",
        6: f"{POSTSCRIPT}-{weight}",
        9: designer,
        10: (f"A subset of {SOURCE_FAMILY} {weight} (Adobe and Google), cut down to the "
             "launcher's interface characters and converted to TrueType outlines, with "
             f"the letters it lacks from Noto Sans, Noto Sans Arabic and Noto Sans Thai "
             f"{weight} (Google)."),
        13: licence,
        14: licence_url,
        16: FAMILY,
        17: weight,
    }
    name.names = []
    for name_id, text in records.items():
        if text:
            name.setName(text, name_id, 3, 1, 0x409)
    os2 = font["OS/2"]
    # fsSelection: ITALIC 0x01, BOLD 0x20, REGULAR 0x40; macStyle: bold 1, italic 2.
    os2.fsSelection = (os2.fsSelection & ~0b1100001) | (0b0100000 if bold else 0b1000000)
    font["head"].macStyle = (font["head"].macStyle & ~0b11) | (0b01 if bold else 0)
    if "CFF " in font:
        raise RuntimeError("outlines were not converted")


def subset_options(hinting):
    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.layout_features = ["*"]
    options.hinting = hinting
    options.drop_tables += ["VORG", "vhea", "vmtx", "BASE", "DSIG"]
    return options


def in_ranges(c, ranges):
    return any(low <= c <= high for low, high in ranges)


def donor_subsets(donor_folder, weight, missing, scratch):
    """Cuts each donor face down to the characters it gives (the first donor
    with a glyph for a character gives it) and saves it in `scratch`;
    returns the saved paths and the donors' copyright notices. Donor hinting
    is dropped: its programs do not survive a merge, and the CJK face has
    none either."""
    paths = []
    notices = []
    left = set(missing)
    for name, ranges in DONORS:
        source = os.path.join(donor_folder, f"{name}-{weight}.ttf")
        font = subset.load_font(source, subset_options(False))
        cmap = font.getBestCmap()
        given = {c for c in left if in_ranges(c, ranges) and c in cmap}
        if name == "NotoSansArabic" and given:
            given |= {c for c in cmap if in_ranges(c, ARABIC_FORMS)}
        if not given:
            continue
        left -= given
        notices.append(font["name"].getDebugName(0))
        subsetter = subset.Subsetter(subset_options(False))
        subsetter.populate(unicodes=sorted(given))
        subsetter.subset(font)
        path = os.path.join(scratch, f"{name}-{weight}.ttf")
        font.save(path)
        paths.append(path)
    return paths, notices


# Kept from the CJK face through the merge: its line metrics, so layouts do
# not move, and its dates, so a run over unchanged inputs gives the same
# bytes (the merge would take the newest date, the donors' saving time).
KEPT_FIELDS = {"head": ("created", "modified"),
               "hhea": ("ascent", "descent", "lineGap"),
                "OS/2": ("sTypoAscender", "sTypoDescender", "sTypoLineGap", "usWinAscent",
                         "usWinDescent")}


def make_cjk(noto_folder, donor_folder, collection, output, weight):
    texts = text_characters()
    chars = texts | block_characters()
    font = family_font(os.path.join(noto_folder, collection))
    subsetter = subset.Subsetter(subset_options(True))
    subsetter.populate(unicodes=sorted(chars))
    subsetter.subset(font)
    to_truetype_outlines(font)
    own = set(font.getBestCmap())
    missing = chars - own
    kept = {tag: {field: getattr(font[tag], field) for field in fields}
            for tag, fields in KEPT_FIELDS.items()}
    with tempfile.TemporaryDirectory() as scratch:
        base = os.path.join(scratch, "cjk.ttf")
        font.save(base)
        donors, notices = donor_subsets(donor_folder, weight, missing, scratch)
        if donors:
            font = Merger().merge([base] + donors)
    for tag, fields in kept.items():
        for field, value in fields.items():
            setattr(font[tag], field, value)
    # The merge takes tables from every face: keep the CJK face's smoothing
    # rule and drop glyph names again.
    gasp = newTable("gasp")
    gasp.version = 1
    gasp.gaspRange = {0xFFFF: 0x000A}
    font["gasp"] = gasp
    post = font["post"]
    post.formatType = 3.0
    post.extraNames = []
    post.mapping = {}
    rename(font, weight, notices)
    path = os.path.join(HERE, output)
    # Keep the original's date, so a run over unchanged inputs gives the same bytes.
    font.recalcTimestamp = False
    font.save(path)
    # Every character of the texts must be the face's own; of the blocks kept
    # for paths, what no face draws stays out.
    lacking = sorted(c for c in texts if c not in font.getBestCmap())
    if lacking:
        sys.exit(f"{output} lacks " + " ".join(f"U+{c:04X}" for c in lacking))
    hint(path, font["head"].modified)
    print(f"{output}: {len(font.getGlyphOrder())} glyphs, {os.path.getsize(path)} bytes")


def hint(path, modified):
    """Replaces the face at `path` with its hinted self; the hinter keeps the
    face's date when told it through SOURCE_DATE_EPOCH."""
    version = subprocess.run(["ttfautohint", "--version"], check=True, capture_output=True,
                             text=True).stdout.splitlines()[0]
    if version != TTFAUTOHINT_VERSION:
        sys.exit(f"{version} found, {TTFAUTOHINT_VERSION} needed for the same output")
    hinted = path + ".hinted"
    env = dict(os.environ, SOURCE_DATE_EPOCH=str(modified - SECONDS_1904_TO_1970))
    subprocess.run(["ttfautohint", *TTFAUTOHINT_OPTIONS, path, hinted], check=True, env=env)
    os.replace(hinted, path)


def main():
    noto_folder = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/fonts/opentype/noto"
    donor_folder = sys.argv[2] if len(sys.argv) > 2 else "/usr/share/fonts/truetype/noto"
    for source, output in THAI:
        shutil.copyfile(os.path.join(LOMA_FOLDER, source), os.path.join(HERE, output))
        print(f"{output}: copied from {source}")
    for collection, output, weight in CJK:
        make_cjk(noto_folder, donor_folder, collection, output, weight)


if __name__ == "__main__":
    main()
