#include "ui/render/shaped_text.h"

#include <hb.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "ui/render/dib_target.h"
#include "ui/render/face_file.h"
#include "ui/render/font_table_tag.h"
#include "ui/render/gdiplus_holder.h"
#include "ui/render/geometry.h"
#include "ui/render/glyph_outline.h"
#include "ui/render/glyph_coverage.h"
#include "ui/render/glyph_raster.h"
#include "ui/render/hinted_font.h"
#include "ui/render/quarter_pixel.h"
#include "ui/render/scoped_gdi.h"
#include "ui/render/shape_cache.h"
#include "ui/render/supersample.h"

namespace ui {
namespace {

// One face file as HarfBuzz sees it: its tables read from GDI on demand, a
// HarfBuzz font per pixel size, and over it one per GDI font of that face,
// which knows its glyphs' ink as GDI draws them. The tables are read
// through the DC of the line being shaped, whose font is the very file this
// face stands for: a DC of the face's own could be given another file under
// the same name (Wine hands out a font it still holds for the same
// description).
class ShapingFace {
 public:
  ShapingFace() { face_ = hb_face_create_for_tables(&ShapingFace::ReferenceTable, this, nullptr); }
  ~ShapingFace() {
    hinted_.clear();
    for (auto& sized : fonts_)
      hb_font_destroy(sized.second);
    hb_face_destroy(face_);
  }
  ShapingFace(const ShapingFace&) = delete;
  ShapingFace& operator=(const ShapingFace&) = delete;

  // While it lives, HarfBuzz reads the face's tables through `dc`, which
  // holds a font of this face's file.
  class Reading {
   public:
    Reading(ShapingFace* face, HDC dc) : face_(face) { face_->dc_ = dc; }
    ~Reading() { face_->dc_ = nullptr; }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

   private:
    ShapingFace* face_;
  };

  // The face at `em_pixels` pixels to the em, or null when GDI has no
  // tables for it (a bitmap or vector face).
  hb_font_t* FontAt(int32_t em_pixels) {
    if (hb_face_get_glyph_count(face_) == 0)
      return nullptr;
    auto found = fonts_.find(em_pixels);
    if (found != fonts_.end())
      return found->second;
    hb_font_t* font = hb_font_create(face_);
    // Positions come back in 1/kUnitsPerPixel pixel.
    hb_font_set_scale(font, em_pixels * kUnitsPerPixel, em_pixels * kUnitsPerPixel);
    hb_font_set_ppem(font, em_pixels, em_pixels);
    fonts_.emplace(em_pixels, font);
    return font;
  }

  // The face as the GDI font `drawn` (of `em_pixels` to the em) draws it;
  // null as FontAt.
  HintedFont* HintedAt(const LOGFONTW& drawn, int32_t em_pixels) {
    hb_font_t* unhinted = FontAt(em_pixels);
    if (!unhinted)
      return nullptr;
    // Lines and escapement do not change a glyph's advance.
    LOGFONTW kind = drawn;
    kind.lfUnderline = kind.lfStrikeOut = FALSE;
    kind.lfEscapement = kind.lfOrientation = 0;
    std::string key(reinterpret_cast<const char*>(&kind), sizeof(kind));
    auto found = hinted_.find(key);
    if (found != hinted_.end())
      return found->second.get();
    // A skin uses a handful of sizes; a runaway list is dropped and made
    // again.
    if (hinted_.size() >= 32)
      hinted_.clear();
    auto made = std::make_unique<HintedFont>(unhinted);
    HintedFont* font = made.get();
    hinted_.emplace(std::move(key), std::move(made));
    return font;
  }

 private:
  static hb_blob_t* ReferenceTable(hb_face_t*, hb_tag_t tag, void* user_data) {
    auto* self = static_cast<ShapingFace*>(user_data);
    if (tag == 0 || !self->dc_)
      return hb_blob_get_empty();
    const DWORD table = GdiTableTag(HB_UNTAG(tag));
    const DWORD size = ::GetFontData(self->dc_, table, 0, nullptr, 0);
    if (size == GDI_ERROR || size == 0)
      return hb_blob_get_empty();
    char* data = static_cast<char*>(malloc(size));
    if (!data)
      return hb_blob_get_empty();
    if (::GetFontData(self->dc_, table, 0, data, size) != size) {
      free(data);
      return hb_blob_get_empty();
    }
    return hb_blob_create(data, size, HB_MEMORY_MODE_WRITABLE, data, free);
  }

