/*
 * Maps a value within a range onto whole pixels and paints that part of the bar. The setters store
 * what they are given and ask for a repaint where needed; painting normalises the numbers, writes
 * them back and then draws the colour and the image. Painting and the test for whether a new value
 * looks different share one fill function, so a skipped repaint matches what would have been
 * drawn.
 */
#include "ui/control/progress.h"

#include <windows.h>

#include <cmath>
#include <cwchar>
#include <limits>

#include "ui/core/test_seam.h"
#include "ui/core/ui_globals.h"
#include "ui/render/render_context.h"

namespace ui {

namespace {

// Centred on one line: the label's end ellipsis and no-clip bits are not
// for a bar's caption.
constexpr uint32_t kProgressTextStyle = DT_CENTER | DT_SINGLELINE;

// Scripts read a bar's value and range through the test seam; registered
// with the first bar, before any window can describe one.
void RegisterProgressDescriber() {
  // The initialiser runs on the first call only, so later bars do not add a second describer.
  static const bool registered = [] {
    TestSeam::AddDescriber([](Control* control, SeamFields* fields) {
      if (auto* progress = dynamic_cast<Progress*>(control)) {
        fields->Add("value", static_cast<int>(progress->GetValue()));
        fields->Add("min", progress->GetMinValue());
        fields->Add("max", progress->GetMaxValue());
      }
    });
    return true;
  }();
  (void)registered;
}

int32_t ReadInt(const std::wstring& value) {
  // Parsing stops at the first character that is not a digit: "50%" gives 50, and text without a
  // leading number gives 0.
  return static_cast<int32_t>(std::wcstol(value.c_str(), nullptr, 10));
}

}  // namespace

ProgressRange NormalizeProgressRange(int32_t min, int32_t max, double value) {
  ProgressRange range;
  // A range of 5 to 5 becomes 5 to 6, and 2147483647 for both ends becomes 2147483646 to
  // 2147483647.
  if (min >= max) {
    // min + 1 must fit: a skin may well say min="2147483647".
    if (min == std::numeric_limits<int32_t>::max())
      --min;
    max = min + 1;
  }
  range.min = min;
  range.max = max;
  // NaN fails every comparison and would slip past both bounds, so it is tested by name.
  if (std::isnan(value) || value < min)
    value = min;
  else if (value > max)
    value = max;
  range.value = value;
  return range;
}

Rect ComputeProgressFill(bool horizontal,
                         int32_t min,
                         int32_t max,
                         double value,
                         int32_t width,
                         int32_t height) {
  const ProgressRange range = NormalizeProgressRange(min, max, value);
  // Subtracted as double, since a range such as -2000000000 to 2000000000 overflows int32_t. After
  // normalising, the span is at least 1, so the divisions below cannot divide by zero.
  const double span = static_cast<double>(range.max) - range.min;
  width = width > 0 ? width : 0;
  height = height > 0 ? height : 0;
  if (horizontal) {
    // In a range of 0 to 100, a value of 33.3 on a width of 250 gives 83.25, cut to 83 pixels.
    const double fill = (range.value - range.min) * width / span;
    return Rect(0, 0, static_cast<int32_t>(fill), height);
  }
  // Y grows downwards, so the empty part above the fill is computed: value 25 of 0 to 100 on a
  // height of 200 gives a top of 150. Cutting this gap rounds the fill up, not down: value 33 on a
  // height of 10 gives 6.7, so top 6 and 4 filled pixels.
  const double top = (range.max - range.value) * height / span;
  return Rect(0, static_cast<int32_t>(top), width, height);
}

std::wstring ProgressImageModifier(const Rect& fill, bool stretch) {
  wchar_t text[160] = {};
  if (stretch) {
    std::swprintf(text, sizeof(text) / sizeof(text[0]), L"destscale='false' dest='%d,%d,%d,%d'",
                  fill.left, fill.top, fill.right, fill.bottom);
  } else {
    std::swprintf(text, sizeof(text) / sizeof(text[0]),
                  L"destscale='false' dest='%d,%d,%d,%d' source='%d,%d,%d,%d'", fill.left, fill.top,
                  fill.right, fill.bottom, fill.left, fill.top, fill.right, fill.bottom);
  }
  return text;
}

Progress::Progress() {
  RegisterProgressDescriber();
  text_style_ = kProgressTextStyle;
  // A default in unscaled units; SetFixedHeight scales it for DPI.
  SetFixedHeight(12);
}

void Progress::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"hor")
    SetHorizontal(value == L"true");
  else if (name == L"min")
    SetMinValue(ReadInt(value));
  else if (name == L"max")
    SetMaxValue(ReadInt(value));
  else if (name == L"value")
    SetValue(ReadInt(value));
  else if (name == L"progressimage")
    SetProgressImage(value);
  else if (name == L"isstretchfore")
    SetStretchForeImage(value == L"true");
  else if (name == L"progresscolor")
    SetProgressColor(value);
  else
    LabelTemplate<Control>::SetAttribute(name, value);
}

