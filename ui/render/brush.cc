/*
 * Builds GDI+ brushes through the flat API and hands each result, with its status, to a holder.
 * The public constructors fill either the solid or the texture holder, and Clone duplicates
 * whichever is present.
 */
#include "ui/render/brush.h"

namespace ui {

namespace G = Gdiplus::DllExports;

Brush_Gdiplus::Brush_Gdiplus(uint32_t color) : IBrush(color) {
  Gdiplus::GpSolidFill* fill = nullptr;
  const Gdiplus::GpStatus status = G::GdipCreateSolidFill(color, &fill);
  solid_.Reset(fill, status);
}

Brush_Gdiplus::Brush_Gdiplus(HBITMAP bitmap) : IBrush(0) {
  Gdiplus::GpBitmap* image = nullptr;
  Gdiplus::GpStatus status = G::GdipCreateBitmapFromHBITMAP(bitmap, nullptr, &image);
  Gdiplus::GpTexture* texture = nullptr;
  if (status == Gdiplus::Ok) {
    status = G::GdipCreateTexture(image, Gdiplus::WrapModeTile, &texture);
    // The texture keeps its own copy of the image, so this one is released whether or not the
    // texture was made.
    G::GdipDisposeImage(image);
  }
  texture_.Reset(texture, status);
}

Brush_Gdiplus::Brush_Gdiplus(uint32_t color, Gdiplus::GpBrush* solid, Gdiplus::GpBrush* texture)
    : IBrush(color) {
  solid_.Reset(solid, 0);
  texture_.Reset(texture, 0);
}

std::unique_ptr<IBrush> Brush_Gdiplus::Clone() const {
  // These stay null when there is nothing to clone.
  Gdiplus::GpBrush* solid = nullptr;
  Gdiplus::GpBrush* texture = nullptr;
  if (solid_.get())
    G::GdipCloneBrush(solid_.get(), &solid);
  if (texture_.get())
    G::GdipCloneBrush(texture_.get(), &texture);
  return std::unique_ptr<IBrush>(new Brush_Gdiplus(color_, solid, texture));
}

}  // namespace ui
