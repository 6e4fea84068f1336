/*
 * Cuts a glyph's box to the picture and its clip once, up front, so the pixel loop can index both
 * buffers without further checks.
 */
#include "ui/render/glyph_coverage.h"

#include <algorithm>

namespace ui {

void AddCoverage(const GlyphCoverage& glyph,
                 int32_t x,
                 int32_t baseline,
                 uint32_t rgb,
                 const PixelTarget& target) {
  // A coverage buffer shorter than its box is refused here, because the loop below trusts width *
  // height bytes.
  if (!target.top_row || glyph.width <= 0 || glyph.height <= 0 ||
      glyph.alpha.size() < static_cast<size_t>(glyph.width) * glyph.height)
    return;
  const int32_t clip_left = std::max(0, target.clip_left);
  const int32_t clip_top = std::max(0, target.clip_top);
  const int32_t clip_right = std::min(target.width, target.clip_right);
  const int32_t clip_bottom = std::min(target.height, target.clip_bottom);
  // In 64 bits: a glyph far off the picture must not wrap into it.
  const int64_t left = int64_t{x} + glyph.left;
  // Rows count upwards from the baseline while y grows down: baseline 20 and top 9 put the first
  // row at 11.
  const int64_t top = int64_t{baseline} - glyph.top;
  const int64_t from_x = std::max<int64_t>(left, clip_left);
  const int64_t to_x = std::min<int64_t>(left + glyph.width, clip_right);
  const int64_t from_y = std::max<int64_t>(top, clip_top);
  const int64_t to_y = std::min<int64_t>(top + glyph.height, clip_bottom);
  if (from_x >= to_x || from_y >= to_y)
    return;
  const uint32_t red = (rgb >> 16) & 0xFF;
  const uint32_t green = (rgb >> 8) & 0xFF;
  const uint32_t blue = rgb & 0xFF;
  for (int64_t y = from_y; y < to_y; ++y) {
    uint32_t* row = target.top_row + y * target.row_step;
    // Passes over what the clip cut off: with left at -3 and from_x at 0, each row starts at its
    // fourth byte.
    const uint8_t* source = glyph.alpha.data() + (y - top) * glyph.width + (from_x - left);
    for (int64_t px = from_x; px < to_x; ++px, ++source) {
      const uint32_t coverage = *source;
      if (coverage == 0)
        continue;
      const uint32_t old = row[px];
      // Adding 127 rounds to the nearest level: coverage 128 of a red of 200 gives 100.
      const uint32_t r = std::max((old >> 16) & 0xFF, (coverage * red + 127) / 255);
      const uint32_t g = std::max((old >> 8) & 0xFF, (coverage * green + 127) / 255);
      const uint32_t b = std::max(old & 0xFF, (coverage * blue + 127) / 255);
      row[px] = (old & 0xFF000000u) | (r << 16) | (g << 8) | b;
    }
  }
}

}  // namespace ui
