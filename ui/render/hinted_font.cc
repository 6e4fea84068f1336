#include "ui/render/hinted_font.h"

#include <stdint.h>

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

HintedFont::HintedFont(hb_font_t* unhinted) : font_(hb_font_create_sub_font(unhinted)) {
  // Everything but the advances comes from the unhinted font, at its scale.
  hb_font_set_funcs(font_, Funcs(), this, nullptr);
}

HintedFont::~HintedFont() {
  hb_font_destroy(font_);
}

hb_font_funcs_t* HintedFont::Funcs() {
  // Shared by every hinted font and never changed: each passes itself as
  // the font data.
  static hb_font_funcs_t* funcs = [] {
    hb_font_funcs_t* made = hb_font_funcs_create();
    hb_font_funcs_set_glyph_h_advances_func(made, &HintedFont::Advances, nullptr, nullptr);
    hb_font_funcs_make_immutable(made);
    return made;
  }();
  return funcs;
}

void HintedFont::Advances(hb_font_t*,
                          void* font_data,
                          unsigned count,
                          const hb_codepoint_t* first_glyph,
                          unsigned glyph_stride,
                          hb_position_t* first_advance,
                          unsigned advance_stride,
                          void*) {
  auto* self = static_cast<HintedFont*>(font_data);
  for (unsigned i = 0; i < count; ++i) {
    *first_advance = self->AdvanceOf(*first_glyph);
    first_glyph = reinterpret_cast<const hb_codepoint_t*>(
        reinterpret_cast<const char*>(first_glyph) + glyph_stride);
    first_advance =
        reinterpret_cast<hb_position_t*>(reinterpret_cast<char*>(first_advance) + advance_stride);
  }
}

hb_position_t HintedFont::AdvanceOf(hb_codepoint_t glyph) {
  const hb_position_t unhinted = hb_font_get_glyph_h_advance(hb_font_get_parent(font_), glyph);
  // A mark stays where the face puts it, over the letter before it.
  if (unhinted == 0 || glyph > 0xFFFF || !dc_)
    return unhinted;
  const Drawn& drawn = DrawnGlyph(glyph);
  return drawn.known ? drawn.advance : unhinted;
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

const HintedFont::Drawn& HintedFont::DrawnGlyph(hb_codepoint_t glyph) {
  auto known = drawn_.find(glyph);
  if (known != drawn_.end())
    return known->second;
  if (format_ == 0) {
    unsigned x_ppem = 0, y_ppem = 0;
    hb_font_get_ppem(font_, &x_ppem, &y_ppem);
    format_ = DrawnBitmapFormat(dc_, static_cast<int>(y_ppem));
  }
  const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS metrics = {};
  Drawn drawn;
  const DWORD bytes =
      ::GetGlyphOutlineW(dc_, glyph, format_ | GGO_GLYPH_INDEX, &metrics, 0, nullptr, &identity);
  if (bytes != GDI_ERROR && metrics.gmCellIncX >= 0) {
    drawn.known = true;
    drawn.advance = metrics.gmCellIncX * 64;
    // An empty glyph still reports a box of a pixel; it has no bitmap.
    drawn.ink = bytes > 0 && metrics.gmBlackBoxX > 0;
    drawn.ink_left = metrics.gmptGlyphOrigin.x * 64;
    drawn.ink_right = (metrics.gmptGlyphOrigin.x + static_cast<LONG>(metrics.gmBlackBoxX)) * 64;
  }
  return drawn_.emplace(glyph, drawn).first->second;
}

}  // namespace ui
