#include "ui/control/circle_progress.h"

#include <windows.h>

#include <shlwapi.h>

#include <cwchar>

#include "ui/core/image_info.h"
#include "ui/core/ui_globals.h"
#include "ui/core/window.h"
#include "ui/render/gdiplus_api.h"
#include "ui/render/render_context.h"

namespace ui {

namespace {

uint32_t ReadColor(const std::wstring& value) {
  size_t start = 0;
  while (start < value.size() && value[start] <= L' ')
    ++start;
  return UiGlobals::GetTextColor(value.substr(start));
}

}  // namespace

CircleGeometry ComputeCircleGeometry(const Rect& pos, int32_t inset) {
  CircleGeometry g;
  const int32_t w = pos.right - pos.left;
  const int32_t h = pos.bottom - pos.top;
  g.cx = pos.left + w / 2;
  g.cy = pos.top + h / 2;
  g.d = w < h ? w : h;
  g.x0 = g.cx - g.d / 2;
  g.y0 = g.cy - g.d / 2;
  g.arc_x = g.x0 + inset / 2.0f + 1;
  g.arc_y = g.y0 + inset / 2.0f + 1;
  // In floats: a skin's circle width may be any integer.
  g.arc_size = static_cast<float>(g.d) - static_cast<float>(inset) - 2.0f;
  return g;
}

float ComputeCircleSweep(int32_t min, int32_t max, double value, bool clockwise) {
  const ProgressRange range = NormalizeProgressRange(min, max, value);
  const double span = static_cast<double>(range.max) - range.min;
  return static_cast<float>((range.value - range.min) * (clockwise ? 360.0 : -360.0) / span);
}

CircleProgress::CircleProgress() = default;
CircleProgress::~CircleProgress() = default;

void CircleProgress::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"circular") {
    circular_ = value == L"true";
    Invalidate();
  } else if (name == L"circlewidth") {
    circle_width_ = static_cast<int32_t>(std::wcstol(value.c_str(), nullptr, 10));
    Invalidate();
  } else if (name == L"indicator") {
    SetIndicator(value);
  } else if (name == L"clockwise") {
    const bool clockwise = value == L"true";
    if (clockwise != clockwise_) {
      clockwise_ = clockwise;
      if (indicator_)
        indicator_->RotateFlip(Gdiplus::Rotate180FlipNone);
    }
  } else if (name == L"bgcolor") {
    bk_argb_ = ReadColor(value);
    Invalidate();
  } else if (name == L"fgcolor") {
    fore_argb_ = ReadColor(value);
    Invalidate();
  } else if (name == L"gradientcolor") {
    gradient_argb_ = ReadColor(value);
    Invalidate();
  } else {
    Progress::SetAttribute(name, value);
  }
}

void CircleProgress::SetIndicator(const std::wstring& path) {
  if (path == indicator_path_)
    return;
  indicator_path_ = path;
  indicator_.reset();
  indicator_pixels_.Release();
  // A UNC or device path, or one outside the resource root, is never opened;
  // a relative name is taken in the window's folder below the root, never
  // in the working folder.
  const std::wstring folder = window_ != nullptr ? window_->GetResourcePath() : std::wstring();
  if (!UiGlobals::IsSkinFileAllowed(path, folder))
    return;
  std::wstring file = path;
  if (::PathIsRelativeW(file.c_str()))
    file = UiGlobals::GetResourcePath() + folder + path;
  if (file.empty() || !::PathFileExistsW(file.c_str()))
    return;
  std::unique_ptr<Gdiplus::Image> image = DecodeImageFile(file, &indicator_pixels_);
  // A file that is no image, or one past what all images may hold, leaves
  // nothing to draw.
  if (!image || image->GetLastStatus() != Gdiplus::Ok || image->GetWidth() == 0) {
    indicator_pixels_.Release();
    return;
  }
  image->RotateFlip(clockwise_ ? Gdiplus::Rotate90FlipNone : Gdiplus::Rotate270FlipNone);
  indicator_ = std::move(image);
  Invalidate();
}

Size CircleProgress::GetIndicatorSize() const {
  if (!indicator_)
    return Size{0, 0};
  return Size{static_cast<int32_t>(indicator_->GetWidth()),
              static_cast<int32_t>(indicator_->GetHeight())};
}

void CircleProgress::ClearImageCache() {
  Progress::ClearImageCache();
  indicator_.reset();
  indicator_pixels_.Release();
}

void CircleProgress::PaintStateImage(IRenderContext* context) {
  Progress::PaintStateImage(context);
  if (!circular_ || context == nullptr)
    return;
  HDC dc = context->GetDC();
  if (dc == nullptr)
    return;
  Gdiplus::Graphics graphics(dc);
  graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);

  const int32_t inset = indicator_ ? static_cast<int32_t>(indicator_->GetWidth()) : circle_width_;
  const CircleGeometry g = ComputeCircleGeometry(pos_, inset);
  if (g.arc_size <= 0)
    return;
  const float sweep = ComputeCircleSweep(min_, max_, value_, clockwise_);
  const Gdiplus::RectF arc(g.arc_x, g.arc_y, g.arc_size, g.arc_size);
  const float pen_width = static_cast<float>(circle_width_);

  Gdiplus::Pen ring(Gdiplus::Color(bk_argb_), pen_width);
  graphics.DrawArc(&ring, arc, 270.0f, 360.0f);

  if (gradient_argb_ == 0) {
    Gdiplus::Pen pen(Gdiplus::Color(fore_argb_), pen_width);
    graphics.DrawArc(&pen, arc, 270.0f, sweep);
  } else {
    Gdiplus::LinearGradientBrush brush(Gdiplus::Rect(g.x0, g.y0, g.d, g.d),
                                       Gdiplus::Color(fore_argb_), Gdiplus::Color(gradient_argb_),
                                       Gdiplus::LinearGradientModeVertical);
    brush.SetWrapMode(Gdiplus::WrapModeTile);
    const Gdiplus::REAL factors[] = {0.0f, 0.4f, 0.6f, 1.0f};
    const Gdiplus::REAL positions[] = {0.0f, 0.2f, 0.8f, 1.0f};
    brush.SetBlend(factors, positions, 4);
    Gdiplus::Pen pen(&brush, pen_width);
    graphics.DrawArc(&pen, arc, 270.0f, sweep);
  }

  if (indicator_) {
    Gdiplus::Matrix matrix;
    matrix.Translate(static_cast<float>(-g.cx), static_cast<float>(-g.cy));
    matrix.Rotate(sweep, Gdiplus::MatrixOrderAppend);
    matrix.Translate(static_cast<float>(g.cx), static_cast<float>(g.cy),
                     Gdiplus::MatrixOrderAppend);
    graphics.SetTransform(&matrix);
    const int32_t width = static_cast<int32_t>(indicator_->GetWidth());
    const int32_t height = static_cast<int32_t>(indicator_->GetHeight());
    graphics.DrawImage(indicator_.get(), g.cx - width / 2,
                       static_cast<int32_t>(g.arc_y) - height / 2, width, height);
  }
}

}  // namespace ui
