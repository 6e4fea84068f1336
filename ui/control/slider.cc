/*
 * Maps a value in a range to pixels and a pointer position back to a value, and drives a draggable
 * thumb with both. Plain functions do the geometry on the range from NormalizeProgressRange; the
 * class feeds them its place, thumb size and value. A press on the thumb sets the pressed flag,
 * moves under that flag rewrite the value and repaint, and a release stores the value a last time
 * and raises the change event. Painting lets the progress bar draw inside a padded place first,
 * then puts the thumb over it at the full place.
 */
#include "ui/control/slider.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "ui/box/box.h"
#include "ui/core/dpi_manager.h"
#include "ui/core/event_type.h"
#include "ui/core/image_descriptor.h"
#include "ui/core/window.h"
#include "ui/render/render_context.h"

namespace ui {

namespace {

// Text without a leading number gives 0, and whatever follows the digits is ignored, so "12px"
// reads as 12.
int32_t ReadInt(const std::wstring& value) {
  return static_cast<int32_t>(std::wcstol(value.c_str(), nullptr, 10));
}

// Thumb sizes and paddings beyond any screen are a skin's mistake; kept to
// this bound, the geometry's sums cannot overflow.
constexpr int32_t kMaxExtent = 65535;

// The upper bound is fixed while the caller picks the lower one: 0 for sizes, -kMaxExtent for
// paddings. With low 0, 70000 becomes 65535 and -5 becomes 0.
int32_t Bound(int32_t value, int32_t low) {
  return std::max(low, std::min(value, kMaxExtent));
}

// Widened to double before the subtraction, so a range that covers nearly the whole int32_t scale
// does not overflow.
double Span(const ProgressRange& range) {
  return static_cast<double>(range.max) - range.min;
}

}  // namespace

// The thumb travels the bar's length less its own, so it stays inside at both ends. With a bar
// from 0 to 110, a thumb 10 wide and value 25 of 0..100, left is 0.25 * 100 = 25. A vertical
// slider counts from the bottom, so its minimum lies lowest. Across the bar the thumb is centred.
Rect ComputeSliderThumbRect(const Rect& pos,
                            bool horizontal,
                            Size thumb,
                            int32_t min,
                            int32_t max,
                            double value) {
  const ProgressRange range = NormalizeProgressRange(min, max, value);
  const double share = (range.value - range.min) / Span(range);
  Rect rect;
  if (horizontal) {
    rect.left = static_cast<int32_t>(share * (pos.right - thumb.width - pos.left) + pos.left);
    rect.top = (pos.bottom + pos.top - thumb.height) / 2;
  } else {
    rect.left = (pos.right - thumb.width + pos.left) / 2;
    rect.top = static_cast<int32_t>(pos.bottom - thumb.height -
                                    share * (pos.bottom - thumb.height - pos.top));
  }
  rect.right = rect.left + thumb.width;
  rect.bottom = rect.top + thumb.height;
  return rect;
}

// Uses the same travel as the thumb and adds half a thumb to end at its centre. For width 110,
// thumb 10 and value 25 of 0..100 the right edge is 25 + 5 + 0.5, cut to 30, the middle of a thumb
// at 25..35. The vertical fill hangs from its computed top down to the full height, hence max -
// value there.
Rect ComputeSliderFill(bool horizontal,
                       Size thumb,
                       int32_t min,
                       int32_t max,
                       double value,
                       int32_t width,
                       int32_t height) {
  const ProgressRange range = NormalizeProgressRange(min, max, value);
  if (horizontal) {
    const double right =
        (width - thumb.width) * (range.value - range.min) / Span(range) + thumb.width / 2 + 0.5;
    return Rect(0, 0, static_cast<int32_t>(right), height);
  }
  const double top =
      (height - thumb.height) * (range.max - range.value) / Span(range) + thumb.height / 2 + 0.5;
  return Rect(0, static_cast<int32_t>(top), width, height);
}

// The inverse of ComputeSliderThumbRect, with the pointer taken as the thumb's centre: x = 30 on a
// bar 0..110 with a thumb of 10 gives (30 - 5) * 100 / 100 = 25.
double ComputeSliderValueAt(const Rect& pos,
                            bool horizontal,
                            Size thumb,
                            int32_t min,
                            int32_t max,
                            Point point) {
  // Just the normalised ends matter here, so min stands in for the value.
  const ProgressRange range = NormalizeProgressRange(min, max, min);
  if (horizontal) {
    const int32_t half = thumb.width / 2;
    // The order of the end tests decides when the thumb is longer than the bar and the two end
    // zones overlap: bar 0..8, thumb 10, x = 4 meets 4 >= 3 first and gives max. The vertical
    // branch tests its bottom first and so gives min.
    if (point.x >= pos.right - half)
      return range.max;
    if (point.x <= pos.left + half)
      return range.min;
    const int32_t length = pos.right - pos.left - thumb.width;
    if (length <= 0)
      return range.min;
    return range.min + static_cast<double>(point.x - half - pos.left) * Span(range) / length;
  }
  const int32_t half = thumb.height / 2;
  if (point.y >= pos.bottom - half)
    return range.min;
  if (point.y <= pos.top + half)
    return range.max;
  const int32_t length = pos.bottom - pos.top - thumb.height;
  if (length <= 0)
    return range.min;
  return range.min + static_cast<double>(pos.bottom - half - point.y) * Span(range) / length;
}

Slider::Slider() = default;

void Slider::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"step") {
    step_ = ReadInt(value);
  } else if (name == L"thumbnormalimage") {
    SetThumbStateImage(kControlStateNormal, value);
  } else if (name == L"thumbhotimage") {
    SetThumbStateImage(kControlStateHot, value);
  } else if (name == L"thumbpushedimage") {
    SetThumbStateImage(kControlStatePushed, value);
  } else if (name == L"thumbdisabledimage") {
    SetThumbStateImage(kControlStateDisabled, value);
  } else if (name == L"thumbsize") {
    // The first two of the four numbers are the width and height. They are scaled here, so
    // SetThumbSize takes final pixels and does no scaling itself.
    const RECT four = ParseFourInts(value);
    POINT size{four.left, four.top};
    DpiManager::GetInstance()->ScaleSize(&size);
    SetThumbSize(Size{size.x, size.y});
  } else if (name == L"progressbarpadding") {
    RECT padding = ParseFourInts(value);
    DpiManager::GetInstance()->ScaleRect(&padding);
    SetProgressBarPadding(Rect(padding));
  } else {
    Progress::SetAttribute(name, value);
  }
}

