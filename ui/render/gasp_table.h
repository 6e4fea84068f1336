// A face's 'gasp' table read for one size: whether text of that many pixels
// to the em may be smoothed in grey levels. GDI honours it even for a font
// asked for smoothed text: below the size a face allows (Tahoma up to 16 px),
// it draws the face's hinted black-and-white bitmaps, whose advances differ
// from the smoothed ones by a pixel here and there.
//
// A plain function over the table's bytes, as GetFontData gives them; any
// thread.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace ui {

// Whether the face whose 'gasp' table is `table` (`size` bytes, big-endian)
// may be smoothed in grey at `ppem` pixels to the em: the behaviour of the
// first range reaching that size, else the last range's. A face without the
// table, or with one that is malformed (too short for its ranges, of an
// unknown version), may: so GDI takes it too.
bool GaspAllowsGrey(const uint8_t* table, size_t size, int ppem);

}  // namespace ui
