// Alpha and fade arithmetic of the drawing layer. Colours are 0xAARRGGBB; a
// fade is a byte applied on top of a colour's or an image's alpha, 255
// meaning unchanged. Plain functions, no device context.
#pragma once

#include <stdint.h>

namespace ui {

inline uint8_t ColorAlpha(uint32_t argb) {
  return static_cast<uint8_t>(argb >> 24);
}
inline uint32_t WithAlpha(uint32_t argb, uint8_t alpha) {
  return (argb & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha) << 24);
}

// The colour a fill uses: unchanged at fade 255, else its alpha becomes
// trunc(alpha * (fade / 255.0)), so 85 at fade 147 is 48 (48.99...), not 49.
uint32_t FadeFillColor(uint32_t argb, uint8_t fade);


}  // namespace ui