void Slider::SetThumbSize(Size size) {
  thumb_size_ = Size{Bound(size.width, 0), Bound(size.height, 0)};
}

void Slider::SetProgressBarPadding(Rect padding) {
  bar_padding_ = Rect(Bound(padding.left, -kMaxExtent), Bound(padding.top, -kMaxExtent),
                      Bound(padding.right, -kMaxExtent), Bound(padding.bottom, -kMaxExtent));
  // An automatic width or height asks the ancestors for a new layout; with both sizes fixed a
  // repaint is enough.
  if (GetFixedWidth() == kSizeAuto || GetFixedHeight() == kSizeAuto)
    RelayoutAncestor();
  else
    Invalidate();
}

void Slider::SetThumbStateImage(ControlState state, const std::wstring& descriptor) {
  thumb_images_[state].SetDescriptor(descriptor);
  Invalidate();
}

void Slider::ClearImageCache() {
  Progress::ClearImageCache();
  thumb_images_.ClearCache();
}

Rect Slider::GetThumbRect() const {
  return ComputeSliderThumbRect(pos_, horizontal_, thumb_size_, min_, max_, value_);
}

Rect Slider::GetProgressRect() {
  return ComputeSliderFill(horizontal_, thumb_size_, min_, max_, value_, pos_.Width(),
                           pos_.Height());
}

