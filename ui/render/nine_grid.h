// The pieces of a nine-grid image: which part of the source image goes to
// which part of the destination. Corners keep their size (DPI-scaled once),
// edges are stretched along their length and never tiled, and the centre is
// stretched or, where asked, tiled. Only pieces that meet the paint
// rectangle are produced. Plain arithmetic, no device context; both drawing
// paths of the render context (GDI and GDI+) draw the same list.
#pragma once

#include <vector>

#include "ui/render/geometry.h"

namespace ui {

struct NineGridPiece {
  Rect dest;
  Rect source;
};

struct NineGridInput {
  Rect paint;           // P: only pieces meeting it are drawn
  Rect dest;            // D
  Rect source;          // S, in image pixels
  Rect corners;         // C: left, top, right, bottom widths in source pixels
  Rect scaled_corners;  // Cs: C through the DPI manager, for the destination
  bool tile_x = false;
  bool tile_y = false;
};

// Centre first (stretched or its tiles row by row), then top-left, top,
// top-right, left, right, bottom-left, bottom, bottom-right. Empty when P and
// D do not meet, or when any coordinate lies beyond +-2^29.
std::vector<NineGridPiece> LayoutNineGrid(const NineGridInput& in);

}  // namespace ui
