// A brush of the drawing layer (ui::IBrush) and its GDI+ implementation: a
// solid colour or a tiled texture made from a bitmap. Made by the render
// factory and owned by the caller; UI thread only. Painting takes the solid
// brush when there is one, else the texture brush.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <memory>

#include "base/weak_callback.h"
#include "ui/render/bitmap.h"
#include "ui/render/gdiplus_holder.h"

namespace ui {

class IBrush : public pbase::SupportWeakCallback {
 public:
  explicit IBrush(uint32_t color) : color_(color) {}
  ~IBrush() override = default;

  virtual std::unique_ptr<IBrush> Clone() const = 0;
  virtual uint32_t GetColor() const = 0;
  // A bitmap a brush may keep for its texture; none of the brushes made here
  // keeps one.
  virtual IBitmap* GetBrush() const = 0;

 protected:
  uint32_t color_;
  std::unique_ptr<IBitmap> bitmap_;
};

class Brush_Gdiplus : public IBrush {
 public:
  // A solid brush of `color`.
  explicit Brush_Gdiplus(uint32_t color);
  // A texture brush (tiled) of the bitmap's pixels, colour 0. The bitmap stays
  // the caller's: GDI+ copies it.
  explicit Brush_Gdiplus(HBITMAP bitmap);
  ~Brush_Gdiplus() override = default;

  std::unique_ptr<IBrush> Clone() const override;
  uint32_t GetColor() const override { return color_; }
  IBitmap* GetBrush() const override { return bitmap_.get(); }

  Gdiplus::GpBrush* GetSolidBrush() const { return solid_.get(); }
  Gdiplus::GpBrush* GetTextureBrush() const { return texture_.get(); }
  // The brush painting uses.
  Gdiplus::GpBrush* GetPaintBrush() const { return solid_.get() ? solid_.get() : texture_.get(); }

 private:
  Brush_Gdiplus(uint32_t color, Gdiplus::GpBrush* solid, Gdiplus::GpBrush* texture);

  using Holder = GdiplusHolder<Gdiplus::GpBrush, Gdiplus::DllExports::GdipDeleteBrush>;
  Holder solid_;
  Holder texture_;
};

}  // namespace ui
