// A memory device context holding a 32-bit top-down DIB section: where the
// offscreen browser control keeps the last frame of its page view and of the
// page's popup, ready to be copied with BitBlt at paint time.
//
// Owns its DC and bitmap (released by Release and the destructor). Thread 0.
#pragma once

#include <windows.h>

namespace pux_comp {

class BitmapDC {
 public:
  BitmapDC() = default;
  ~BitmapDC() { Release(); }
  BitmapDC(const BitmapDC&) = delete;
  BitmapDC& operator=(const BitmapDC&) = delete;

  // Makes a zero-filled width x height bitmap in a DC compatible with
  // `reference`. False (and released) for a null reference DC, a size that is
  // not positive, or when the system refuses the bitmap.
  bool Init(HDC reference, int width, int height);
  // Lets go of bitmap and DC; the size of the last Init stays.
  void Release();

  bool IsValid() const { return valid_ && dc_ && bitmap_; }
  HDC dc() const { return dc_; }
  // The first byte of the top row; null when not valid.
  void* bits() const { return description_.bmBits; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  BITMAP description_ = {};
  int width_ = 0;
  int height_ = 0;
  bool valid_ = false;
};

}  // namespace pux_comp
