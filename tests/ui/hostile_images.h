// Image files made in memory for the tests of the image bounds: a PNG of any
// size, with real (compressed) pixels or only a header that claims them, and
// a GIF of any number of 1 x 1 frames on a logical screen of any size, a
// JPEG that hides its real frame from a careless header walk.
// Plain functions; the bytes are the caller's.
#pragma once

#include <stdint.h>

#include <string>

namespace test {

// An 8-bit grey PNG of `width` x `height`, black; without pixels the file
// ends after its header (a decoder must not trust the size it claims).
std::string PngFile(uint32_t width, uint32_t height, bool with_pixels);

// A GIF89a whose logical screen is `width` x `height`, with `frames` 1 x 1
// frames, each with its own delay of `delay` hundredths of a second.
std::string GifFile(uint32_t frames,
                    uint32_t width = 1,
                    uint32_t height = 1,
                    uint16_t delay = 10);

// A JPEG whose first frame, 20000 x 20000, follows `lone`, a marker that
// carries no length (TEM, a restart marker, a second start of image); a
// header walk that read a length there would land on the 1 x 1 frame placed
// where that length points.
std::string JpegFrameBehindLoneMarker(uint8_t lone);

}  // namespace test
