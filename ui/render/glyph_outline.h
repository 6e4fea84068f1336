// A glyph's outline as the font selected into a DC gives it, turned into a
// GDI+ path, and the glyphs whose outline GDI's own rasteriser does not
// draw whole: Wine sizes every glyph's bitmap by the face's Windows ascent
// and descent, so a part reaching beyond them (the dots of a final yeh) is
// cut off. Such glyphs are filled from their outlines instead.
//
// Plain functions over a DC the caller owns; a glyph's reach (GlyphReach)
// is kept per face file, size and glyph for the process. A line asks through a
// GlyphReaches, which looks the font up once for all its glyphs.
// UI thread only.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <memory>
#include <unordered_map>

#include "ui/render/gdiplus_api.h"

namespace ui {

// Adds the outline of glyph `id` of the font selected into `dc`, its origin
// at (x, baseline), to `path`. Nothing for a glyph without an outline (a
// space) or when GDI gives none; a malformed answer adds what came before
// the fault.
void AddGlyphOutline(HDC dc, uint16_t id, float x, float baseline, Gdiplus::GpPath* path);

// How far glyph `id`'s outline in the font selected into `dc` reaches up
// and down from the baseline, in pixels with y growing downwards (`top`
// negative above the baseline). False, and nothing written, for a glyph
// without an outline (a space) or when GDI gives none.
bool GlyphReach(HDC dc, uint16_t id, float* top, float* bottom);

// Whether glyph `id`'s outline reaches below the descent or above the
// ascent that the font selected into `dc` reports, so that GDI's bitmap of
// it would lose that part.
bool GlyphOutgrowsFace(HDC dc, uint16_t id);

// GlyphReach and GlyphOutgrowsFace for the many glyphs of one line in the
// font selected into `dc`: the font's metrics, face and table of reaches
// are looked up once when made, each glyph's outline read once for the
// process. Lives while the font stays selected (one draw or measure).
class GlyphReaches {
 public:
  explicit GlyphReaches(HDC dc);
  GlyphReaches(const GlyphReaches&) = delete;
  GlyphReaches& operator=(const GlyphReaches&) = delete;

  bool Reach(uint16_t id, float* top, float* bottom);
  bool OutgrowsFace(uint16_t id);
  // How far the outline reaches left and right of the origin, in pixels.
  bool Span(uint16_t id, float* left, float* right);
  // The font's metrics; all zero when the DC gives none.
  const TEXTMETRICW& metrics() const { return metrics_; }

  struct Known {
    bool any = false;
    float top = 0;
    float bottom = 0;
    float left = 0;
    float right = 0;
  };
  const Known& Find(uint16_t id);

 private:
  HDC dc_;
  TEXTMETRICW metrics_ = {};
  // The process's table of this face and size; null without a font.
  std::shared_ptr<std::unordered_map<uint16_t, Known>> known_;
};

}  // namespace ui