void Progress::SetHorizontal(bool horizontal) {
  if (horizontal_ == horizontal)
    return;
  horizontal_ = horizontal;
  Invalidate();
}

void Progress::SetMinValue(int32_t min) {
  // Stored without checking it against max_, so the two ends can be set in either order: going
  // from 0 to 100 to 200 to 300 may pass through 200 to 100.
  min_ = min;
  Invalidate();
}

void Progress::SetMaxValue(int32_t max) {
  max_ = max;
  Invalidate();
}

void Progress::SetValue(double value) {
  // Must be asked before value_ is overwritten. On a bar 200 pixels wide with a range of 0 to 100,
  // going from 40.1 to 40.4 stays at 80 pixels and repaints nothing, while 40.5 reaches 81.
  const bool alike = DrawsValueAlike(value_, value);
  value_ = value;
  if (!alike)
    Invalidate();
}

bool Progress::DrawsValueAlike(double a, double b) {
  if (a == b)
    return true;
  // While the bar has no size yet, the fills come out equal for whatever values, so nothing is
  // repainted.
  return ComputeProgressFill(horizontal_, min_, max_, a, pos_.Width(), pos_.Height()) ==
         ComputeProgressFill(horizontal_, min_, max_, b, pos_.Width(), pos_.Height());
}

void Progress::SetStretchForeImage(bool stretch) {
  if (stretch_fore_ == stretch)
    return;
  stretch_fore_ = stretch;
  Invalidate();
}

void Progress::SetProgressColor(const std::wstring& color) {
  size_t start = 0;
  while (start < color.size() && color[start] <= L' ')
    ++start;
  const std::wstring name = color.substr(start);
  if (name == progress_color_)
    return;
  progress_color_ = name;
  Invalidate();
}

void Progress::SetProgressImage(const std::wstring& descriptor) {
  progress_image_.SetDescriptor(descriptor);
  Invalidate();
}

void Progress::ClearImageCache() {
  LabelTemplate<Control>::ClearImageCache();
  progress_image_.ClearCache();
}

Rect Progress::GetProgressRect() {
  return ComputeProgressFill(horizontal_, min_, max_, value_, pos_.Width(), pos_.Height());
}

void Progress::PaintStateImage(IRenderContext* context) {
  // Written back to the members, so after a paint the getters return the mended range and the
  // clamped value.
  const ProgressRange range = NormalizeProgressRange(min_, max_, value_);
  min_ = range.min;
  max_ = range.max;
  value_ = range.value;
  const Rect fill = GetProgressRect();

  if (!progress_color_.empty()) {
    // A colour of 0 draws nothing.
    if (const uint32_t argb = UiGlobals::GetTextColor(progress_color_)) {
      // The fill is relative to the bar's corner, so only the moving edge is shifted: with left at
      // 40 and a fill of 83, right becomes 123.
      Rect part = pos_;
      if (horizontal_)
        part.right = part.left + fill.right;
      else
        part.top = part.top + fill.top;
      context->DrawColor(part, argb, 255);
    }
  }
  // Drawn after the colour, so the image lies on top where both are set.
  if (!progress_image_.descriptor.file.empty()) {
    image_modifier_ = ProgressImageModifier(fill, stretch_fore_);
    DrawImage(context, progress_image_, image_modifier_, -1);
  }
}

}  // namespace ui
