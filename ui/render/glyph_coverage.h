// A glyph's coverage as a rasteriser gives it (one byte a pixel, 0..255)
// and how it is written into a 32-bit picture in memory: each channel takes
// the larger of what it holds and the coverage times the text's colour, so
// glyphs that touch or overlap (marks, tight pairs) never add up to more
// than a glyph alone and white text on black stays a coverage mask. Plain
// data and arithmetic; any thread.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "ui/render/byte_bounded_cache.h"

namespace ui {

struct GlyphCoverage {
  // The bitmap's top-left pixel relative to the glyph's origin on the
  // baseline: `left` columns right of it, `top` rows above it.
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> alpha;  // width * height, row by row from the top
};

// The heap a kept coverage holds beyond itself.
inline size_t PayloadBytes(const GlyphCoverage& coverage) {
  return VectorHeapBytes(coverage.alpha);
}

// A 32-bit picture in memory (0x00RRGGBB a pixel) seen row by row from the
// top, and the part of it drawing may change.
struct PixelTarget {
  uint32_t* top_row = nullptr;  // the first pixel of the picture's top row
  ptrdiff_t row_step = 0;       // pixels from a row to the one below (< 0 bottom-up)
  int32_t width = 0;
  int32_t height = 0;
  // The pixels drawing may change, [clip_left, clip_right) x [clip_top,
  // clip_bottom), within the picture.
  int32_t clip_left = 0;
  int32_t clip_top = 0;
  int32_t clip_right = 0;
  int32_t clip_bottom = 0;
};

// Writes `glyph` with its origin at pixel (`x`, `baseline`) of `target` in
// colour `rgb` (0x00RRGGBB), within the target's clip.
void AddCoverage(const GlyphCoverage& glyph,
                 int32_t x,
                 int32_t baseline,
                 uint32_t rgb,
                 const PixelTarget& target);

}  // namespace ui
