// The scrollable box's moving half: reading and setting the scroll position
// (kept by the bars, counted only while a bar is active), line, page and end
// steps, the smooth line animation, the slide after a jump to the bottom,
// and the box's reaction to keys, the wheel and touch or pointer drags.
//
// Every animation callback is bound to the box's weak flag, so a box that
// dies mid-animation is never called back. Thread 0 only.
#include <windows.h>

#include <algorithm>

#include "ui/box/scrollable_box.h"
#include "ui/control/scroll_bar.h"
#include "ui/core/event_type.h"
#include "ui/core/window.h"

namespace ui {
namespace {

// The bars count in 64 bits and the box in 32. A value such as 3000000000 becomes 2147483647
// instead of wrapping to a negative position.
int32_t ToInt32(int64_t value) {
  return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(value, INT32_MAX)));
}

// The line animation's curve: constant speed for the first half, then a
// deceleration to rest; its length follows from the distance.
constexpr double kLineDecelerationFactor = -0.012;
constexpr double kLineDecelerationRatio = 0.5;
// The slide after a jump to the bottom: accelerates over 30 % of the run,
// decelerates over the rest, at most 650 ms.
constexpr double kSlideAccelerationRatio = 0.3;
constexpr double kSlideAccelerationFactor = 0.003;
constexpr double kSlideDecelerationRatio = 0.7;
constexpr int kSlideLongestMs = 650;

}  // namespace

// At 100 with an animation running to 130, a step of 30 ends at 160, so quick repeated steps add
// up. A step of -30 turns round and ends at 70, counted from the current position.
int32_t LineStepTarget(int32_t current, int32_t delta, bool playing, int32_t old_end) {
  // A step in the direction the running animation already goes extends it.
  const bool same_direction = delta < 0 ? old_end <= current : old_end >= current;
  if (playing && same_direction)
    return old_end + delta;
  return current + delta;
}

Size ScrollableBox::GetScrollPos() const {
  Size pos;
  if (horizontal_bar_ && horizontal_bar_->GetScrollRange() > 0)
    pos.width = ToInt32(horizontal_bar_->GetScrollPos());
  if (vertical_bar_ && vertical_bar_->GetScrollRange() > 0)
    pos.height = ToInt32(vertical_bar_->GetScrollPos());
  return pos;
}

Size ScrollableBox::GetScrollRange() const {
  Size range;
  if (horizontal_bar_ && horizontal_bar_->GetScrollRange() != 0)
    range.width = ToInt32(horizontal_bar_->GetScrollRange());
  if (vertical_bar_)
    range.height = ToInt32(vertical_bar_->GetScrollRange());
  return range;
}

void ScrollableBox::SetScrollPos(Size pos) {
  const Size range = GetScrollRange();
  // An animation that runs past an end stops there.
  if (pos.height < 0) {
    // Only the vertical value is limited here. A line step may aim past the end: at 90 of 100 a
    // step of 30 aims at 120, and the first frame beyond 100 is set to 100 and stops the
    // animation.
    pos.height = 0;
    scroll_animation_.Reset();
  } else if (pos.height > range.height) {
    pos.height = range.height;
    scroll_animation_.Reset();
  }
  int64_t dy = 0;
  int64_t dx = 0;
  if (IsVerticalActive() && vertical_bar_->GetScrollPos() != pos.height) {
    const int64_t old = vertical_bar_->GetScrollPos();
    vertical_bar_->SetScrollPos(pos.height);
    // The distance is read back from the bar instead of taken from the request, so it reflects
    // what the bar accepted.
    dy = vertical_bar_->GetScrollPos() - old;
  }
  if (IsHorizontalActive() && horizontal_bar_->GetScrollPos() != pos.width) {
    const int64_t old = horizontal_bar_->GetScrollPos();
    horizontal_bar_->SetScrollPos(pos.width);
    dx = horizontal_bar_->GetScrollPos() - old;
  }
  // A request that moves neither bar ends without an image pass, a repaint or an event.
  if (dx == 0 && dy == 0)
    return;
  // Images are walked in the direction of vertical travel, and before the repaint is asked for. A
  // purely horizontal move has dy 0 and walks backwards.
  RunImageVisibilityPass(dy > 0);
  Invalidate();
  // Muting holds back the event but not the repaint. The event comes last, when both bars already
  // hold the new position.
  if (window_ != nullptr && !scroll_notify_muted)
    SendEvent(kEvScrollChange, 0, 0, 0, window_->GetLastMousePos());
}

