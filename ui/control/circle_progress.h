// A circular progress: a progress bar that also draws its value as an arc
// over a full background ring, from the top of the circle, clockwise or
// anticlockwise, solid or with a two-colour vertical gradient, and
// optionally an indicator image riding on the arc's end. The circle is the
// largest square centred in the control. Everything else (range, value,
// linear fill, text) is the progress bar's. Tag "CircleProgress".
//
// Skin attributes (before the progress bar's):
//   "circular"       "true" (default): draw the circle
//   "clockwise"      "true" (default); a change turns a loaded indicator
//                    by 180 degrees
//   "circlewidth"    pen width of ring and arc (not DPI-scaled; 1)
//   "bgcolor", "fgcolor", "gradientcolor"  colour names, resolved when set
//                    (an unknown name is 0: transparent; a gradient colour
//                    of 0 means a solid arc)
//   "indicator"      image file on disk (relative ones against the window's
//                    skin folder); it is turned a quarter so that it lies
//                    along the arc
// Raises no events of its own.
//
// Owns the decoded indicator image (deleted by ClearImageCache, reloaded
// only when another path is set). The geometry is plain functions below.
// Thread 0 only.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>

#include "ui/control/progress.h"
#include "ui/core/image_budget.h"

namespace Gdiplus {
class Image;
}

namespace ui {

// Where the circle of a control at `pos` lies.
struct CircleGeometry {
  int32_t cx = 0;  // centre
  int32_t cy = 0;
  int32_t x0 = 0;  // the square's top-left corner and side
  int32_t y0 = 0;
  int32_t d = 0;
  // The rectangle the ring and the arc are drawn in (float, as GDI+ takes).
  float arc_x = 0;
  float arc_y = 0;
  float arc_size = 0;
};
// `inset` is the circle width, or the indicator's width when one is shown.
CircleGeometry ComputeCircleGeometry(const Rect& pos, int32_t inset);
// The arc's sweep in degrees from the top: the value's share of 360,
// negative anticlockwise. The range and value are normalised first.
float ComputeCircleSweep(int32_t min, int32_t max, double value, bool clockwise);

class CircleProgress : public Progress {
 public:
  CircleProgress();
  ~CircleProgress() override;

  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void ClearImageCache() override;
  void PaintStateImage(IRenderContext* context) override;
  // The sweep is finer than a bar's pixels: only the same value draws alike.
  bool DrawsValueAlike(double a, double b) override { return a == b; }

  void SetIndicator(const std::wstring& path);
  bool HasIndicatorImage() const { return indicator_ != nullptr; }
  // Width and height of the loaded indicator as it is drawn (0 when none).
  Size GetIndicatorSize() const;

  bool IsCircular() const { return circular_; }
  bool IsClockwise() const { return clockwise_; }
  int32_t GetCircleWidth() const { return circle_width_; }
  uint32_t GetBackgroundColor() const { return bk_argb_; }
  uint32_t GetForegroundColor() const { return fore_argb_; }
  uint32_t GetGradientColor() const { return gradient_argb_; }

 private:
  bool circular_ = true;
  bool clockwise_ = true;
  int32_t circle_width_ = 1;
  uint32_t bk_argb_ = 0;
  uint32_t fore_argb_ = 0;
  uint32_t gradient_argb_ = 0;
  // The indicator's share of all images' pixels, held while it is loaded.
  PixelReservation indicator_pixels_;
  std::unique_ptr<Gdiplus::Image> indicator_;
  std::wstring indicator_path_;
};

}  // namespace ui