// Stores the value without a repaint or an event; the callers in HandleEvent add those as they
// need.
void Slider::SetValueFromPoint(Point point) {
  value_ = ComputeSliderValueAt(pos_, horizontal_, thumb_size_, min_, max_, point);
}

void Slider::SendValueChange() {
  const Point point = window_ != nullptr ? window_->GetLastMousePos() : Point();
  SendEvent(kEvValueChange, 0, 0, 0, point);
}

void Slider::HandleEvent(EventArgs* args) {
  const EventType type = args->type;
  // A mouse event the slider does not take goes to the parent whole, before the switch can change
  // the pressed flag or the value.
  if (!IsMouseEnabled() && IsMouseEventType(type)) {
    if (parent_ != nullptr)
      parent_->DispatchEvent(args);
    else
      Control::HandleEvent(args);
    return;
  }
  switch (type) {
    case kEvButtonDown:
    case kEvInnerDoubleClick:
    case kEvPointerDown: {
      if (IsEnabled()) {
        // The scroll offset brings the event's point into the coordinates of pos_, where
        // GetThumbRect lies. A press beside the thumb is consumed without effect.
        const Point offset = GetScrollOffset();
        const Point point{args->mouse_point.x + offset.x, args->mouse_point.y + offset.y};
        if (GetThumbRect().Contains(point))
          SetPressed(true);
      }
      return;
    }
    case kEvInnerMenu:
      return;
    case kEvMouseMove:
    case kEvPointerMove:
      if (IsPressed()) {
        SetValueFromPoint(args->mouse_point);
        Invalidate();
      }
      return;
    case kEvButtonUp:
    case kEvPointerUp: {
      // Cleared before the event goes out, so a handler already sees the slider as not pressed.
      SetPressed(false);
      if (IsEnabled()) {
        SetValueFromPoint(args->mouse_point);
        // A "valuechange" handler may destroy the slider.
        std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
        SendValueChange();
        if (!alive.expired())
          Invalidate();
      }
      return;
    }
    case kEvScrollWheel: {
      // The delta is signed; the wheel ignores enablement and range, and
      // the next paint clamps the value.
      const int delta = static_cast<int>(static_cast<intptr_t>(args->wparam));
      // A delta of 0 counts as a step down too. With step 5 and value 40, a delta of 120 gives 45
      // and one of -120 gives 35.
      value_ = delta < 1 ? value_ - step_ : value_ + step_;
      // The repaint is asked for before the event, so nothing touches the slider after a handler
      // that may have destroyed it.
      Invalidate();
      SendValueChange();
      return;
    }
    default:
      Control::HandleEvent(args);
      return;
  }
}

void Slider::PaintStateImage(IRenderContext* context) {
  const Rect whole = pos_;
  // GetProgressRect measures pos_, so narrowing it for the base call shrinks the bar. It must be
  // restored before GetThumbRect, which needs the full place.
  pos_ = Rect(whole.left + bar_padding_.left, whole.top + bar_padding_.top,
              whole.right - bar_padding_.right, whole.bottom - bar_padding_.bottom);
  Progress::PaintStateImage(context);
  pos_ = whole;

  const Rect thumb = GetThumbRect();
  wchar_t text[128] = {};
  // The destination is relative to the control's corner: a thumb at x 125..135 in a control whose
  // left is 100 becomes 25..35. The sizes are already scaled, hence destscale='false'.
  std::swprintf(text, sizeof(text) / sizeof(text[0]), L"destscale='false' dest='%d,%d,%d,%d'",
                thumb.left - pos_.left, thumb.top - pos_.top, thumb.right - pos_.left,
                thumb.bottom - pos_.top);
  thumb_modifier_ = text;
  // When the pushed image is not drawn, the normal one takes its place.
  if (IsPressed() && DrawImage(context, thumb_images_[kControlStatePushed], thumb_modifier_))
    return;
  DrawImage(context, thumb_images_[kControlStateNormal], thumb_modifier_);
}

}  // namespace ui