  HDC dc_ = nullptr;  // the shaped line's, while it is shaped
  hb_face_t* face_ = nullptr;
  std::map<int32_t, hb_font_t*> fonts_;
  std::map<std::string, std::unique_ptr<HintedFont>> hinted_;
};

// The pixels to the em of the font selected into `dc`, as GDI draws its
// glyphs. A font asked for by its em (a negative height, as every named font
// is) is drawn at exactly that em; the text metrics' em (cell height less
// internal leading) is built from rounded ascent and descent and strays by a
// pixel either way (15 px gave 14 and 16 gave 17 in the bundled faces), so it
// serves only for a font asked for by its cell height.
int32_t EmPixels(HDC dc, const LOGFONTW& logfont) {
  if (logfont.lfHeight < 0)
    return -logfont.lfHeight;
  TEXTMETRICW metrics = {};
  if (!::GetTextMetricsW(dc, &metrics))
    return 0;
  return std::max<int32_t>(1, metrics.tmHeight - metrics.tmInternalLeading);
}

// The shaping face of the font selected into `dc`, kept by face name,
// weight, slant and face file (`file`, FaceFileIdentity: the lines shaped
// are kept by the same; the size is the HarfBuzz font's), its em in pixels
// and the font's description under the face's own name.
ShapingFace* FaceOf(HDC dc,
                    const std::string& file,
                    std::wstring* face_name,
                    int32_t* em_pixels,
                    LOGFONTW* drawn) {
  HFONT selected = static_cast<HFONT>(::GetCurrentObject(dc, OBJ_FONT));
  LOGFONTW& logfont = *drawn;
  logfont = LOGFONTW{};
  if (!selected || ::GetObjectW(selected, sizeof(logfont), &logfont) != sizeof(logfont))
    return nullptr;
  *em_pixels = EmPixels(dc, logfont);
  if (*em_pixels <= 0)
    return nullptr;
  wchar_t name[LF_FACESIZE] = {};
  if (::GetTextFaceW(dc, LF_FACESIZE, name) == 0)
    return nullptr;
  // The face GDI actually chose, under the name it gives it.
  wcsncpy(logfont.lfFaceName, name, LF_FACESIZE - 1);
  *face_name = name;
  using Key = std::tuple<std::wstring, LONG, BYTE, std::string>;
  static std::map<Key, std::unique_ptr<ShapingFace>> faces;
  const Key key(name, logfont.lfWeight, logfont.lfItalic, file);
  auto found = faces.find(key);
  if (found != faces.end())
    return found->second.get();
  // Skins name a handful of faces; a runaway list is dropped and made again.
  if (faces.size() >= 32)
    faces.clear();
  auto made = std::make_unique<ShapingFace>();
  ShapingFace* face = made.get();
  faces.emplace(key, std::move(made));
  return face;
}

hb_unicode_funcs_t* Unicode() {
  static hb_unicode_funcs_t* funcs = hb_unicode_funcs_get_default();
  return funcs;
}

// The code point at `i` of UTF-16 `text` and its length in units.
uint32_t CodePointAt(const std::wstring& text, size_t i, size_t* units) {
  const uint32_t c = text[i];
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
      text[i + 1] <= 0xDFFF) {
    *units = 2;
    return 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
  }
  *units = 1;
  return c;
}

bool IsRealScript(hb_script_t script) {
  return script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED &&
         script != HB_SCRIPT_UNKNOWN;
}

// A piece of a line shaped in one go: one embedding level, one script.
struct Run {
  size_t start = 0;
  size_t length = 0;
  int level = 0;
  hb_script_t script = HB_SCRIPT_COMMON;
};

// The runs of a line in visual order: each run of one level cut where the
// script changes, the pieces of a right-to-left run from its end.
// Characters of no script of their own (spaces, punctuation, marks) go with
// the piece they are in.
std::vector<Run> ScriptRunsOf(const std::wstring& line, const std::vector<BidiRun>& levels) {
  std::vector<Run> runs;
  for (const BidiRun& level : levels) {
    const size_t first = runs.size();
    const size_t end = std::min(line.size(), level.start + level.length);
    size_t i = level.start;
    while (i < end) {
      size_t units = 1;
      const hb_script_t script = hb_unicode_script(Unicode(), CodePointAt(line, i, &units));
      const bool starts_run = runs.size() == first ||
                              (IsRealScript(script) && IsRealScript(runs.back().script) &&
                               script != runs.back().script);
      if (starts_run) {
        runs.push_back(Run{i, 0, level.level, script});
      } else if (!IsRealScript(runs.back().script)) {
        runs.back().script = script;
      }
      runs.back().length += std::min(units, end - i);
      i += units;
    }
    if (level.RightToLeft())
      std::reverse(runs.begin() + static_cast<std::ptrdiff_t>(first), runs.end());
  }
  return runs;
}

// A letter of a script whose letters connect (spacing would tear them).
bool IsJoiningLetter(const std::wstring& line, size_t i) {
  size_t units = 1;
  const uint32_t c = CodePointAt(line, i, &units);
  const hb_script_t script = hb_unicode_script(Unicode(), c);
  if (script != HB_SCRIPT_ARABIC && script != HB_SCRIPT_SYRIAC && script != HB_SCRIPT_NKO &&
      script != HB_SCRIPT_MONGOLIAN)
    return false;
  const hb_unicode_general_category_t category = hb_unicode_general_category(Unicode(), c);
  return category == HB_UNICODE_GENERAL_CATEGORY_OTHER_LETTER ||
         category == HB_UNICODE_GENERAL_CATEGORY_MODIFIER_LETTER;
}

// Text is laid out without kerning, as GDI lays out its own and as the
// faces' hints fit their letters: with it, pairs such as "Te", "oa" and
// "ea" stood a pixel closer than the rest of their words. Marks still sit
// where the face's tables put them.
const hb_feature_t kFeatures[] = {
    {HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
};

// The whole pixel nearest to a position in 1/kUnitsPerPixel pixel.
int32_t Pixels(int64_t units) {
  return static_cast<int32_t>(std::floor(static_cast<double>(units) / kUnitsPerPixel + 0.5));
}

// A glyph of a line being shaped, in visual order: the character it was
// shaped from, its origin and its advance in 1/kUnitsPerPixel pixel, and its
// origin as shaped, before words were moved apart (KeepWordSpaces).
struct Placed {
  uint16_t id;
  uint32_t cluster;
  int64_t x, y;
  int64_t advance;
  int64_t shaped_x;
};

bool IsWordSpace(wchar_t c) {
  return c == L' ' || c == 0x00A0 || c == 0x3000;
}

// Moves the words of `placed` apart where a letter of a joining script
// reaches with its ink so far into the space beside it that the empty gap
// between the words' ink is less than the space's own advance: the tail of
// a final Arabic beh reaches far beyond its origin, and at small sizes,
// where the space is two pixels, it closed the gap ("والعب فور" read as one
// word). Letters of other scripts stay where the font puts them. Returns
// how far the line grew, in 1/kUnitsPerPixel pixel.
int64_t KeepWordSpaces(HDC dc,
                       const std::wstring& line,
                       HintedFont* font,
                       std::vector<Placed>* placed) {
  std::vector<Placed>& glyphs = *placed;
  const size_t n = glyphs.size();
  GlyphReaches reaches(dc);
  GlyphRaster& raster = GlyphRaster::Get();
  const bool rasterised = raster.Select(dc);
  // The ink as drawn: FreeType's coverage (or GDI's bitmap where FreeType
  // cannot read the face), or the outline for a glyph filled from it
  // (DrawShapedLine). The coverage is the glyph's at a whole pixel; drawn a
  // quarter or three on, its ink reaches that much further right.
  auto ink_span = [&](uint16_t id, hb_position_t* from, hb_position_t* to) {
    float left = 0, right = 0;
    if (reaches.OutgrowsFace(id) && reaches.Span(id, &left, &right)) {
      *from = static_cast<hb_position_t>(std::floor(left) * kUnitsPerPixel);
      *to = static_cast<hb_position_t>(std::ceil(right) * kUnitsPerPixel);
      return true;
    }
    if (!rasterised)
      return font->InkSpan(id, from, to);
    const GlyphCoverage* coverage = raster.Coverage(id, 0);
    if (!coverage || coverage->width <= 0 || coverage->height <= 0)
      return false;
    *from = coverage->left * kUnitsPerPixel;
    *to = (coverage->left + coverage->width) * kUnitsPerPixel + kUnitsPerPixel * 3 / 4;
    return true;
  };
  auto is_space = [&](size_t i) {
    return glyphs[i].cluster < line.size() && IsWordSpace(line[glyphs[i].cluster]);
  };
  int64_t shift = 0;
  for (size_t k = 0; k < n; ++k) {
    glyphs[k].x += shift;
    if (!is_space(k) || k == 0 || k + 1 == n || is_space(k - 1) || is_space(k + 1))
      continue;
    // Beside letters of scripts that do not join, drawn at their quarter
    // pixel, the space keeps the font's own gap (less an eighth of a pixel
    // of rounding at most), so those words stay where the font puts them.
    // Beside a letter of a joining script the whole space shows: a pixel
    // of it between two Arabic words still reads as one word.
    const bool joining = IsJoiningLetter(line, glyphs[k - 1].cluster) ||
                         IsJoiningLetter(line, glyphs[k + 1].cluster);
    if (!joining)
      continue;
    // The ink of the word on each side, up to the next space.
    bool left_ink = false, right_ink = false;
    int64_t left_edge = 0, right_edge = 0;
    for (size_t j = k; j-- > 0 && !is_space(j);) {
      hb_position_t from = 0, to = 0;
      if (ink_span(glyphs[j].id, &from, &to)) {
        left_edge = left_ink ? std::max<int64_t>(left_edge, glyphs[j].x + to) : glyphs[j].x + to;
        left_ink = true;
      }
    }
    for (size_t j = k + 1; j < n && !is_space(j); ++j) {
      hb_position_t from = 0, to = 0;
      if (ink_span(glyphs[j].id, &from, &to)) {
        const int64_t edge = glyphs[j].x + shift + from;
        right_edge = right_ink ? std::min(right_edge, edge) : edge;
        right_ink = true;
      }
    }
    if (!left_ink || !right_ink)
      continue;
    const int64_t gap = right_edge - left_edge;
    const int64_t least = glyphs[k + 1].x + shift - glyphs[k].x;
    if (gap < least)
      shift += least - gap;
  }
  return shift;
}

GlyphRecorder& Recorder() {
  static GlyphRecorder recorder;
  return recorder;
}

}  // namespace

namespace {

// The lines shaped so far. Skins show a few hundred texts in a handful of
// fonts; 4 MiB holds every line of every window many times over, and a
// runaway stream of new texts only cycles it.
ShapeCache& Shapes() {
  static ShapeCache shapes(4u << 20);
  return shapes;
}

uint64_t g_shaped_lines = 0;

// Everything a line's shape depends on: the font as GDI selected it (its
// description under the face GDI chose, that face's file and the em it is
// shaped at), the spacing, the runs and the text.
std::string ShapeKey(const std::string& file,
                     const LOGFONTW& drawn,
                     int32_t em_pixels,
                     int32_t spacing,
                     const std::vector<BidiRun>& runs,
                     const std::wstring& line) {
  std::string key;
  auto append = [&key](const void* data, size_t size) {
    key.append(static_cast<const char*>(data), size);
  };
  LOGFONTW font = drawn;
  const size_t name_length = wcsnlen(font.lfFaceName, LF_FACESIZE);
  std::fill(font.lfFaceName + name_length, font.lfFaceName + LF_FACESIZE, L'\0');
  append(&font, sizeof(font));
  key += file;
  append(&em_pixels, sizeof(em_pixels));
  append(&spacing, sizeof(spacing));
  const uint64_t run_count = runs.size();
  append(&run_count, sizeof(run_count));
  for (const BidiRun& run : runs) {
    const uint64_t fields[3] = {run.start, run.length, static_cast<uint64_t>(run.level)};
    append(fields, sizeof(fields));
  }
  append(line.data(), line.size() * sizeof(wchar_t));
  return key;
}

// What shaping a line works in, kept from line to line: the HarfBuzz
// buffer and the glyphs and advances being placed (some 90 bytes a letter
// in all). Made and freed for each line, blocks of that size go back to the
// heap every time, and under Wine the heap hands them back to the system
// and takes them again, a flush of every core's address cache each time:
// wrapping one long paragraph shapes dozens of candidate lines. A line
// longer than a skin's own texts leaves nothing held for good. UI thread.
class ShapingScratch {
 public:
  static ShapingScratch& Get() {
    static ShapingScratch scratch;
    return scratch;
  }

