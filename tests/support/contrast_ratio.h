// How well a text colour reads against what lies behind it: the contrast
// ratio of two colours by their relative luminance (sRGB channels made
// linear, weighted by the eye's response), from 1 (the same) to 21 (black on
// white). Text a player must read wants 4.5; large text, bold from 19 px,
// 3. Plain arithmetic on 0xAARRGGBB values (alpha is not looked at).
#pragma once

#include <stdint.h>

#include <algorithm>
#include <cmath>

namespace test {

inline double RelativeLuminance(uint32_t argb) {
  auto linear = [](uint32_t channel) {
    const double v = (channel & 0xFF) / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(argb >> 16) + 0.7152 * linear(argb >> 8) + 0.0722 * linear(argb);
}

inline double ContrastRatio(uint32_t a, uint32_t b) {
  const double la = RelativeLuminance(a);
  const double lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The ratio text of `bold` weight and `pixels` size (at 100 %) must reach.
inline double RequiredContrast(bool bold, int pixels) {
  return bold && pixels >= 19 ? 3.0 : 4.5;
}

}  // namespace test
