// The 32-bit DIB selected into a memory DC seen as a picture in memory that
// drawing may write into directly (glyph coverage, glyph_coverage.h): its
// rows from the top, the device pixel of the DC's logical origin, and the
// DC's clip box within it. A thin wrapper over GDI; it owns nothing (the
// bits are the DIB's, valid while it stays selected). UI thread.
#pragma once

#include <windows.h>

#include "ui/render/glyph_coverage.h"

namespace ui {

// The 32-bit DIB selected into `dc` as a picture drawing may write into,
// with the device pixel of logical (0, 0) in `origin`; false for any other
// target (a printer, a window, a picture of fewer bits) or for a DC whose
// logical pixels are not device pixels moved. Pending GDI drawing is
// flushed first.
bool DibTargetOf(HDC dc, PixelTarget* target, POINT* origin);

}  // namespace ui