  hb_buffer_t* buffer() {
    if (!buffer_)
      buffer_.reset(hb_buffer_create());
    return buffer_.get();
  }
  std::vector<Placed>& placed() { return placed_; }
  std::vector<int64_t>& advances() { return advances_; }

  // A line is done with: the contents go, the room stays unless the line
  // was longer than kKeptUnits. The lists hold one entry a code unit and one
  // a glyph of every run, so their room tells: the buffer never held more
  // glyphs than the glyph list.
  void Release() {
    placed_.clear();
    advances_.clear();
    if (buffer_)
      hb_buffer_clear_contents(buffer_.get());
    if (std::max(placed_.capacity(), advances_.capacity()) > kKeptUnits) {
      buffer_.reset();
      std::vector<Placed>().swap(placed_);
      std::vector<int64_t>().swap(advances_);
    }
  }

 private:
  static constexpr size_t kKeptUnits = 16u << 10;
  struct BufferDestroyer {
    void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
  };
  std::unique_ptr<hb_buffer_t, BufferDestroyer> buffer_;
  std::vector<Placed> placed_;
  std::vector<int64_t> advances_;
};

// Shapes `line` with HarfBuzz in `hinted`, the font selected into `dc`.
ShapedLine ShapeWithHarfBuzz(HDC dc,
                             const std::wstring& line,
                             const std::vector<BidiRun>& bidi_runs,
                             int32_t spacing,
                             HintedFont* hinted) {
  ShapedLine shaped;
  ++g_shaped_lines;
  const HintedFont::Binding font(hinted, dc);
  const std::vector<Run> runs =
      bidi_runs.empty()
          ? ScriptRunsOf(line, BidiParagraph(line, ParagraphDirection::kLeftToRightFallback)
                                   .VisualRuns(0, line.size()))
          : ScriptRunsOf(line, bidi_runs);

  ShapingScratch& scratch = ShapingScratch::Get();
  hb_buffer_t* buffer = scratch.buffer();
  std::vector<Placed>& placed = scratch.placed();
  int64_t pen = 0;
  for (const Run& run : runs) {
    hb_buffer_clear_contents(buffer);
    // The whole line goes in as context, so letters join across the runs'
    // edges as they do inside them.
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(line.data()),
                        static_cast<int>(line.size()), static_cast<unsigned>(run.start),
                        static_cast<int>(run.length));
    hb_buffer_set_direction(buffer, run.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, IsRealScript(run.script) ? run.script : HB_SCRIPT_COMMON);
    hb_shape(font.get(), buffer, kFeatures, sizeof(kFeatures) / sizeof(kFeatures[0]));
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    for (unsigned i = 0; i < count; ++i) {
      const int64_t x = pen + positions[i].x_offset;
      placed.push_back(Placed{static_cast<uint16_t>(infos[i].codepoint), infos[i].cluster, x,
                              positions[i].y_offset, positions[i].x_advance, x});
      pen += positions[i].x_advance;
    }
  }
  const int64_t kept_room = KeepWordSpaces(dc, line, hinted, &placed);
  pen += kept_room;

