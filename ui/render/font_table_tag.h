// A font table's name as GDI's GetFontData takes it. Files and HarfBuzz
// write a tag as its four letters in reading order ('head', 'gasp'); GDI
// reads those four bytes as they lie in the file, the first in the lowest
// byte. Plain arithmetic; any thread.
#pragma once

#include <stdint.h>

namespace ui {

constexpr uint32_t GdiTableTag(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return a | (uint32_t{b} << 8) | (uint32_t{c} << 16) | (uint32_t{d} << 24);
}

}  // namespace ui
