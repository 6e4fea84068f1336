// A progress bar: a value between a minimum and a maximum shown as the
// filled part of the control, drawn as a colour, an image or both on top of
// the control's normal background, with an optional centred text (it is a
// label). The download, check and pre-download pages set its value from
// code as work advances; the slider and the circular progress build on it.
//
// Tag "Progress". Skin attributes (before the label's and Control's):
//   "hor"            "true": fills from the left (default); else from the
//                    bottom
//   "min", "max"     the range (0 and 100)
//   "value"          the value (integer in a skin; code may set fractions)
//   "progressimage"  image descriptor of the filled part
//   "isstretchfore"  "true" (default): the image is squeezed into the
//                    filled part; else it is cut to it
//   "progresscolor"  colour name of the filled part
// Raises no events of its own (the label's click from Activate). The test
// seam adds "value" (whole units), "min" and "max".
//
// A range with min not below max is mended at paint time (max = min + 1)
// and a value outside the range is clamped; both corrections are stored.
// The fill arithmetic is the plain ComputeProgressFill. Thread 0 only.
#pragma once

#include <stdint.h>

#include <string>

#include "ui/control/label.h"
#include "ui/core/image_descriptor.h"

namespace ui {

// A range and a value as painting stores them: max above min (max = min + 1
// when it was not; min is lowered by one when min + 1 does not fit), the
// value within [min, max] (a value that is not a number becomes min).
struct ProgressRange {
  int32_t min = 0;
  int32_t max = 100;
  double value = 0;
};
ProgressRange NormalizeProgressRange(int32_t min, int32_t max, double value);

// The filled part of a `width` x `height` bar, relative to its top-left
// corner, truncated to whole pixels: horizontal (0, 0, fill, height),
// vertical (0, height - fill, width, height), where fill is the value's
// share of the range times the length. The share is taken of the
// normalised range and value, so the part never leaves the bar.
Rect ComputeProgressFill(bool horizontal,
                         int32_t min,
                         int32_t max,
                         double value,
                         int32_t width,
                         int32_t height);

// The image modifier that draws the progress image into `fill`: stretched
// into it, or (not stretched) cut to the same part of itself.
std::wstring ProgressImageModifier(const Rect& fill, bool stretch);

class Progress : public LabelTemplate<Control> {
 public:
  Progress();

  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void ClearImageCache() override;
  void PaintStateImage(IRenderContext* context) override;

  // The progress bar's own virtual operation, after the label's
  // The filled part relative to the control's top-left corner.
  virtual Rect GetProgressRect();
  // Whether the bar draws `a` and `b` the same at its present size: a bar
  // fills whole pixels, so the reports of a long task mostly change nothing
  // a player sees, and each repaint of the layered main window is dear.
  virtual bool DrawsValueAlike(double a, double b);

  bool IsHorizontal() const { return horizontal_; }
  void SetHorizontal(bool horizontal);
  int32_t GetMinValue() const { return min_; }
  void SetMinValue(int32_t min);
  int32_t GetMaxValue() const { return max_; }
  void SetMaxValue(int32_t max);
  double GetValue() const { return value_; }
  // Stores the value; repaints when the bar then looks different.
  void SetValue(double value);
  bool IsStretchForeImage() const { return stretch_fore_; }
  void SetStretchForeImage(bool stretch);
  const std::wstring& GetProgressColor() const { return progress_color_; }
  // Leading blanks and control characters are dropped.
  void SetProgressColor(const std::wstring& color);
  void SetProgressImage(const std::wstring& descriptor);
  Image& GetProgressImage() { return progress_image_; }

 protected:
  bool horizontal_ = true;
  bool stretch_fore_ = true;
  int32_t max_ = 100;
  int32_t min_ = 0;
  double value_ = 0;
  Image progress_image_;
  std::wstring progress_color_;
  std::wstring image_modifier_;
};

}  // namespace ui
