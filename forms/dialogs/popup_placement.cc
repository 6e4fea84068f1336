#include "forms/dialogs/popup_placement.h"

#include <algorithm>

namespace PopupPlacement {

POINT Place(const RECT& main, int anchor_top, int width, int height, int gap, const RECT& work) {
  int x = main.right - width - gap;
  int y = main.top + anchor_top - gap - height;
  // The work area's far edges first, so that its near edges win for a popup
  // larger than the area.
  x = std::min(x, static_cast<int>(work.right) - width);
  y = std::min(y, static_cast<int>(work.bottom) - height);
  x = std::max(x, static_cast<int>(work.left));
  y = std::max(y, static_cast<int>(work.top));
  return POINT{x, y};
}

int Gap(bool dpi_aware, int scale) {
  if (!dpi_aware || scale == 100)
    return 5;
  return ::MulDiv(5, scale, 100);
}

}  // namespace PopupPlacement
