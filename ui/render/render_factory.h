// Creates the drawing objects of the UI framework (ui::IRenderFactory); every
// object it returns belongs to the caller. The one implementation,
// ui::RenderFactory_GdiPlus, holds no data; the framework's global state
// makes and owns one at start-up. UI thread only.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <memory>

#include "ui/render/bitmap.h"
#include "ui/render/brush.h"
#include "ui/render/matrix.h"
#include "ui/render/path.h"
#include "ui/render/pen.h"
#include "ui/render/render_context.h"
#include "ui/render/text_effect.h"

namespace ui {

class IRenderFactory {
 public:
  virtual ~IRenderFactory() = default;
  virtual std::unique_ptr<IPen> CreatePen(uint32_t color, int32_t width) = 0;
  // A tiled texture of the bitmap's pixels.
  virtual std::unique_ptr<IBrush> CreateBrush(HBITMAP bitmap) = 0;
  virtual std::unique_ptr<IBrush> CreateBrush(uint32_t color) = 0;
  virtual std::unique_ptr<IMatrix> CreateMatrix() = 0;
  virtual std::unique_ptr<IPath> CreatePath() = 0;
  virtual std::unique_ptr<IBitmap> CreateBitmap() = 0;
  virtual std::unique_ptr<IRenderContext> CreateRenderContext() = 0;
  virtual std::unique_ptr<ITextEffect> CreateTextEffect() = 0;
};

class RenderFactory_GdiPlus : public IRenderFactory {
 public:
  std::unique_ptr<IPen> CreatePen(uint32_t color, int32_t width) override;
  std::unique_ptr<IBrush> CreateBrush(HBITMAP bitmap) override;
  std::unique_ptr<IBrush> CreateBrush(uint32_t color) override;
  std::unique_ptr<IMatrix> CreateMatrix() override;
  std::unique_ptr<IPath> CreatePath() override;
  std::unique_ptr<IBitmap> CreateBitmap() override;
  std::unique_ptr<IRenderContext> CreateRenderContext() override;
  std::unique_ptr<ITextEffect> CreateTextEffect() override;
};

}  // namespace ui
