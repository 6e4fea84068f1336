/*
 * Builds and queries a path through GDI+'s flat functions. Calls that add, change or ask pass the
 * holder's path to GDI+ and record the status in the holder, so a caller learns of a failure from
 * GetLastStatus, and only until the next call records over it. Point lists are first copied into
 * GDI+'s own point type, and pens and matrices are cast to their GDI+ classes to reach the handle
 * inside.
 */
#include "ui/render/path.h"

#include <vector>

#include "ui/render/matrix.h"
#include "ui/render/pen.h"

namespace ui {

namespace G = Gdiplus::DllExports;

namespace {

// The points as GDI+ integer points; none for a null list or a count below 1.
std::vector<Gdiplus::Point> ToGdiplusPoints(const Point* points, int32_t count) {
  std::vector<Gdiplus::Point> out;
  if (!points || count < 1)
    return out;
  // The count is at least 1 here, so its conversion to an unsigned size cannot wrap.
  out.reserve(count);
  for (int32_t i = 0; i < count; ++i)
    out.emplace_back(points[i].x, points[i].y);
  return out;
}

// The cast is unchecked: any pen passed in must be a Pen_GdiPlus. Null stays null, which GetBound
// relies on for bounds without a pen.
Gdiplus::GpPen* PenOf(const IPen* pen) {
  return pen ? static_cast<const Pen_GdiPlus*>(pen)->GetPen() : nullptr;
}

}  // namespace

Path_Gdiplus::Path_Gdiplus() {
  Gdiplus::GpPath* path = nullptr;
  const Gdiplus::GpStatus status = G::GdipCreatePath(Gdiplus::FillModeAlternate, &path);
  path_.Reset(path, status);
}

// Takes over a path that already exists, the copy Clone made; 0 is GDI+'s Ok.
Path_Gdiplus::Path_Gdiplus(Gdiplus::GpPath* path) {
  path_.Reset(path, 0);
}

// The copy has its own GDI+ path, so later changes to either leave the other alone. Without a path
// here the result is still an object, holding null.
std::unique_ptr<IPath> Path_Gdiplus::Clone() const {
  Gdiplus::GpPath* copy = nullptr;
  if (path_.get())
    G::GdipClonePath(path_.get(), &copy);
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<IPath>(new Path_Gdiplus(copy));
}

void Path_Gdiplus::Reset() {
  path_.Record(G::GdipResetPath(path_.get()));
}

void Path_Gdiplus::SetFillMode(int32_t mode) {
  path_.Record(G::GdipSetPathFillMode(path_.get(), static_cast<Gdiplus::FillMode>(mode)));
}

int32_t Path_Gdiplus::GetFillMode() {
  Gdiplus::FillMode mode = Gdiplus::FillModeAlternate;
  // The 0 returned on failure equals FillModeAlternate, so only the status tells the two apart.
  if (path_.Record(G::GdipGetPathFillMode(path_.get(), &mode)) != Gdiplus::Ok)
    return 0;
  return mode;
}

void Path_Gdiplus::StartFigure() {
  path_.Record(G::GdipStartPathFigure(path_.get()));
}
void Path_Gdiplus::CloseFigure() {
  path_.Record(G::GdipClosePathFigure(path_.get()));
}

void Path_Gdiplus::AddLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  path_.Record(G::GdipAddPathLineI(path_.get(), x1, y1, x2, y2));
}

// A null list or a count below 1 reaches GDI+ as zero points.
void Path_Gdiplus::AddLines(const Point* points, int32_t count) {
  const std::vector<Gdiplus::Point> p = ToGdiplusPoints(points, count);
  path_.Record(G::GdipAddPathLine2I(path_.get(), p.data(), static_cast<INT>(p.size())));
}

void Path_Gdiplus::AddBezier(int32_t x1,
                             int32_t y1,
                             int32_t x2,
                             int32_t y2,
                             int32_t x3,
                             int32_t y3,
                             int32_t x4,
                             int32_t y4) {
  path_.Record(G::GdipAddPathBezierI(path_.get(), x1, y1, x2, y2, x3, y3, x4, y4));
}

void Path_Gdiplus::AddCurve(const Point* points, int32_t count) {
  const std::vector<Gdiplus::Point> p = ToGdiplusPoints(points, count);
  path_.Record(G::GdipAddPathCurveI(path_.get(), p.data(), static_cast<INT>(p.size())));
}

void Path_Gdiplus::AddRect(const Rect& rect) {
  AddRect(rect.left, rect.top, rect.right, rect.bottom);
}

void Path_Gdiplus::AddRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // GDI+ wants a size, not edges: (10, 20, 110, 70) is passed as 100 by 50 at (10, 20).
  path_.Record(G::GdipAddPathRectangleI(path_.get(), left, top, right - left, bottom - top));
}

void Path_Gdiplus::AddEllipse(const Rect& rect) {
  AddEllipse(rect.left, rect.top, rect.right, rect.bottom);
}

void Path_Gdiplus::AddEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  path_.Record(G::GdipAddPathEllipseI(path_.get(), left, top, right - left, bottom - top));
}

void Path_Gdiplus::AddArc(int32_t x,
                          int32_t y,
                          int32_t width,
                          int32_t height,
                          float start_angle,
                          float sweep_angle) {
  path_.Record(G::GdipAddPathArcI(path_.get(), x, y, width, height, start_angle, sweep_angle));
}

void Path_Gdiplus::AddPie(int32_t x,
                          int32_t y,
                          int32_t width,
                          int32_t height,
                          float start_angle,
                          float sweep_angle) {
  path_.Record(G::GdipAddPathPieI(path_.get(), x, y, width, height, start_angle, sweep_angle));
}

void Path_Gdiplus::AddPolygon(const Point* points, int32_t count) {
  const std::vector<Gdiplus::Point> p = ToGdiplusPoints(points, count);
  path_.Record(G::GdipAddPathPolygonI(path_.get(), p.data(), static_cast<INT>(p.size())));
}

Rect Path_Gdiplus::GetBound(const IPen* pen) {
  Gdiplus::Rect bounds(0, 0, 0, 0);
  // The null matrix asks for bounds in the path's own coordinates, with no transform applied.
  path_.Record(G::GdipGetPathWorldBoundsI(path_.get(), &bounds, nullptr, PenOf(pen)));
  // Back from position and size to edges: X 5 with Width 20 gives right 25.
  return Rect(bounds.X, bounds.Y, bounds.X + bounds.Width, bounds.Y + bounds.Height);
}

bool Path_Gdiplus::IsContainsPoint(int32_t x, int32_t y) {
  BOOL visible = FALSE;
  // With no graphics given, no clip or world transform takes part in the test. The answer starts
  // as FALSE, so a call that fails without writing it reads as "not inside".
  path_.Record(G::GdipIsVisiblePathPointI(path_.get(), x, y, nullptr, &visible));
  return visible == TRUE;
}

bool Path_Gdiplus::IsStrokeContainsPoint(int32_t x, int32_t y, const IPen* pen) {
  BOOL visible = FALSE;
  path_.Record(G::GdipIsOutlineVisiblePathPointI(path_.get(), x, y, PenOf(pen), nullptr, &visible));
  return visible == TRUE;
}

// Rewrites the path's own points, so a second call works on the already transformed figure. A null
// matrix changes nothing and leaves the recorded status as it was.
void Path_Gdiplus::Transform(const IMatrix* matrix) {
  if (!matrix)
    return;
  path_.Record(
      G::GdipTransformPath(path_.get(), static_cast<const Matrix_Gdiplus*>(matrix)->GetMatrix()));
}

}  // namespace ui
