// The lines HarfBuzz has shaped, kept so that a text is shaped once for its
// font: measuring, wrapping and drawing the same line in the same font find
// the glyphs shaped the first time, and a repaint of an unchanged window
// shapes nothing. Entries are keyed by everything the shape depends on (the
// font as GDI selected it, the spacing, the runs and the text: the caller
// builds the key) and bounded in bytes; the least recently used go first.
// The shaper's one instance lives on the UI thread.
#pragma once

#include <stddef.h>

#include "ui/render/byte_bounded_cache.h"
#include "ui/render/shaped_line.h"

namespace ui {

// The heap a shaped line's glyphs and cluster advances hold.
inline size_t PayloadBytes(const ShapedLine& line) {
  return VectorHeapBytes(line.glyphs) + VectorHeapBytes(line.advances);
}

using ShapeCache = ByteBoundedCache<ShapedLine>;

}  // namespace ui