void ScrollableBox::SetScrollPosY(int32_t y) {
  // The other axis is read again on each call, so frames of a vertical animation do not undo a
  // horizontal move made in the meantime.
  SetScrollPos(Size{GetScrollPos().width, y});
}

void ScrollableBox::SetScrollPosX(int32_t x) {
  SetScrollPos(Size{x, GetScrollPos().height});
}

void ScrollableBox::ResumeScrollNotify() {
  scroll_notify_muted = false;
}

void ScrollableBox::PlayLineStep(int32_t from, int32_t delta, bool vertical) {
  AnimationPlayer& player = scroll_animation_;
  // Must come before the setters below, because it reads the end value of the animation that may
  // still be running. The single player serves both directions, so a new step replaces whatever it
  // was doing.
  const int32_t end = LineStepTarget(from, delta, player.IsPlaying(), player.GetEndValue());
  player.SetStartValue(from);
  player.SetEndValue(end);
  player.SetSpeedUpRatio(0);
  player.SetDecelerationFactor(kLineDecelerationFactor);
  player.SetSpeedDownRatio(kLineDecelerationRatio);
  player.SetTotalMillSeconds(-1);
  if (vertical)
    player.SetCallback(ToWeakCallback([this](int value) { SetScrollPosY(value); }));
  else
    player.SetCallback(ToWeakCallback([this](int value) { SetScrollPosX(value); }));
  // Set on each start, so that a step which runs to its end switches the notifications back on.
  player.SetCompleteCallback(ToWeakCallback([this] { ResumeScrollNotify(); }));
  player.Start();
}

void ScrollableBox::LineUp(int32_t delta, bool animated) {
  // The value -1 is a marker, not a distance: a caller cannot ask for a step of exactly -1.
  if (delta == -1)
    delta = vertical_unit_;
  const Size pos = GetScrollPos();
  if (pos.height < 1)
    return;
  if (!animated) {
    SetScrollPos(Size{pos.width, std::max(pos.height - delta, 0)});
    return;
  }
  // The end may lie below 0, for example -10 from position 20 with a step of 30; SetScrollPos
  // stops the animation when a frame gets there.
  PlayLineStep(pos.height, -delta, true);
}

void ScrollableBox::LineDown(int32_t delta, bool animated) {
  if (delta == -1)
    delta = vertical_unit_;
  const Size pos = GetScrollPos();
  if (pos.height >= GetScrollRange().height)
    return;
  if (!animated) {
    // Guards the lower end against a negative step; the upper end is limited in SetScrollPos.
    SetScrollPos(Size{pos.width, std::max(pos.height + delta, 0)});
    return;
  }
  PlayLineStep(pos.height, delta, true);
}

void ScrollableBox::LineLeft(int32_t delta, bool animated) {
  if (delta == -1)
    delta = horizontal_unit_;
  const Size pos = GetScrollPos();
  if (pos.width < 1)
    return;
  if (!animated) {
    // The lower limit matters here, because SetScrollPos limits only the vertical value.
    SetScrollPos(Size{std::max(pos.width - delta, 0), pos.height});
    return;
  }
  PlayLineStep(pos.width, -delta, false);
}

void ScrollableBox::LineRight(int32_t delta, bool animated) {
  if (delta == -1)
    delta = horizontal_unit_;
  const Size pos = GetScrollPos();
  if (pos.width >= GetScrollRange().width)
    return;
  if (!animated) {
    SetScrollPos(Size{std::max(pos.width + delta, 0), pos.height});
    return;
  }
  PlayLineStep(pos.width, delta, false);
}

