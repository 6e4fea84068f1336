/*
 * Wraps GDI+'s flat matrix calls: the constructor hands the new matrix and its status to the
 * holder, and each later call records its own status there, which GetLastStatus reads.
 */
#include "ui/render/matrix.h"

namespace ui {

namespace G = Gdiplus::DllExports;

Matrix_Gdiplus::Matrix_Gdiplus() {
  Gdiplus::GpMatrix* matrix = nullptr;
  const Gdiplus::GpStatus status = G::GdipCreateMatrix(&matrix);
  matrix_.Reset(matrix, status);
}

void Matrix_Gdiplus::Translate(int32_t dx, int32_t dy) {
  matrix_.Record(G::GdipTranslateMatrix(matrix_.get(), static_cast<Gdiplus::REAL>(dx),
                                        static_cast<Gdiplus::REAL>(dy),
                                        Gdiplus::MatrixOrderPrepend));
}

void Matrix_Gdiplus::Scale(int32_t sx, int32_t sy) {
  matrix_.Record(G::GdipScaleMatrix(matrix_.get(), static_cast<Gdiplus::REAL>(sx),
                                    static_cast<Gdiplus::REAL>(sy), Gdiplus::MatrixOrderPrepend));
}

void Matrix_Gdiplus::Rotate(float angle) {
  matrix_.Record(G::GdipRotateMatrix(matrix_.get(), angle, Gdiplus::MatrixOrderPrepend));
}

// Prepending makes the last call act first: with centre (10, 0) and 90 degrees, (12, 0) goes to
// (2, 0), (0, 2), then (10, 2).
void Matrix_Gdiplus::RotateAt(float angle, const Point& center) {
  Translate(center.x, center.y);
  Rotate(angle);
  Translate(-center.x, -center.y);
}

}  // namespace ui
