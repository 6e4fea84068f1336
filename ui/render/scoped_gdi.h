// Owners of plain GDI handles for one scope: an object (font, bitmap, brush)
// deleted with DeleteObject, a memory DC with DeleteDC, and an object's
// selection into a DC. Whoever holds the owner owns the handle; any thread
// that made it.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace ui {

struct DeleteGdiObject {
  void operator()(HGDIOBJ object) const {
    if (object)
      ::DeleteObject(object);
  }
};

struct DeleteMemoryDc {
  void operator()(HDC dc) const {
    if (dc)
      ::DeleteDC(dc);
  }
};

using ScopedGdiFont = std::unique_ptr<std::remove_pointer<HFONT>::type, DeleteGdiObject>;
using ScopedGdiBitmap = std::unique_ptr<std::remove_pointer<HBITMAP>::type, DeleteGdiObject>;
using ScopedGdiBrush = std::unique_ptr<std::remove_pointer<HBRUSH>::type, DeleteGdiObject>;
using ScopedMemoryDc = std::unique_ptr<std::remove_pointer<HDC>::type, DeleteMemoryDc>;

// Selects an object into a DC for one scope and puts the one it replaced
// back; the object must outlive the selection. Nothing for a null object.
class ScopedSelect {
 public:
  ScopedSelect(HDC dc, HGDIOBJ object)
      : dc_(dc), previous_(object ? ::SelectObject(dc, object) : nullptr) {}
  ~ScopedSelect() {
    if (previous_)
      ::SelectObject(dc_, previous_);
  }
  ScopedSelect(const ScopedSelect&) = delete;
  ScopedSelect& operator=(const ScopedSelect&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// A 32-bit top-down DIB section of `width` x `height` pixels for `dc`, its
// pixels at `*bits`; null (and `*bits` null) when the system refuses it.
inline ScopedGdiBitmap MakeTopDownDib(HDC dc, int width, int height, void** bits) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  *bits = nullptr;
  ScopedGdiBitmap bitmap(::CreateDIBSection(dc, &info, DIB_RGB_COLORS, bits, nullptr, 0));
  if (!bitmap)
    *bits = nullptr;
  return bitmap;
}

}  // namespace ui
