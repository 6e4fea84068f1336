// Owners of plain GDI handles for one scope: an object (font, bitmap, brush)
// deleted with DeleteObject, a memory DC with DeleteDC. Whoever holds the
// owner owns the handle; any thread that made it.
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
using ScopedMemoryDc = std::unique_ptr<std::remove_pointer<HDC>::type, DeleteMemoryDc>;

}  // namespace ui