void ScrollableBox::PageUp() {
  const Rect padding = GetLayout()->GetPadding();
  // A page is the visible content height: a box 300 high with padding of 10 above and below and an
  // active horizontal bar 10 high moves by 270. The bar is taken off whether or not it floats.
  int32_t page = pos_.Height() - padding.top - padding.bottom;
  if (IsHorizontalActive())
    page -= horizontal_bar_->GetFixedHeight();
  const Size pos = GetScrollPos();
  SetScrollPos(Size{pos.width, pos.height - page});
}

void ScrollableBox::PageDown() {
  const Rect padding = GetLayout()->GetPadding();
  int32_t page = pos_.Height() - padding.top - padding.bottom;
  if (IsHorizontalActive())
    page -= horizontal_bar_->GetFixedHeight();
  const Size pos = GetScrollPos();
  // The sum may pass the range; SetScrollPos brings it back to the end and stops a running line
  // animation.
  SetScrollPos(Size{pos.width, pos.height + page});
}

void ScrollableBox::PageLeft() {
  const Rect padding = GetLayout()->GetPadding();
  const int32_t page = pos_.Width() - padding.left - padding.right;
  const Size pos = GetScrollPos();
  SetScrollPos(Size{pos.width - page, pos.height});
}

void ScrollableBox::PageRight() {
  const Rect padding = GetLayout()->GetPadding();
  const int32_t page = pos_.Width() - padding.left - padding.right;
  const Size pos = GetScrollPos();
  SetScrollPos(Size{pos.width + page, pos.height});
}

void ScrollableBox::ScrollToTop() {
  SetScrollPos(Size{GetScrollPos().width, 0});
}

void ScrollableBox::ScrollToLeft() {
  SetScrollPos(Size{0, GetScrollPos().height});
}

void ScrollableBox::ScrollToRight() {
  SetScrollPos(Size{GetScrollRange().width, GetScrollPos().height});
}

void ScrollableBox::ScrollToBottom(bool arrange, bool animated) {
  if (arrange) {
    std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
    // SetPos is avoided here because its hold-end check would itself call this method.
    PositionInternally(pos_);
    if (alive.expired())
      return;
  }
  const Size pos = GetScrollPos();
  const Size range = GetScrollRange();
  if (animated && IsVerticalActive()) {
    // The slide starts from where the content is seen now. From 400 to a range of 500 the distance
    // is 100, so the offset runs from -100 to 0. If the range then grows to 600 while the offset
    // is still -40, the distance is 600 + 40 - 500 = 140, and 600 - 140 is the 460 on screen at
    // that moment.
    const int32_t distance =
        render_offset_animation_.GetEndValue() + range.height - render_offset_.y - pos.height;
    if (distance > 0)
      PlayRenderOffsetYAnimation(-distance);
  }
  // The position jumps to the end at once, so GetScrollPos already reports the bottom while the
  // slide is still moving the picture.
  SetScrollPos(Size{pos.width, range.height});
}

void ScrollableBox::PlayRenderOffsetYAnimation(int32_t offset) {
  AnimationPlayer& player = render_offset_animation_;
  player.SetStartValue(offset);
  player.SetEndValue(0);
  player.SetSpeedUpRatio(kSlideAccelerationRatio);
  player.SetAccelerationFactor(kSlideAccelerationFactor);
  player.SetSpeedDownRatio(kSlideDecelerationRatio);
  // The length comes from the distance here too, limited by the maximum set next. No completion
  // callback is set, so a slide does not lift the muting of notifications.
  player.SetTotalMillSeconds(-1);
  player.SetMaxTotalMillSeconds(kSlideLongestMs);
  player.SetCallback(ToWeakCallback([this](int value) { SetRenderOffsetY(value); }));
  player.Start();
}

void ScrollableBox::ScrollUpBy(int32_t delta) {
  const Size pos = GetScrollPos();
  if (pos.height < 1)
    return;
  // Moves at once, without animation, as a drag needs; going past the start is limited in
  // SetScrollPos.
  SetScrollPos(Size{pos.width, pos.height - delta});
}

void ScrollableBox::ScrollDownBy(int32_t delta) {
  const Size pos = GetScrollPos();
  if (pos.height >= GetScrollRange().height)
    return;
  SetScrollPos(Size{pos.width, pos.height + delta});
}

