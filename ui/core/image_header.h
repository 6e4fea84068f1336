// The size an image file claims, read from its header before any decoder
// sees it: the decoder allocates every frame in full, so an image is judged
// by what it claims (width, height, frame count) against the bounds of
// skin_limits.h first. PNG, GIF (every frame counted), BMP and JPEG are
// read; any other format cannot be judged and is refused.
//
// Plain functions over bytes, no state; safe on any thread.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace ui {

struct ImageHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t frames = 0;
};

// False when `data` is no PNG, GIF, BMP or JPEG whose size can be read. A
// GIF's frames are counted up to one past kMaxImageFrames (more cannot
// matter); its size covers every frame's rectangle.
bool ReadImageHeader(const uint8_t* data, size_t size, ImageHeader* header);

// True when an image of this size may be decoded: no side above
// kMaxImageSide, no more than kMaxImageFrames frames, no more than
// kMaxImagePixels pixels over all its frames, and none of them zero.
bool ImageWithinLimits(uint32_t width, uint32_t height, uint32_t frames);

}  // namespace ui
