// A shaped line as plain data: its glyphs in visual order and its width.
// Made by the shaper (shaped_text.h), kept by its cache (shape_cache.h).
#pragma once

#include <stdint.h>

#include <vector>

namespace ui {

// A glyph of a shaped line: its index in the face and where its origin sits,
// in pixels from the line's left edge and baseline (y grows downwards), and
// how many quarters of a pixel right of `x` it is drawn: the font's
// unrounded layout rounded to the nearest quarter, so a word space keeps its
// width at small sizes where whole pixels took up to one from it.
struct ShapedGlyph {
  uint16_t id = 0;
  int32_t x = 0;
  int32_t y = 0;
  uint8_t quarter = 0;  // 0..3

  // Where the origin is drawn across, in pixels from the line's left edge.
  float DrawnX() const { return static_cast<float>(x) + 0.25f * quarter; }
};

// A line in visual order and its advance width in pixels. `advances` holds,
// for each code unit of the line's text, how far the pen moved for the
// cluster it begins, in 1/64 pixel (0 for the units inside a cluster):
// its glyphs' advances, the room kept beside a word space and the spacing
// before it. Summed over a piece between two clusters and rounded, they
// give the piece's width as this line shapes it, which is the piece's own
// width wherever shaping does not reach across its edges; wrapping weighs
// a paragraph's lines with them.
struct ShapedLine {
  std::vector<ShapedGlyph> glyphs;
  std::vector<int32_t> advances;
  int32_t width = 0;
};

}  // namespace ui