// Input

void ScrollableBox::HandleEvent(EventArgs* args) {
  const EventType type = args->type;
  // A box closed to the mouse hands mouse events to its parent, so an outer box can still scroll.
  // Keys and other events carry on below.
  if (!mouse_enabled_ && IsMouseEventType(type)) {
    if (parent_ != nullptr)
      parent_->DispatchEvent(args);
    else
      Control::HandleEvent(args);
    return;
  }
  // The wheel's signed delta, 120 a notch, positive away from the user.
  const int32_t wheel = static_cast<int32_t>(static_cast<int64_t>(args->wparam));

  // The vertical bar takes precedence: while it is active and enabled this block ends in a return,
  // and the horizontal handling further down is not reached.
  if (IsVerticalActive() && vertical_bar_->IsEnabled()) {
    if (type == kEvKeyDown && IsKeyboardEnabled()) {
      switch (args->key) {
        case VK_PRIOR:
          PageUp();
          return;
        case VK_NEXT:
          PageDown();
          return;
        case VK_END:
          // End lays the box out first, so the range is current, and then slides; Home jumps.
          ScrollToBottom(true, true);
          return;
        case VK_HOME:
          ScrollToTop();
          return;
        case VK_UP:
          LineUp(-1, true);
          return;
        case VK_DOWN:
          LineDown(-1, true);
          return;
        default:
          break;
      }
    } else if (type == kEvScrollWheel && mouse_wheel_enabled_) {
      // The step is the wheel's delta in pixels, not the scroll unit.
      if (wheel > 0)
        LineUp(wheel, true);
      else
        LineDown(-wheel, true);
      // The wheel counts as handled even at an end of the range, so it does not reach the parent
      // from here. Steps are passed as zero or more and so cannot be mistaken for the -1 marker.
      return;
    } else if ((type == kEvTouchDown || type == kEvPointerDown) && IsEnabled()) {
      // The pressed state marks a drag in progress; moves and releases are taken as part of one
      // only while it is set.
      SetPressed(true);
      last_touch_point_ = args->mouse_point;
      return;
    } else if ((type == kEvTouchMove || type == kEvPointerMove) && IsPressed()) {
      const int32_t dy = args->mouse_point.y - last_touch_point_.y;
      if (dy == 0)
        return;
      // Each move scrolls by the difference from the previous one, so the point has to be advanced
      // every time. From y 200 to 188 dy is -12, and the content scrolls down by 12.
      last_touch_point_ = args->mouse_point;
      // The content follows the finger.
      if (dy > 0)
        ScrollUpBy(dy);
      else
        ScrollDownBy(-dy);
      return;
    } else if ((type == kEvTouchUp || type == kEvPointerUp) && IsPressed()) {
      SetPressed(false);
      last_touch_point_ = args->mouse_point;
      return;
    }
    // Events that did not scroll, including keys outside the list above, get the base handling.
    Control::HandleEvent(args);
    return;
  }

  // Reached only when vertical scrolling is not available. The same keys and the wheel then move
  // sideways, with Up and Page Up going left and Down and Page Down going right. Touch and pointer
  // drags have no counterpart here and go to the base class.
  if (IsHorizontalActive() && horizontal_bar_->IsEnabled()) {
    if (type == kEvKeyDown && IsKeyboardEnabled()) {
      switch (args->key) {
        case VK_PRIOR:
          PageLeft();
          return;
        case VK_NEXT:
          PageRight();
          return;
        case VK_END:
          ScrollToRight();
          return;
        case VK_HOME:
          ScrollToLeft();
          return;
        case VK_UP:
          LineLeft(-1, true);
          return;
        case VK_DOWN:
          LineRight(-1, true);
          return;
        default:
          break;
      }
    } else if (type == kEvScrollWheel && mouse_wheel_enabled_) {
      if (wheel > 0)
        LineLeft(wheel, true);
      else
        LineRight(-wheel, true);
      return;
    }
  }
  Control::HandleEvent(args);
}

}  // namespace ui
