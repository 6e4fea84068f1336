/*
 * Scales a colour's alpha by fade / 255, truncating; 128 at 100 gives 50.
 */
#include "ui/render/color_fade.h"

namespace ui {

uint32_t FadeFillColor(uint32_t argb, uint8_t fade) {
  if (fade == 255)
    return argb;
  const double alpha = ColorAlpha(argb) * (fade / 255.0);
  return WithAlpha(argb, static_cast<uint8_t>(alpha));
}

}  // namespace ui
