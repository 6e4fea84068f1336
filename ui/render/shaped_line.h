// A shaped line as plain data: its glyphs in visual order and its width.
// Made by the shaper (shaped_text.h), kept by its cache (shape_cache.h).
#pragma once

#include <stdint.h>

#include <vector>

namespace ui {

// A glyph of a shaped line: its index in the face and where its origin sits,
// in pixels from the line's left edge and baseline (y grows downwards).
struct ShapedGlyph {
  uint16_t id = 0;
  int32_t x = 0;
  int32_t y = 0;
};

// A line in visual order and its advance width in pixels.
struct ShapedLine {
  std::vector<ShapedGlyph> glyphs;
  int32_t width = 0;
};

}  // namespace ui
