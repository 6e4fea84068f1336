// The flat GDI+ handle behind an object of GDI+'s C++ classes. The framework's
// decoded images are kept as C++ objects (Gdiplus::Bitmap), while the render
// layer draws through the flat interface; MinGW's classes keep their handle
// private, so this is the one place that reaches it. Null for a null object.
#pragma once

#include "ui/render/gdiplus_api.h"

namespace ui {

Gdiplus::GpImage* NativeImage(const Gdiplus::Image* image);

}  // namespace ui
