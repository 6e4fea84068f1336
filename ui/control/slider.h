// A slider: a progress bar (range, value, fill) with a thumb the user drags
// or moves with the wheel. The fill reaches the thumb's centre; a padding
// shrinks the bar inside the control while the thumb keeps the full size.
// Tag "Slider" (the progress bar's defaults: 12 pixels high, centred text).
//
// Skin attributes (before the progress bar's):
//   "step"                 value change per wheel notch (1)
//   "thumbnormalimage", "thumbhotimage", "thumbpushedimage",
//   "thumbdisabledimage"   thumb image per state (only the pushed and the
//                          normal one are drawn)
//   "thumbsize"            thumb width and height (DPI-scaled; 10 x 10)
//   "progressbarpadding"   insets of the bar inside the control (DPI-scaled)
// Raises "valuechange" (51) to itself when a press is released (anywhere on
// an enabled slider) and on every wheel notch (even when disabled); a drag
// moves the value without raising it. A press on the thumb holds the
// control's pressed flag (IsPressed) until the release.
//
// All arithmetic works on the normalised range (max above min, value within
// it), so a slider whose min equals its max never divides by zero. The
// geometry is plain functions below. Thread 0 only.
#pragma once

#include <stdint.h>

#include <string>

#include "ui/control/progress.h"
#include "ui/core/state_image.h"

namespace ui {

// The thumb's rectangle in the coordinates of `pos` (the control's place).
Rect ComputeSliderThumbRect(const Rect& pos,
                            bool horizontal,
                            Size thumb,
                            int32_t min,
                            int32_t max,
                            double value);
// The filled part relative to the control's top-left corner: it ends at the
// thumb's centre.
Rect ComputeSliderFill(bool horizontal,
                       Size thumb,
                       int32_t min,
                       int32_t max,
                       double value,
                       int32_t width,
                       int32_t height);
// The value at `point` (window coordinates) on a slider at `pos`: exactly
// max or min within half a thumb of an end, else proportional.
double ComputeSliderValueAt(const Rect& pos,
                            bool horizontal,
                            Size thumb,
                            int32_t min,
                            int32_t max,
                            Point point);

class Slider : public Progress {
 public:
  Slider();

  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void ClearImageCache() override;
  void FollowScaleChange(const ScaleChange& change) override;
  void HandleEvent(EventArgs* args) override;
  void PaintStateImage(IRenderContext* context) override;
  Rect GetProgressRect() override;
  // The thumb moves with the value too: only the same value draws alike.
  bool DrawsValueAlike(double a, double b) override { return a == b; }

  // In window coordinates.
  Rect GetThumbRect() const;
  void SetThumbStateImage(ControlState state, const std::wstring& descriptor);
  Image& GetThumbStateImage(ControlState state) { return thumb_images_[state]; }

  int32_t GetChangeStep() const { return step_; }
  void SetChangeStep(int32_t step) { step_ = step; }
  Size GetThumbSize() const { return thumb_size_; }
  // Each side within 0..65535.
  void SetThumbSize(Size size);
  Rect GetProgressBarPadding() const { return bar_padding_; }
  // Each side within -65535..65535.
  void SetProgressBarPadding(Rect padding);

 private:
  // Stores the value under the event's point.
  void SetValueFromPoint(Point point);
  // Sends "valuechange" to itself with the window's last mouse point.
  void SendValueChange();

  int32_t step_ = 1;
  Size thumb_size_{10, 10};
  StateImage thumb_images_;
  Rect bar_padding_;
  std::wstring thumb_modifier_;
};

}  // namespace ui
