/*
 * Backs the abstract factory with the GDI+ classes: each call makes a new heap object and hands it
 * over as a pointer to its interface, so callers never name a concrete class. Nothing is cached or
 * shared between calls, and the argument's type alone picks a texture or a solid brush.
 */
#include "ui/render/render_factory.h"

namespace ui {

std::unique_ptr<IPen> RenderFactory_GdiPlus::CreatePen(uint32_t color, int32_t width) {
  return std::make_unique<Pen_GdiPlus>(color, width);
}

std::unique_ptr<IBrush> RenderFactory_GdiPlus::CreateBrush(HBITMAP bitmap) {
  return std::make_unique<Brush_Gdiplus>(bitmap);
}

std::unique_ptr<IBrush> RenderFactory_GdiPlus::CreateBrush(uint32_t color) {
  return std::make_unique<Brush_Gdiplus>(color);
}

std::unique_ptr<IMatrix> RenderFactory_GdiPlus::CreateMatrix() {
  return std::make_unique<Matrix_Gdiplus>();
}

std::unique_ptr<IPath> RenderFactory_GdiPlus::CreatePath() {
  return std::make_unique<Path_Gdiplus>();
}

std::unique_ptr<IBitmap> RenderFactory_GdiPlus::CreateBitmap() {
  return std::make_unique<GdiBitmap>();
}

// The new context has no DIB yet; Resize has to succeed before its pixels can be used.
std::unique_ptr<IRenderContext> RenderFactory_GdiPlus::CreateRenderContext() {
  return std::make_unique<RenderContext_GdiPlus>();
}

std::unique_ptr<ITextEffect> RenderFactory_GdiPlus::CreateTextEffect() {
  return std::make_unique<TextEffect_GdiPlus>();
}

}  // namespace ui
