/*
 * Implements the pen over GDI+'s flat functions. Both constructors hand a GDI+ pen and its status
 * to the holder, and every setter and getter after that records its own status there. The colour
 * is also kept in the base class, where GetColor reads it without asking GDI+.
 */
#include "ui/render/pen.h"

namespace ui {

namespace G = Gdiplus::DllExports;

namespace {
// Returns the pen and its creation status separately, as the holder takes both; the pen starts as
// null for a call that makes none.
Gdiplus::GpPen* NewPen(uint32_t color, int32_t width, Gdiplus::GpStatus* status) {
  Gdiplus::GpPen* pen = nullptr;
  *status = G::GdipCreatePen1(color, static_cast<Gdiplus::REAL>(width), Gdiplus::UnitWorld, &pen);
  return pen;
}
}  // namespace

Pen_GdiPlus::Pen_GdiPlus(uint32_t color, int32_t width) : IPen(color) {
  Gdiplus::GpStatus status = Gdiplus::Ok;
  Gdiplus::GpPen* pen = NewPen(color, width, &status);
  pen_.Reset(pen, status);
}

Pen_GdiPlus::Pen_GdiPlus(uint32_t color, Gdiplus::GpPen* pen, int32_t status) : IPen(color) {
  pen_.Reset(pen, status);
}

// Never returns null: without a pen to copy, the clone holds null and the status InvalidParameter.
// The stored colour goes along so the clone's GetColor agrees.
std::unique_ptr<IPen> Pen_GdiPlus::Clone() const {
  Gdiplus::GpPen* copy = nullptr;
  Gdiplus::GpStatus status =
      pen_.get() ? G::GdipClonePen(pen_.get(), &copy) : Gdiplus::InvalidParameter;
  return std::unique_ptr<IPen>(new Pen_GdiPlus(color_, copy, status));
}

void Pen_GdiPlus::SetWidth(int32_t width) {
  pen_.Record(G::GdipSetPenWidth(pen_.get(), static_cast<Gdiplus::REAL>(width)));
}

int32_t Pen_GdiPlus::GetWidth() {
  Gdiplus::REAL width = 0;
  pen_.Record(G::GdipGetPenWidth(pen_.get(), &width));
  // Cuts off any fraction; widths set through this class are whole numbers.
  return static_cast<int32_t>(width);
}

void Pen_GdiPlus::SetColor(uint32_t color) {
  // Stored whatever GDI+ answers, so GetColor gives the last colour asked for.
  color_ = color;
  pen_.Record(G::GdipSetPenColor(pen_.get(), color));
}

// Caps are cast without a range check, so values must be GDI+'s own.
void Pen_GdiPlus::SetStartCap(int32_t cap) {
  pen_.Record(G::GdipSetPenStartCap(pen_.get(), static_cast<Gdiplus::LineCap>(cap)));
}
void Pen_GdiPlus::SetEndCap(int32_t cap) {
  pen_.Record(G::GdipSetPenEndCap(pen_.get(), static_cast<Gdiplus::LineCap>(cap)));
}
void Pen_GdiPlus::SetDashCap(int32_t cap) {
  // The digits belong to the GDI+ export's name.
  pen_.Record(G::GdipSetPenDashCap197819(pen_.get(), static_cast<Gdiplus::DashCap>(cap)));
}

int32_t Pen_GdiPlus::GetStartCap() {
  // The getters here start from GDI+'s defaults (flat, miter, solid), which are returned if the
  // call writes nothing.
  Gdiplus::LineCap cap = Gdiplus::LineCapFlat;
  pen_.Record(G::GdipGetPenStartCap(pen_.get(), &cap));
  return cap;
}
int32_t Pen_GdiPlus::GetEndCap() {
  Gdiplus::LineCap cap = Gdiplus::LineCapFlat;
  pen_.Record(G::GdipGetPenEndCap(pen_.get(), &cap));
  return cap;
}
int32_t Pen_GdiPlus::GetDashCap() {
  Gdiplus::DashCap cap = Gdiplus::DashCapFlat;
  pen_.Record(G::GdipGetPenDashCap197819(pen_.get(), &cap));
  return cap;
}

void Pen_GdiPlus::SetLineJoin(int32_t join) {
  pen_.Record(G::GdipSetPenLineJoin(pen_.get(), static_cast<Gdiplus::LineJoin>(join)));
}
int32_t Pen_GdiPlus::GetLineJoin() {
  Gdiplus::LineJoin join = Gdiplus::LineJoinMiter;
  pen_.Record(G::GdipGetPenLineJoin(pen_.get(), &join));
  return join;
}

void Pen_GdiPlus::SetDashStyle(int32_t style) {
  pen_.Record(G::GdipSetPenDashStyle(pen_.get(), static_cast<Gdiplus::DashStyle>(style)));
}
int32_t Pen_GdiPlus::GetDashStyle() {
  Gdiplus::DashStyle style = Gdiplus::DashStyleSolid;
  pen_.Record(G::GdipGetPenDashStyle(pen_.get(), &style));
  return style;
}

}  // namespace ui
