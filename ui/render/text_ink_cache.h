// The ink of texts drawn through GDI (gdi_text.h), kept so that a repaint of
// an unchanged window lays out and draws no text again: the premultiplied
// pixels a text left in its scratch are blended once more. Entries are keyed
// by everything the ink depends on (the font as GDI selected it, the text,
// its colour, flags, rectangle and the part of it that was drawn: the caller
// builds the key) and bounded in bytes; the least recently used go first.
// The one instance lives on the UI thread.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "ui/render/byte_bounded_cache.h"

namespace ui {

// A text's ink over the part of the target it was drawn in: `width` x
// `height` premultiplied 0xAARRGGBB pixels, rows top-down; `any` is false
// when no pixel took ink (nothing is blended then).
struct TextInk {
  int32_t width = 0;
  int32_t height = 0;
  bool any = false;
  std::vector<uint32_t> pixels;
};

// The heap a text's ink holds.
inline size_t PayloadBytes(const TextInk& ink) {
  return VectorHeapBytes(ink.pixels);
}

using TextInkCache = ByteBoundedCache<TextInk>;

}  // namespace ui
