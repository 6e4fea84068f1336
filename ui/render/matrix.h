// A transformation matrix of the drawing layer (ui::IMatrix) over a GDI+
// matrix: starts as the identity, and every operation is prepended, so the
// last one added applies to points first. Made by the render factory and
// owned by the caller; UI thread only.
#pragma once

#include <stdint.h>

#include "base/weak_callback.h"
#include "ui/render/gdiplus_holder.h"
#include "ui/render/geometry.h"

namespace ui {

class IMatrix : public pbase::SupportWeakCallback {
 public:
  ~IMatrix() override = default;
  virtual void Translate(int32_t dx, int32_t dy) = 0;
  virtual void Scale(int32_t sx, int32_t sy) = 0;
  virtual void Rotate(float angle) = 0;
  // Rotation by `angle` degrees about `center`.
  virtual void RotateAt(float angle, const Point& center) = 0;
};

class Matrix_Gdiplus : public IMatrix {
 public:
  Matrix_Gdiplus();
  ~Matrix_Gdiplus() override = default;

  void Translate(int32_t dx, int32_t dy) override;
  void Scale(int32_t sx, int32_t sy) override;
  void Rotate(float angle) override;
  void RotateAt(float angle, const Point& center) override;

  Gdiplus::GpMatrix* GetMatrix() const { return matrix_.get(); }
  int32_t GetLastStatus() const { return matrix_.status(); }

 private:
  GdiplusHolder<Gdiplus::GpMatrix, Gdiplus::DllExports::GdipDeleteMatrix> matrix_;
};

}  // namespace ui
