// A pen of the drawing layer (ui::IPen) and its GDI+ implementation. Made by
// the render factory and owned by the caller; used on the UI thread only.
// Line caps, joins and dash styles are GDI+'s enumerated values passed through
// as plain ints.
#pragma once

#include <stdint.h>

#include <memory>

#include "base/weak_callback.h"
#include "ui/render/gdiplus_holder.h"

namespace ui {

class IPen : public pbase::SupportWeakCallback {
 public:
  explicit IPen(uint32_t color) : color_(color) {}
  ~IPen() override = default;

  virtual std::unique_ptr<IPen> Clone() const = 0;
  virtual void SetWidth(int32_t width) = 0;
  virtual int32_t GetWidth() = 0;
  virtual void SetColor(uint32_t color) = 0;
  virtual uint32_t GetColor() const = 0;
  virtual void SetStartCap(int32_t cap) = 0;
  virtual void SetEndCap(int32_t cap) = 0;
  virtual void SetDashCap(int32_t cap) = 0;
  virtual int32_t GetStartCap() = 0;
  virtual int32_t GetEndCap() = 0;
  virtual int32_t GetDashCap() = 0;
  virtual void SetLineJoin(int32_t join) = 0;
  virtual int32_t GetLineJoin() = 0;
  virtual void SetDashStyle(int32_t style) = 0;
  virtual int32_t GetDashStyle() = 0;

 protected:
  uint32_t color_;
};

class Pen_GdiPlus : public IPen {
 public:
  // A pen of `color` and `width` world units.
  Pen_GdiPlus(uint32_t color, int32_t width);
  ~Pen_GdiPlus() override = default;

  std::unique_ptr<IPen> Clone() const override;
  void SetWidth(int32_t width) override;
  int32_t GetWidth() override;
  void SetColor(uint32_t color) override;
  uint32_t GetColor() const override { return color_; }
  void SetStartCap(int32_t cap) override;
  void SetEndCap(int32_t cap) override;
  void SetDashCap(int32_t cap) override;
  int32_t GetStartCap() override;
  int32_t GetEndCap() override;
  int32_t GetDashCap() override;
  void SetLineJoin(int32_t join) override;
  int32_t GetLineJoin() override;
  void SetDashStyle(int32_t style) override;
  int32_t GetDashStyle() override;

  Gdiplus::GpPen* GetPen() const { return pen_.get(); }
  int32_t GetLastStatus() const { return pen_.status(); }

 private:
  Pen_GdiPlus(uint32_t color, Gdiplus::GpPen* pen, int32_t status);

  GdiplusHolder<Gdiplus::GpPen, Gdiplus::DllExports::GdipDeletePen> pen_;
};

}  // namespace ui
