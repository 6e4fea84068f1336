// A figure path of the drawing layer (ui::IPath) over a GDI+ path, fill mode
// alternate when new. Integer coordinates are pixels; rectangles are
// ui::Rect (left, top, right, bottom). Made by the render factory and owned
// by the caller; UI thread only.
#pragma once

#include <stdint.h>

#include <memory>

#include "base/weak_callback.h"
#include "ui/render/gdiplus_holder.h"
#include "ui/render/geometry.h"

namespace ui {

// Declared only: the interface uses pens and matrices through pointers, so their headers are not
// needed here.
class IPen;
class IMatrix;

// The drawing layer's view of a path. Callers add pieces to the current figure, then draw it or
// ask about it; an open figure is joined to the next line, curve or arc by a straight line.
class IPath : public pbase::SupportWeakCallback {
 public:
  ~IPath() override = default;
  virtual std::unique_ptr<IPath> Clone() const = 0;
  // Empties the path and also sets the fill mode back to alternate, so a winding path needs
  // SetFillMode again.
  virtual void Reset() = 0;
  // `mode` is a Gdiplus::FillMode as an int: 0 alternate, 1 winding.
  virtual void SetFillMode(int32_t mode) = 0;
  virtual int32_t GetFillMode() = 0;
  // The next piece begins a new figure, without closing the one before.
  virtual void StartFigure() = 0;
  // Joins the current figure's last point to its first.
  virtual void CloseFigure() = 0;
  virtual void AddLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
  virtual void AddLines(const Point* points, int32_t count) = 0;
  // The curve runs from the first point to the fourth; the two between are control points that
  // only pull it.
  virtual void AddBezier(int32_t x1,
                         int32_t y1,
                         int32_t x2,
                         int32_t y2,
                         int32_t x3,
                         int32_t y3,
                         int32_t x4,
                         int32_t y4) = 0;
  // A smooth curve through the given points, unlike AddBezier's control points.
  virtual void AddCurve(const Point* points, int32_t count) = 0;
  virtual void AddRect(const Rect& rect) = 0;
  virtual void AddRect(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
  virtual void AddEllipse(const Rect& rect) = 0;
  virtual void AddEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
  // A stretch of the ellipse inside the box, which is given by size here, not by right and bottom
  // edges. Angles are in degrees, clockwise from the x axis.
  virtual void AddArc(int32_t x,
                      int32_t y,
                      int32_t width,
                      int32_t height,
                      float start_angle,
                      float sweep_angle) = 0;
  // Like AddArc, but closed by lines to the ellipse's centre.
  virtual void AddPie(int32_t x,
                      int32_t y,
                      int32_t width,
                      int32_t height,
                      float start_angle,
                      float sweep_angle) = 0;
  // Closes the shape itself, so the first point need not be repeated at the end.
  virtual void AddPolygon(const Point* points, int32_t count) = 0;
  // The bounds, widened by `pen` when one is given.
  virtual Rect GetBound(const IPen* pen) = 0;
  // Tests the filled area, so the fill mode decides for overlapping figures.
  virtual bool IsContainsPoint(int32_t x, int32_t y) = 0;
  // Tests the line `pen` would draw along the path, so its width counts and the inside does not.
  virtual bool IsStrokeContainsPoint(int32_t x, int32_t y, const IPen* pen) = 0;
  virtual void Transform(const IMatrix* matrix) = 0;
};

class Path_Gdiplus : public IPath {
 public:
  Path_Gdiplus();
  ~Path_Gdiplus() override = default;

  std::unique_ptr<IPath> Clone() const override;
  void Reset() override;
  void SetFillMode(int32_t mode) override;
  int32_t GetFillMode() override;
  void StartFigure() override;
  void CloseFigure() override;
  void AddLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
  void AddLines(const Point* points, int32_t count) override;
  void AddBezier(int32_t x1,
                 int32_t y1,
                 int32_t x2,
                 int32_t y2,
                 int32_t x3,
                 int32_t y3,
                 int32_t x4,
                 int32_t y4) override;
  void AddCurve(const Point* points, int32_t count) override;
  void AddRect(const Rect& rect) override;
  void AddRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  void AddEllipse(const Rect& rect) override;
  void AddEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  void AddArc(int32_t x,
              int32_t y,
              int32_t width,
              int32_t height,
              float start_angle,
              float sweep_angle) override;
  void AddPie(int32_t x,
              int32_t y,
              int32_t width,
              int32_t height,
              float start_angle,
              float sweep_angle) override;
  void AddPolygon(const Point* points, int32_t count) override;
  Rect GetBound(const IPen* pen) override;
  bool IsContainsPoint(int32_t x, int32_t y) override;
  bool IsStrokeContainsPoint(int32_t x, int32_t y, const IPen* pen) override;
  void Transform(const IMatrix* matrix) override;

  // The holder keeps ownership: callers must not delete the path or use it after this object is
  // gone.
  Gdiplus::GpPath* GetPath() const { return path_.get(); }
  int32_t GetLastStatus() const { return path_.status(); }

 private:
  explicit Path_Gdiplus(Gdiplus::GpPath* path);

  GdiplusHolder<Gdiplus::GpPath, Gdiplus::DllExports::GdipDeletePath> path_;
};

}  // namespace ui
