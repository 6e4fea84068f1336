// Where the pre-download popup goes: right-aligned with the main window less
// a gap, just above the pre-download area, and always inside the work area of
// the main window's monitor (a main window near a screen edge must not push
// the popup off screen).
//
// Plain arithmetic; any thread.
#pragma once

#include <windows.h>

namespace PopupPlacement {

// The popup's top-left corner. `main` is the main window's rectangle in
// screen pixels without its shadow, `anchor_top` the top of the pre-download
// area in the main window's client pixels, `width` and `height` the popup's
// size, `gap` the DPI-scaled gap and `work` the monitor's work area.
POINT Place(const RECT& main, int anchor_top, int width, int height, int gap, const RECT& work);

// MulDiv(5, scale, 100) when DPI-aware at a scale other than 100, else 5.
int Gap(bool dpi_aware, int scale);

}  // namespace PopupPlacement
