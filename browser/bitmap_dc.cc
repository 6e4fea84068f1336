/*
 * Allocates a 32-bit pixel surface selected into its own memory DC, and frees it before each new
 * Init and when one fails midway.
 */
#include "browser/bitmap_dc.h"

#include <cstring>

namespace pux_comp {

bool BitmapDC::Init(HDC reference, int width, int height) {
  // The old bitmap goes even when the new size is then refused; width_ and height_ keep their old
  // values.
  Release();
  // Negative sizes are refused too: the frame sizes come from the runtime.
  if (!reference || width <= 0 || height <= 0)
    return false;
  dc_ = ::CreateCompatibleDC(reference);
  if (!dc_)
    return false;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // rows run top-down, as the runtime paints
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // Rows of 32-bit pixels need no padding: 3 x 2 takes 24 bytes.
  info.bmiHeader.biSizeImage = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 4;
  void* bits = nullptr;
  bitmap_ = ::CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap_ || !bits) {
    Release();
    return false;
  }
  previous_ = ::SelectObject(dc_, bitmap_);
  ::GetObjectW(bitmap_, sizeof(description_), &description_);
  width_ = width;
  height_ = height;
  valid_ = true;
  std::memset(bits, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  return true;
}

void BitmapDC::Release() {
  // GDI cannot delete a bitmap still selected into a DC, so the original goes back first.
  if (dc_ && previous_)
    ::SelectObject(dc_, previous_);
  if (bitmap_)
    ::DeleteObject(bitmap_);
  if (dc_)
    ::DeleteDC(dc_);
  // Nulled handles make a repeated Release harmless.
  dc_ = nullptr;
  bitmap_ = nullptr;
  previous_ = nullptr;
  description_ = {};
  valid_ = false;
}

}  // namespace pux_comp