  // Spacing goes between clusters only, never between two joined letters.
  int32_t extra = 0;
  shaped.glyphs.reserve(placed.size());
  std::vector<int64_t>& advances = scratch.advances();
  advances.assign(line.size(), 0);
  for (size_t i = 0; i < placed.size(); ++i) {
    int32_t before = 0;
    if (i > 0 && spacing != 0 && placed[i].cluster != placed[i - 1].cluster &&
        !(IsJoiningLetter(line, placed[i].cluster) && IsJoiningLetter(line, placed[i - 1].cluster)))
      before = spacing;
    extra += before;
    // Each glyph is drawn at its own place rounded to the quarter, so no
    // error adds up along the line.
    const QuarterPixel at = NearestQuarter(placed[i].x, kUnitsPerPixel);
    shaped.glyphs.push_back(
        ShapedGlyph{placed[i].id, at.pixel + extra, -Pixels(placed[i].y), at.quarter});
    // The room kept after a glyph is how much further the next one moved.
    const int64_t moved = placed[i].x - placed[i].shaped_x;
    const int64_t next_moved =
        i + 1 < placed.size() ? placed[i + 1].x - placed[i + 1].shaped_x : kept_room;
    if (placed[i].cluster < line.size())
      advances[placed[i].cluster] += placed[i].advance + next_moved - moved +
                                     int64_t{before} * kUnitsPerPixel;
  }
  // The line keeps them in 1/64 pixel.
  shaped.advances.reserve(advances.size());
  for (int64_t advance : advances) {
    const int64_t sixty_fourths = static_cast<int64_t>(
        std::floor(static_cast<double>(advance) * 64 / kUnitsPerPixel + 0.5));
    shaped.advances.push_back(static_cast<int32_t>(
        std::clamp<int64_t>(sixty_fourths, INT32_MIN, INT32_MAX)));
  }
  shaped.width = std::max(0, Pixels(pen) + extra);
  scratch.Release();
  return shaped;
}

}  // namespace

