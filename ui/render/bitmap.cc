/*
 * Keeps one 32-bit DIB section and edits its pixels directly through the bits pointer GDI returns.
 * Init fills handle, bits and size together and Reset clears them together, so a null bits pointer
 * marks the empty state in which the pixel passes do nothing. Both alpha passes first cut their
 * rectangle to the bitmap, which keeps their pointer arithmetic inside the buffer.
 */
#include "ui/render/bitmap.h"

#include <string.h>

#include <algorithm>

namespace ui {

GdiBitmap::~GdiBitmap() {
  Reset();
}

void GdiBitmap::Reset() {
  if (bitmap_)
    DeleteObject(bitmap_);
  bitmap_ = nullptr;
  bits_ = nullptr;
  width_ = 0;
  height_ = 0;
}

bool GdiBitmap::Init(HDC dc, int32_t width, int32_t height, bool top_down) {
  Reset();
  if (!dc || width < 1 || height < 1)
    return false;
  // The size in bytes must fit the header's 32-bit field.
  if (static_cast<int64_t>(width) * height > 0x3FFFFFFF)
    return false;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height is how GDI is told that the first row in memory is the top one.
  info.bmiHeader.biHeight = top_down ? -height : height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = static_cast<DWORD>(static_cast<int64_t>(width) * height * 4);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap)
    return false;
  BITMAP described = {};
  GetObjectW(bitmap, sizeof(described), &described);
  bitmap_ = bitmap;
  bits_ = static_cast<uint8_t*>(described.bmBits);
  width_ = width;
  height_ = height;
  return true;
}

void GdiBitmap::Clear() {
  if (bits_)
    memset(bits_, 0, static_cast<size_t>(width_) * height_ * 4);
}

HBITMAP GdiBitmap::DetachBitmap() {
  HBITMAP bitmap = bitmap_;
  // Cleared before Reset, which would otherwise delete the handle being handed out.
  bitmap_ = nullptr;
  Reset();
  return bitmap;
}

Rect GdiBitmap::ClipToBitmap(const Rect& rect) const {
  // A rectangle wholly outside comes out inverted: 120 to 150 in a width of 100 becomes 120 to
  // 100.
  return Rect(std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, width_),
              std::min(rect.bottom, height_));
}

void GdiBitmap::ClearAlpha(const Rect& rect, uint8_t value) {
  if (!bits_)
    return;
  const Rect r = ClipToBitmap(rect);
  if (r.IsEmpty())
    return;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    // Rows of 32-bit pixels need no padding, so the stride is exactly width * 4.
    uint8_t* row = bits_ + (static_cast<size_t>(y) * width_ + r.left) * 4;
    memset(row, value, static_cast<size_t>(r.Width()) * 4);
  }
}

void GdiBitmap::RestoreAlpha(const Rect& rect, const Rect& padding, uint8_t marker) {
  if (!bits_)
    return;
  const Rect r = ClipToBitmap(rect);
  if (r.IsEmpty())
    return;
  const int32_t cross_left = padding.left, cross_right = width_ - padding.right;
  const int32_t cross_top = padding.top, cross_bottom = height_ - padding.bottom;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    const bool row_in_cross = y >= cross_top && y < cross_bottom;
    uint8_t* pixel = bits_ + (static_cast<size_t>(y) * width_ + r.left) * 4;
    for (int32_t x = r.left; x < r.right; ++x, pixel += 4) {
      // Only the four corners are skipped: at width 100 with side paddings of 10, rows outside the
      // cross touch just x 10 to 89.
      if (!row_in_cross && !(x >= cross_left && x < cross_right))
        continue;
      pixel[3] = (marker != 0 && pixel[3] == marker) ? 0 : 255;
    }
  }
}

}  // namespace ui
