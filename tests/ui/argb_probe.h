// Pixel probes for the control paint tests: a pixel of a render context
// read as 0xAARRGGBB (the form the tests write colours in) and a per-channel
// comparison with a tolerance, ±2 by default for Wine's GDI+ rounding.
// Plain functions; the context stays the caller's.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "ui/render/render_context.h"

namespace test {

// The pixel at (x, y) of a top-down BGRA context as 0xAARRGGBB.
inline uint32_t ArgbAt(ui::IRenderContext* context, int x, int y) {
  const uint8_t* p = context->GetBits() + (static_cast<size_t>(y) * context->GetWidth() + x) * 4;
  return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

// Whether every channel of `a` and `b` is within `tolerance` of the other.
inline bool NearArgb(uint32_t a, uint32_t b, int tolerance = 2) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > tolerance || d < -tolerance)
      return false;
  }
  return true;
}

}  // namespace test