std::shared_ptr<const ShapedLine> ShapeLine(HDC dc,
                                            const std::wstring& line,
                                            const std::vector<BidiRun>& bidi_runs,
                                            int32_t spacing) {
  static const KeptShapedLine nothing = std::make_shared<const ShapedLine>();
  if (!dc || line.empty())
    return nothing;
  std::wstring face_name;
  int32_t em_pixels = 0;
  LOGFONTW drawn = {};
  // Read for every line, kept ones too: it is what finds the face. The same
  // description may be drawn from another file by the next line (a font
  // added or updated meanwhile, Wine handing out a font it still holds), and
  // neither the font's handle nor its name tells; only the file's own header
  // does.
  const std::string file = FaceFileIdentity(dc);
  ShapingFace* face = FaceOf(dc, file, &face_name, &em_pixels, &drawn);
  if (!face)
    return nothing;
  const ShapingFace::Reading reading(face, dc);
  HintedFont* hinted = face->HintedAt(drawn, em_pixels);
  if (!hinted)
    return nothing;
  std::string key = ShapeKey(file, drawn, em_pixels, spacing, bidi_runs, line);
  if (const KeptShapedLine* kept = Shapes().Find(key))
    return *kept;
  KeptShapedLine shaped =
      std::make_shared<const ShapedLine>(ShapeWithHarfBuzz(dc, line, bidi_runs, spacing, hinted));
  Shapes().Insert(std::move(key), shaped);
  return shaped;
}

