#include "ui/render/hinted_font.h"

#include <stdint.h>

#include <algorithm>
#include <vector>

#include "ui/render/font_table_tag.h"
#include "ui/render/gasp_table.h"

namespace ui {
namespace {

constexpr DWORD kGaspTable = GdiTableTag('g', 'a', 's', 'p');

// The format GDI draws the glyphs of the font selected into `dc`, at `ppem`
// pixels to the em, in: black and white when the font asks for no smoothing
// or its face allows no grey at that size, else grey levels.
UINT DrawnBitmapFormat(HDC dc, int ppem) {
  HFONT selected = static_cast<HFONT>(::GetCurrentObject(dc, OBJ_FONT));
  LOGFONTW logfont = {};
  if (selected && ::GetObjectW(selected, sizeof(logfont), &logfont) == sizeof(logfont) &&
      logfont.lfQuality == NONANTIALIASED_QUALITY) {
    return GGO_BITMAP;
  }
  const DWORD size = ::GetFontData(dc, kGaspTable, 0, nullptr, 0);
  if (size == GDI_ERROR || size == 0)
    return GGO_GRAY4_BITMAP;
  std::vector<uint8_t> table(size);
  if (::GetFontData(dc, kGaspTable, 0, table.data(), size) != size)
    return GGO_GRAY4_BITMAP;
  return GaspAllowsGrey(table.data(), table.size(), ppem) ? GGO_GRAY4_BITMAP : GGO_BITMAP;
}

}  // namespace

HintedFont::HintedFont(hb_font_t* unhinted) : font_(hb_font_create_sub_font(unhinted)) {}

HintedFont::~HintedFont() {
  hb_font_destroy(font_);
}

bool HintedFont::InkSpan(hb_codepoint_t glyph, hb_position_t* left, hb_position_t* right) {
  if (glyph > 0xFFFF || !dc_)
    return false;
  const Drawn& drawn = DrawnGlyph(glyph);
  if (!drawn.ink)
    return false;
  *left = drawn.ink_left;
  *right = drawn.ink_right;
  return true;
}

bool HintedFont::DrawnBlackAndWhite() {
  if (format_ == 0 && dc_) {
    unsigned x_ppem = 0, y_ppem = 0;
    hb_font_get_ppem(font_, &x_ppem, &y_ppem);
    format_ = DrawnBitmapFormat(dc_, static_cast<int>(y_ppem));
  }
  return format_ == GGO_BITMAP;
}

const HintedFont::Drawn& HintedFont::DrawnGlyph(hb_codepoint_t glyph) {
  auto known = drawn_.find(glyph);
  if (known != drawn_.end())
    return known->second;
  DrawnBlackAndWhite();
  const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS metrics = {};
  Drawn drawn;
  const DWORD bytes =
      ::GetGlyphOutlineW(dc_, glyph, format_ | GGO_GLYPH_INDEX, &metrics, 0, nullptr, &identity);
  if (bytes != GDI_ERROR) {
    // An empty glyph still reports a box of a pixel; it has no bitmap.
    drawn.ink = bytes > 0 && metrics.gmBlackBoxX > 0;
    drawn.ink_left = metrics.gmptGlyphOrigin.x * kUnitsPerPixel;
    drawn.ink_right =
        (metrics.gmptGlyphOrigin.x + static_cast<LONG>(metrics.gmBlackBoxX)) * kUnitsPerPixel;
  }
  return drawn_.emplace(glyph, drawn).first->second;
}

}  // namespace ui
