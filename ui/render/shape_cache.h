// The lines HarfBuzz has shaped, kept so that a text is shaped once for its
// font: measuring, wrapping and drawing the same line in the same font find
// the glyphs shaped the first time, and a repaint of an unchanged window
// shapes nothing. Entries are keyed by everything the shape depends on (the
// font as GDI selected it, the spacing, the runs and the text: the caller
// builds the key) and bounded in bytes; the least recently used go first.
// A line is kept shared with those it was handed to: one the cache drops
// stays whole for a caller still holding it. The shaper's one instance
// lives on the UI thread.
#pragma once

#include <stddef.h>

#include <memory>

#include "ui/render/byte_bounded_cache.h"
#include "ui/render/shaped_line.h"

namespace ui {

using KeptShapedLine = std::shared_ptr<const ShapedLine>;

// The heap a kept line holds: the one block std::make_shared gives the line
// with its counts (a table pointer and two counts before it), and its
// glyphs' and cluster advances' blocks.
inline size_t PayloadBytes(const KeptShapedLine& line) {
  if (!line)
    return 0;
  return HeapBlockBytes(2 * sizeof(void*) + sizeof(ShapedLine)) + VectorHeapBytes(line->glyphs) +
         VectorHeapBytes(line->advances);
}

using ShapeCache = ByteBoundedCache<KeptShapedLine>;

}  // namespace ui