int32_t SelectedEmPixels(HDC dc) {
  HFONT selected = dc ? static_cast<HFONT>(::GetCurrentObject(dc, OBJ_FONT)) : nullptr;
  LOGFONTW logfont = {};
  if (!selected || ::GetObjectW(selected, sizeof(logfont), &logfont) != sizeof(logfont))
    return 0;
  return EmPixels(dc, logfont);
}

uint64_t ShapedLineCount() {
  return g_shaped_lines;
}

InkOverhang LineInkOverhang(HDC dc, const ShapedLine& line) {
  InkOverhang overhang;
  if (!dc || line.glyphs.empty())
    return overhang;
  GlyphReaches reaches(dc);
  const TEXTMETRICW& metrics = reaches.metrics();
  if (metrics.tmHeight == 0)
    return overhang;
  float highest = 0;
  float lowest = 0;
  for (const ShapedGlyph& glyph : line.glyphs) {
    float top = 0;
    float bottom = 0;
    if (!reaches.Reach(glyph.id, &top, &bottom))
      continue;
    highest = std::min(highest, top + static_cast<float>(glyph.y));
    lowest = std::max(lowest, bottom + static_cast<float>(glyph.y));
  }
  // A sliver of a pixel beyond the face is smoothing's faint edge, not a
  // row of ink worth a taller line.
  constexpr float kSliver = 0.25f;
  const float above = -highest - static_cast<float>(metrics.tmAscent) - kSliver;
  const float below = lowest - static_cast<float>(metrics.tmDescent) - kSliver;
  overhang.above = above > 0 ? static_cast<int32_t>(std::ceil(above)) : 0;
  overhang.below = below > 0 ? static_cast<int32_t>(std::ceil(below)) : 0;
  return overhang;
}

