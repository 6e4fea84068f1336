// Where a glyph at an unrounded position is drawn: the nearest quarter of a
// pixel, as a whole pixel and the quarters right of it. Quarters are as
// fine as the eye tells apart at text sizes (a glyph's edge moves by a
// quarter of its column's coverage) and keep four renderings a glyph. Plain
// arithmetic; any thread.
#pragma once

#include <stdint.h>

namespace ui {

struct QuarterPixel {
  int32_t pixel = 0;
  uint8_t quarter = 0;  // 0..3, quarters of a pixel right of `pixel`

  bool operator==(const QuarterPixel& other) const {
    return pixel == other.pixel && quarter == other.quarter;
  }
};

// `units` (of `units_per_pixel` to the pixel, positive) rounded to the
// nearest quarter pixel, halves away to the right; negative positions round
// the same way, so a glyph left of the line's origin keeps its phase.
constexpr QuarterPixel NearestQuarter(int64_t units, int64_t units_per_pixel) {
  const int64_t scaled = units * 4 + units_per_pixel / 2;
  // Floor division: quarters left of zero belong to the pixel left of it.
  int64_t quarters = scaled / units_per_pixel;
  if (scaled % units_per_pixel != 0 && scaled < 0)
    --quarters;
  int64_t pixel = quarters / 4;
  int64_t quarter = quarters % 4;
  if (quarter < 0) {
    quarter += 4;
    --pixel;
  }
  return QuarterPixel{static_cast<int32_t>(pixel), static_cast<uint8_t>(quarter)};
}

// The whole pixel nearest to a quarter position, for drawing that cannot
// place a glyph between pixels.
constexpr int32_t NearestWholePixel(QuarterPixel at) {
  return at.pixel + (at.quarter >= 2 ? 1 : 0);
}

}  // namespace ui
