// The holder behind every GDI+ wrapper of the drawing layer: a GDI+ handle
// and the last failure status of a call on it. The holder's memory comes from
// GdipAlloc and goes back through GdipFree after the handle is deleted, so
// it lives in GDI+'s own heap like the objects it describes. GDI+ must be
// running for the holder's lifetime. Failures are recorded, never thrown:
// the drawing code goes on with whatever GDI+ left.
#pragma once

#include <windows.h>

#include <stdint.h>
#include "ui/render/gdiplus_api.h"

#include <memory>
#include <new>

namespace ui {

template <typename Handle>
using GdiplusDeleter = Gdiplus::GpStatus(WINGDIPAPI*)(Handle*);

template <typename Handle, GdiplusDeleter<Handle> kDelete>
class GdiplusHolder {
 public:
  // Takes ownership of `handle` (may be null) and starts with `status`.
  explicit GdiplusHolder(Handle* handle = nullptr, int32_t status = 0) {
    void* memory = Gdiplus::DllExports::GdipAlloc(sizeof(Slot));
    if (memory)
      slot_ = new (memory) Slot{handle, status};
    else if (handle)
      kDelete(handle);
  }
  ~GdiplusHolder() {
    if (!slot_)
      return;
    if (slot_->handle)
      kDelete(slot_->handle);
    slot_->~Slot();
    Gdiplus::DllExports::GdipFree(slot_);
  }
  GdiplusHolder(const GdiplusHolder&) = delete;
  GdiplusHolder& operator=(const GdiplusHolder&) = delete;

  // Deletes the held handle and takes `handle` with `status` instead.
  void Reset(Handle* handle, int32_t status) {
    if (!slot_) {
      if (handle)
        kDelete(handle);
      return;
    }
    if (slot_->handle && slot_->handle != handle)
      kDelete(slot_->handle);
    slot_->handle = handle;
    slot_->status = status;
  }

  Handle* get() const { return slot_ ? slot_->handle : nullptr; }
  // The last non-zero status of a call; 0 while every call succeeded.
  int32_t status() const { return slot_ ? slot_->status : Gdiplus::OutOfMemory; }
  // Keeps a failure; a success leaves an earlier failure in place.
  Gdiplus::GpStatus Record(Gdiplus::GpStatus status) {
    if (status != Gdiplus::Ok && slot_)
      slot_->status = status;
    return status;
  }

 private:
  struct Slot {
    Handle* handle;
    int32_t status;
  };
  Slot* slot_ = nullptr;
};

}  // namespace ui

namespace ui {

// Deletes a GDI+ object made for the length of one drawing call.
template <typename Handle, GdiplusDeleter<Handle> kDelete>
struct GdiplusDelete {
  void operator()(Handle* handle) const {
    if (handle)
      kDelete(handle);
  }
};
template <typename Handle, GdiplusDeleter<Handle> kDelete>
using ScopedGdiplus = std::unique_ptr<Handle, GdiplusDelete<Handle, kDelete>>;

using ScopedGraphics = ScopedGdiplus<Gdiplus::GpGraphics, Gdiplus::DllExports::GdipDeleteGraphics>;
using ScopedBrush = ScopedGdiplus<Gdiplus::GpBrush, Gdiplus::DllExports::GdipDeleteBrush>;
using ScopedPen = ScopedGdiplus<Gdiplus::GpPen, Gdiplus::DllExports::GdipDeletePen>;
using ScopedPath = ScopedGdiplus<Gdiplus::GpPath, Gdiplus::DllExports::GdipDeletePath>;
using ScopedStringFormat =
    ScopedGdiplus<Gdiplus::GpStringFormat, Gdiplus::DllExports::GdipDeleteStringFormat>;
using ScopedFontFamily =
    ScopedGdiplus<Gdiplus::GpFontFamily, Gdiplus::DllExports::GdipDeleteFontFamily>;
using ScopedImageAttributes =
    ScopedGdiplus<Gdiplus::GpImageAttributes, Gdiplus::DllExports::GdipDisposeImageAttributes>;
using ScopedImage = ScopedGdiplus<Gdiplus::GpImage, Gdiplus::DllExports::GdipDisposeImage>;
using ScopedFont = ScopedGdiplus<Gdiplus::GpFont, Gdiplus::DllExports::GdipDeleteFont>;

}  // namespace ui