namespace {

// The underline of a line `width` wide from `x`, at the face's own position
// and thickness. GDI underlines a glyph-index run only as far as its steps
// add up to, which stops at the last glyph's origin, and glyphs filled from
// their outlines are not in its run at all.
void DrawUnderline(HDC dc, int32_t x, int32_t baseline, int32_t width) {
  if (width <= 0)
    return;
  OUTLINETEXTMETRICW outline = {};
  outline.otmSize = sizeof(outline);
  int32_t offset = 1;
  int32_t thickness = 1;
  if (::GetOutlineTextMetricsW(dc, sizeof(outline), &outline) != 0) {
    offset = -outline.otmsUnderscorePosition;
    thickness = outline.otmsUnderscoreSize;
  }
  if (thickness < 1)
    thickness = 1;
  const int32_t top = baseline + offset - thickness / 2;
  const RECT bar = {x, top, x + width, top + thickness};
  ScopedGdiBrush ink(::CreateSolidBrush(::GetTextColor(dc)));
  if (ink)
    ::FillRect(dc, &bar, ink.get());
}

// A twin of the font selected into `dc` without its underline; null when
// the system makes none.
ScopedGdiFont WithoutUnderline(HDC dc) {
  HFONT selected = static_cast<HFONT>(::GetCurrentObject(dc, OBJ_FONT));
  LOGFONTW logfont = {};
  if (!selected || ::GetObjectW(selected, sizeof(logfont), &logfont) != sizeof(logfont))
    return nullptr;
  logfont.lfUnderline = FALSE;
  return ScopedGdiFont(::CreateFontIndirectW(&logfont));
}

// Fills the outlines of `glyphs` of the font selected into `dc` in its text
// colour, smoothed as GDI smooths the rest of the line.
void FillGlyphOutlines(HDC dc,
                       int32_t x,
                       int32_t baseline,
                       const std::vector<const ShapedGlyph*>& glyphs) {
  Gdiplus::GpPath* path_handle = nullptr;
  if (Gdiplus::DllExports::GdipCreatePath(Gdiplus::FillModeWinding, &path_handle) != Gdiplus::Ok)
    return;
  ScopedPath path(path_handle);
  for (const ShapedGlyph* glyph : glyphs) {
    AddGlyphOutline(dc, glyph->id, static_cast<float>(x) + glyph->DrawnX(),
                    static_cast<float>(baseline + glyph->y), path.get());
  }
  Gdiplus::RectF bounds;
  if (Gdiplus::DllExports::GdipGetPathWorldBounds(path.get(), &bounds, nullptr, nullptr) !=
          Gdiplus::Ok ||
      bounds.Width <= 0 || bounds.Height <= 0) {
    return;
  }
  // A pixel more each way for the smoothing's edge.
  const Rect area(static_cast<int32_t>(std::floor(bounds.X)) - 1,
                  static_cast<int32_t>(std::floor(bounds.Y)) - 1,
                  static_cast<int32_t>(std::ceil(bounds.X + bounds.Width)) + 1,
                  static_cast<int32_t>(std::ceil(bounds.Y + bounds.Height)) + 1);
  const COLORREF color = ::GetTextColor(dc);
  const Gdiplus::ARGB ink = 0xFF000000u | (static_cast<uint32_t>(GetRValue(color)) << 16) |
                            (static_cast<uint32_t>(GetGValue(color)) << 8) | GetBValue(color);
  auto fill_path = [&path, ink](Gdiplus::GpGraphics* graphics) {
    Gdiplus::GpSolidFill* fill = nullptr;
    if (Gdiplus::DllExports::GdipCreateSolidFill(ink, &fill) != Gdiplus::Ok)
      return;
    ScopedBrush brush(fill);
    Gdiplus::DllExports::GdipFillPath(graphics, brush.get(), path.get());
  };
  // A plain font's glyphs are filled plain too, as GDI draws the rest.
  HFONT selected = static_cast<HFONT>(::GetCurrentObject(dc, OBJ_FONT));
  LOGFONTW logfont = {};
  if (selected && ::GetObjectW(selected, sizeof(logfont), &logfont) == sizeof(logfont) &&
      logfont.lfQuality == NONANTIALIASED_QUALITY) {
    Gdiplus::GpGraphics* graphics = nullptr;
    if (Gdiplus::DllExports::GdipCreateFromHDC(dc, &graphics) != Gdiplus::Ok)
      return;
    ScopedGraphics owned(graphics);
    Gdiplus::DllExports::GdipSetSmoothingMode(graphics, Gdiplus::SmoothingModeNone);
    fill_path(graphics);
    return;
  }
  DrawSupersampled(dc, area, fill_path);
}

// Draws `glyphs` of the font selected into `dc` from FreeType's coverage
// at their quarter-pixel places, in the DC's text colour; false, drawing
// nothing, where the target is not a picture in memory or FreeType cannot
// read the face.
bool DrawWithRaster(HDC dc,
                    int32_t x,
                    int32_t baseline,
                    const std::vector<const ShapedGlyph*>& glyphs) {
  PixelTarget target;
  POINT origin = {};
  if (!DibTargetOf(dc, &target, &origin))
    return false;
  GlyphRaster& raster = GlyphRaster::Get();
  if (!raster.Select(dc))
    return false;
  // GDI may still hold drawing of its own for the picture.
  ::GdiFlush();
  const COLORREF color = ::GetTextColor(dc);
  const uint32_t rgb = (static_cast<uint32_t>(GetRValue(color)) << 16) |
                       (static_cast<uint32_t>(GetGValue(color)) << 8) | GetBValue(color);
  for (const ShapedGlyph* glyph : glyphs) {
    const GlyphCoverage* coverage = raster.Coverage(glyph->id, glyph->quarter);
    if (coverage)
      AddCoverage(*coverage, origin.x + x + glyph->x, origin.y + baseline + glyph->y, rgb, target);
  }
  return true;
}

}  // namespace

