// Reads a PNG (as the test seam's "render" hands one out) back into pixels
// through GDI+'s decoder, so window tests can probe what was drawn. GDI+
// must be started by the caller (the UI globals do it). Plain function; the
// bytes stay the caller's.
#pragma once

#include <shlwapi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/render/gdiplus_api.h"

namespace test {

// The PNG's pixels as straight 0xAARRGGBB rows, top down; empty (and a
// zero size) when the bytes do not decode.
inline std::vector<uint32_t> DecodePngArgb(const std::string& png, int* width, int* height) {
  std::vector<uint32_t> pixels;
  *width = *height = 0;
  IStream* stream =
      ::SHCreateMemStream(reinterpret_cast<const BYTE*>(png.data()), static_cast<UINT>(png.size()));
  if (!stream)
    return pixels;
  {
    Gdiplus::Bitmap bitmap(stream);
    Gdiplus::Rect all(0, 0, static_cast<INT>(bitmap.GetWidth()),
                      static_cast<INT>(bitmap.GetHeight()));
    Gdiplus::BitmapData data;
    if (bitmap.GetLastStatus() == Gdiplus::Ok &&
        bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) ==
            Gdiplus::Ok) {
      *width = all.Width;
      *height = all.Height;
      for (int y = 0; y < all.Height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(data.Scan0) + y * data.Stride);
        pixels.insert(pixels.end(), row, row + all.Width);
      }
      bitmap.UnlockBits(&data);
    }
  }
  stream->Release();
  return pixels;
}

}  // namespace test
