// Smooth resampling of one piece of a 32-bit image to another size, so that a
// skin image drawn above 100 % shows soft edges instead of doubled pixels, and
// one drawn below 100 % keeps every pixel's share instead of dropping rows.
// Growing is bilinear; shrinking weighs each source pixel by a triangle as
// wide as the pixels it covers. Samples never reach outside the piece (its
// border pixels repeat), so the pieces of a nine-grid do not bleed into each
// other. A size that does not change along an axis copies that axis exactly.
// Every channel is weighed alike, which is right for premultiplied pixels.
// Plain arithmetic on the caller's buffers; any thread.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "ui/render/geometry.h"

namespace ui {

// Pixels of four bytes each; `stride` is the distance in bytes from one row
// to the next (negative for a bottom-up buffer seen from its top row).
struct PixelPlane {
  const uint8_t* bits = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  ptrdiff_t stride = 0;
};

// Writes into `out` (rows `out_stride` bytes apart) the part `window` of
// `source` resampled to `dest_width` x `dest_height`; `window` is in the
// coordinates of that resampled image and must lie inside it. False, with
// nothing written, when a size is not positive or `window` does not fit.
bool ResamplePiece(const PixelPlane& source,
                   int32_t dest_width,
                   int32_t dest_height,
                   const Rect& window,
                   uint8_t* out,
                   ptrdiff_t out_stride);

}  // namespace ui