void DrawShapedLine(HDC dc, int32_t x, int32_t top, const std::wstring& text, const ShapedLine& line) {
  if (!dc || line.glyphs.empty())
    return;
  GlyphReaches reaches(dc);
  const TEXTMETRICW& metrics = reaches.metrics();
  const int32_t baseline = top + metrics.tmAscent;
  NoteDrawnGlyphs(dc, text, line);
  // GDI draws the glyphs it draws whole; the rest are filled from their
  // outlines at the same origins.
  std::vector<const ShapedGlyph*> by_gdi;
  std::vector<const ShapedGlyph*> by_outline;
  by_gdi.reserve(line.glyphs.size());
  for (const ShapedGlyph& glyph : line.glyphs)
    (reaches.OutgrowsFace(glyph.id) ? by_outline : by_gdi).push_back(&glyph);
  if (!by_gdi.empty() && !DrawWithRaster(dc, x, baseline, by_gdi)) {
    // GDI underlines a glyph-index run itself, but only as far as its steps
    // reach and where it likes; the line's own underline follows below, so
    // the glyphs go in the font's twin without one.
    ScopedGdiFont plain;
    if (metrics.tmUnderlined)
      plain = WithoutUnderline(dc);
    const ScopedSelect plain_in(dc, plain.get());
    const UINT previous_align = ::SetTextAlign(dc, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    const size_t n = by_gdi.size();
    std::vector<WORD> ids(n);
    // GDI places a glyph at a whole pixel only: the nearest one.
    auto whole = [](const ShapedGlyph* glyph) {
      return NearestWholePixel(QuarterPixel{glyph->x, glyph->quarter});
    };
    // Pairs of (x, y) steps from each glyph's origin to the next one's; GDI
    // counts the vertical step upwards.
    std::vector<INT> steps(n * 2, 0);
    for (size_t i = 0; i < n; ++i) {
      ids[i] = by_gdi[i]->id;
      if (i + 1 < n) {
        steps[i * 2] = whole(by_gdi[i + 1]) - whole(by_gdi[i]);
        steps[i * 2 + 1] = -(by_gdi[i + 1]->y - by_gdi[i]->y);
      }
    }
    ::ExtTextOutW(dc, x + whole(by_gdi[0]), baseline + by_gdi[0]->y, ETO_GLYPH_INDEX | ETO_PDY,
                  nullptr, reinterpret_cast<LPCWSTR>(ids.data()), static_cast<UINT>(n),
                  steps.data());
    ::SetTextAlign(dc, previous_align);
  }
  if (!by_outline.empty())
    FillGlyphOutlines(dc, x, baseline, by_outline);
  if (metrics.tmUnderlined)
    DrawUnderline(dc, x, baseline, line.width);
}

void NoteDrawnGlyphs(HDC dc, const std::wstring& text, const ShapedLine& line) {
  if (!Recorder())
    return;
  wchar_t name[LF_FACESIZE] = {};
  ::GetTextFaceW(dc, LF_FACESIZE, name);
  std::vector<uint16_t> ids;
  ids.reserve(line.glyphs.size());
  for (const ShapedGlyph& glyph : line.glyphs)
    ids.push_back(glyph.id);
  Recorder()(text, name, ids);
}

void SetGlyphRecorder(GlyphRecorder recorder) {
  Recorder() = std::move(recorder);
}

bool HasGlyphRecorder() {
  return static_cast<bool>(Recorder());
}

std::string SelectedFontKey(HDC dc) {
  HFONT selected = dc ? static_cast<HFONT>(::GetCurrentObject(dc, OBJ_FONT)) : nullptr;
  LOGFONTW font = {};
  if (!selected || ::GetObjectW(selected, sizeof(font), &font) != sizeof(font))
    return std::string();
  wchar_t name[LF_FACESIZE] = {};
  ::GetTextFaceW(dc, LF_FACESIZE, name);
  // The face GDI chose, every unused unit of the name zero.
  std::fill(font.lfFaceName, font.lfFaceName + LF_FACESIZE, L'\0');
  wcsncpy(font.lfFaceName, name, LF_FACESIZE - 1);
  std::string key(reinterpret_cast<const char*>(&font), sizeof(font));
  key += FaceFileIdentity(dc);
  return key;
}

}  // namespace ui
