/*
 * Runs a scroll bar that drives an owning scrollable box or, without an owner, keeps a position of
 * its own. One free function measures the buttons and the thumb from range and position; SetPos
 * stores the rectangles, and painting, hit testing and paging read them. A press marks the part it
 * hits and starts a repeating timer. Mouse moves only record how far the thumb was dragged; the
 * timer's tick applies that distance, or repeats a line or page step. A release cancels the timer
 * and clears the pushed states, which are what the tick goes by.
 */
#include "ui/control/scroll_bar.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "ui/box/scrollable_box.h"
#include "ui/core/dpi_manager.h"
#include "ui/core/event_type.h"
#include "ui/core/test_seam.h"
#include "ui/core/timer_manager.h"
#include "ui/core/window.h"

namespace ui {
namespace {

// A dragged thumb therefore moves the content at most 20 times a second, however many mouse moves
// arrive.
constexpr uint32_t kRepeatMs = 50;
// Ticks of the repeat timer before a held button repeats: the first repeat
// comes on the sixth tick, about 300 ms after the press.
constexpr int32_t kRepeatDelayTicks = 5;

// Expects low <= high; otherwise the result is low.
int64_t Clamp64(int64_t value, int64_t low, int64_t high) {
  return std::max(low, std::min(value, high));
}

// Reads the leading number only: "12px" gives 12 and text without a number gives 0. Values beyond
// 32 bits stop at the limit, so "3000000000" gives 2147483647.
int32_t ParseInt(const std::wstring& value) {
  const long long parsed = std::wcstoll(value.c_str(), nullptr, 10);
  return static_cast<int32_t>(Clamp64(parsed, INT32_MIN, INT32_MAX));
}

// Scales `value` for DPI, negative values too.
int32_t ScaleSigned(int32_t value) {
  // ScaleInt is given only the magnitude and the sign is put back afterwards, so -10 scales to the
  // exact opposite of 10.
  if (value >= 0)
    return DpiManager::GetInstance()->ScaleInt(value);
  return -DpiManager::GetInstance()->ScaleInt(-value);
}

// The seam shows each bar's position and range.
[[maybe_unused]] const bool kSeamDescriberRegistered = [] {
  TestSeam::AddDescriber([](Control* control, SeamFields* fields) {
    // The describer can be handed other kinds of control; those get no fields.
    auto* bar = dynamic_cast<ScrollBar*>(control);
    if (bar == nullptr)
      return;
    fields->Add("scrollpos", static_cast<int>(bar->GetScrollPos()));
    fields->Add("scrollrange", static_cast<int>(bar->GetScrollRange()));
  });
  return true;
}();

}  // namespace

// Example: a vertical bar from 0 to 200, 16 thick, with both buttons, range 300 and position 150.
// The track has 200 - 32 = 168, the thumb is 200 * 168 / (200 + 300) = 67 long and starts at 101 *
// 150 / 300 + 16 = 66. At position 300 it starts at 117 and ends at 184, where the second button
// begins.
ScrollBarParts LayoutScrollBarParts(const Rect& rect,
                                    bool horizontal,
                                    int32_t thickness,
                                    bool show_button1,
                                    bool show_button2,
                                    int64_t range,
                                    int64_t position,
                                    int32_t thumb_min_length) {
  // Worked along the bar ("start".."end") and across it, then mapped to
  // the orientation.
  const int32_t start = horizontal ? rect.left : rect.top;
  const int32_t end = horizontal ? rect.right : rect.bottom;
  const int32_t across = horizontal ? rect.top : rect.left;
  auto make = [&](int32_t from, int32_t to) {
    return horizontal ? Rect(from, across, to, across + thickness)
                      : Rect(across, from, across + thickness, to);
  };
  // A hidden button gets a zero-length rectangle at its end of the bar, so the track below can run
  // from button edge to button edge without asking which buttons are shown.
  auto empty_at = [&](int32_t at) {
    return horizontal ? Rect(at, across, at, across) : Rect(across, at, across, at);
  };

  ScrollBarParts parts;
  const int32_t length = end - start;
  const int32_t avail = length - (show_button1 ? thickness : 0) - (show_button2 ? thickness : 0);
  // A thumb is laid out only when the track is longer than the bar is thick.
  if (avail > thickness) {
    parts.button1 = show_button1 ? make(start, start + thickness) : empty_at(start);
    parts.button2 = show_button2 ? make(end - thickness, end) : empty_at(end);
    const int32_t track_start = horizontal ? parts.button1.right : parts.button1.bottom;
    const int32_t track_end = horizontal ? parts.button2.left : parts.button2.top;
    // With nothing to scroll the thumb fills the track. Returning here also keeps a zero range out
    // of the division below.
    if (range <= 0) {
      parts.thumb = make(track_start, track_end);
      return parts;
    }
    // The product in 32 bits, the division in 64, as the thumb has always
    // been measured.
    const int32_t product =
        static_cast<int32_t>(static_cast<uint32_t>(length) * static_cast<uint32_t>(avail));
    // The thumb takes the share of the track that the bar's length has in length plus range, so a
    // longer range means a shorter thumb.
    int64_t thumb = static_cast<int64_t>(product) / (length + range);
    thumb = std::max<int64_t>(thumb, thumb_min_length);
    // 64 bits from here: a skin's huge minimum length must not overflow.
    int64_t thumb_start = (avail - thumb) * position / range + track_start;
    int64_t thumb_end = thumb_start + thumb;
    // Reached when the position lies past the range or the minimum length exceeds the track; the
    // thumb is moved back to end at the track's end.
    if (thumb_end > track_end) {
      thumb_start -= thumb_end - track_end;
      thumb_end = track_end;
    }
    parts.thumb = make(static_cast<int32_t>(Clamp64(thumb_start, INT32_MIN, INT32_MAX)),
                       static_cast<int32_t>(thumb_end));
    return parts;
  }
  // Too short for a thumb: the buttons take at most half the bar each. With a thickness of 16, a
  // length of 40 gives two buttons of 16 and a length of 20 gives two of 10.
  const int32_t button = std::min(length / 2, thickness);
  parts.button1 = show_button1 ? make(start, start + button) : empty_at(start);
  parts.button2 = show_button2 ? make(end - button, end) : empty_at(end);
  // The default rectangle means "no thumb"; Paint tests for it.
  parts.thumb = Rect();
  return parts;
}

// The distance the thumb can travel, not the length of the groove: 200 - 67 - 16 - 16 = 101 for a
// bar of 200 with a thumb of 67.
int32_t ScrollBarTrack(int32_t bar_length,
                       int32_t thumb_length,
                       int32_t thickness,
                       bool show_button1,
                       bool show_button2) {
  return bar_length - thumb_length - (show_button1 ? thickness : 0) -
         (show_button2 ? thickness : 0);
}

int32_t ScrollBarDragOffset(int32_t pointer_delta, int64_t range, int32_t track) {
  // A thumb without room to travel cannot be dragged, and the division below needs a non-zero
  // track.
  if (track == 0)
    return 0;
  // Pixels to scroll units: 10 pixels on a track of 101 with range 300 give 3000 / 101 = 29,
  // rounded toward zero. The product is taken in 64 bits so that a long range does not overflow
  // it.
  return static_cast<int32_t>(static_cast<int64_t>(pointer_delta) * range / track);
}

ScrollBar::ScrollBar() {
  // The owner places the bar; the layouts leave it alone.
  float_ = true;
  // The zero marks the direction that has no fixed size; SetHorizontal looks for it before it
  // swaps the two.
  fixed_width_ = 16;
  fixed_height_ = 0;
  // An interrupted drag (the window loses the focus) ends like a release.
  SetReleaseOnFocusLoss(true);
  for (StateImage* set :
       {&bk_images_, &button1_images_, &button2_images_, &thumb_images_, &rail_images_})
    set->SetOwner(this);
}

ScrollBar::~ScrollBar() {
  // The timer's callback uses this object, so no tick may come after it is gone.
  timer_flag_.Cancel();
}

// Geometry

void ScrollBar::SetPos(Rect rect) {
  Control::SetPos(rect);
  // The parts are measured from pos_, so the base class has to store the new rectangle first.
  const ScrollBarParts parts =
      LayoutScrollBarParts(pos_, horizontal_, Thickness(), show_button1_, show_button2_, range_,
                           position_, thumb_min_length_);
  // SetPos may run without moving any part; only a real change asks for a repaint.
  if (parts.button1 == button1_rect_ && parts.button2 == button2_rect_ &&
      parts.thumb == thumb_rect_) {
    return;
  }
  button1_rect_ = parts.button1;
  button2_rect_ = parts.button2;
  thumb_rect_ = parts.thumb;
  Invalidate();
}

Point ScrollBar::GetScrollOffset() const {
  // An owned bar answers with its owner's offset instead of its own.
  return owner_ != nullptr ? owner_->GetScrollOffset() : Control::GetScrollOffset();
}

void ScrollBar::SetVisible(bool visible) {
  if (visible == visible_)
    return;
  const bool was_visible = IsVisible();
  // Repaint where the bar was before it goes.
  if (was_visible && !visible)
    Invalidate();
  visible_ = visible;
  // The focus is dropped on showing as well as on hiding. A hidden bar must also leave the
  // window's focus slot, or it would remain the focus control while out of sight.
  focused_ = false;
  if (!visible && window_ != nullptr && window_->GetFocusControl() == this)
    window_->SetFocusControl(nullptr);
  // Floating: showing or hiding moves nothing else.
  if (IsVisible() != was_visible)
    RelayoutSelf();
}

void ScrollBar::SetEnabled(bool enabled) {
  if (enabled != enabled_) {
    enabled_ = enabled;
    if (enabled) {
      state_ = kControlStateNormal;
      hot_alpha_ = 0;
    } else {
      state_ = kControlStateDisabled;
    }
    Invalidate();
  }
  // Runs even when the enabled flag did not change, so any call clears a hot or pushed part.
  const ControlState parts = enabled ? kControlStateNormal : kControlStateDisabled;
  button1_state_ = parts;
  button2_state_ = parts;
  thumb_state_ = parts;
}

void ScrollBar::SetFocus() {
  // Focus asked of an owned bar goes to the box it scrolls.
  if (owner_ != nullptr)
    owner_->SetFocus();
  else
    Control::SetFocus();
}

void ScrollBar::SetScrollRange(int64_t range) {
  if (range == range_)
    return;
  // A negative range counts as 0, and the position follows a shrinking range: position 250 with a
  // new range of 100 becomes 100.
  range_ = std::max<int64_t>(range, 0);
  if (position_ > range_)
    position_ = range_;
  // An empty range hides the bar at once. A non-empty one brings it back with animation, except
  // under auto-hide, where a range change does not show it.
  if (range_ == 0)
    SetVisible(false);
  else if (!auto_hide_ && !IsVisible())
    SetVisibleAnimated(true);
  Relay();
}

void ScrollBar::SetScrollPos(int64_t position) {
  if (position == position_)
    return;
  // Positions outside the range stop at the nearer end; with a range of 0 the result is 0.
  position_ = Clamp64(position, 0, range_);
  Relay();
}

void ScrollBar::SetHorizontal(bool horizontal) {
  if (horizontal == horizontal_)
    return;
  horizontal_ = horizontal;
  // Swaps the default sizes only while the new cross direction is still unset: 16 by 0 becomes 0
  // by 16. A bar whose height was already given keeps both values.
  if (horizontal_ && fixed_height_ == 0) {
    fixed_width_ = 0;
    fixed_height_ = 16;
  } else if (!horizontal_ && fixed_width_ == 0) {
    fixed_width_ = 16;
    fixed_height_ = 0;
  }
  // The owner places the bar, so it has to lay out again after a turn; a bar on its own asks its
  // ancestor.
  if (owner_ != nullptr)
    owner_->Relayout();
  else
    RelayoutAncestor();
}

// Attributes and images

namespace {

void SetPartImage(StateImage& images, ControlState state, const std::wstring& descriptor) {
  images[state].SetDescriptor(descriptor);
}

// "button1hotimage" -> (part "button1", state hot); false for other names.
bool SplitPartImageName(const std::wstring& name, std::wstring* part, ControlState* state) {
  static const struct {
    const wchar_t* suffix;
    ControlState state;
  } kStates[] = {{L"normalimage", kControlStateNormal},
                 {L"hotimage", kControlStateHot},
                 {L"pushedimage", kControlStatePushed},
                 {L"disabledimage", kControlStateDisabled}};
  // No suffix is the ending of another, so the order of the table does not matter.
  for (const auto& entry : kStates) {
    const size_t suffix = std::wcslen(entry.suffix);
    // The name must be longer than the suffix: a bare "hotimage" names no part, and SetAttribute
    // passes it on to the base class.
    if (name.size() > suffix && name.compare(name.size() - suffix, suffix, entry.suffix) == 0) {
      *part = name.substr(0, name.size() - suffix);
      *state = entry.state;
      return true;
    }
  }
  return false;
}

}  // namespace

void ScrollBar::SetButton1StateImage(ControlState state, const std::wstring& descriptor) {
  SetPartImage(button1_images_, state, descriptor);
  Invalidate();
}

void ScrollBar::SetButton2StateImage(ControlState state, const std::wstring& descriptor) {
  SetPartImage(button2_images_, state, descriptor);
  Invalidate();
}

void ScrollBar::SetThumbStateImage(ControlState state, const std::wstring& descriptor) {
  SetPartImage(thumb_images_, state, descriptor);
  Invalidate();
}

void ScrollBar::SetRailStateImage(ControlState state, const std::wstring& descriptor) {
  SetPartImage(rail_images_, state, descriptor);
  Invalidate();
}

void ScrollBar::SetBkStateImage(ControlState state, const std::wstring& descriptor) {
  SetPartImage(bk_images_, state, descriptor);
  Invalidate();
}

void ScrollBar::SetAttribute(const std::wstring& name, const std::wstring& value) {
  std::wstring part;
  ControlState state = kControlStateNormal;
  // A part other than the five below falls through to the plain names and from there to Control.
  if (SplitPartImageName(name, &part, &state)) {
    if (part == L"button1")
      return SetButton1StateImage(state, value);
    if (part == L"button2")
      return SetButton2StateImage(state, value);
    if (part == L"thumb")
      return SetThumbStateImage(state, value);
    if (part == L"rail")
      return SetRailStateImage(state, value);
    if (part == L"bk")
      return SetBkStateImage(state, value);
  }
  if (name == L"hor") {
    SetHorizontal(value == L"true");
  } else if (name == L"linesize") {
    // LineBack and LineForward use this only when the bar has no owner.
    line_size_ = ScaleSigned(ParseInt(value));
  } else if (name == L"thumbminlength") {
    thumb_min_length_ = ScaleSigned(ParseInt(value));
  } else if (name == L"range") {
    SetScrollRange(ParseInt(value));
  } else if (name == L"value") {
    // Held to the range known at this moment, so "range" has to be set before "value": with a
    // range still at 0, a value of 50 ends up as 0.
    const int64_t position = ParseInt(value);
    if (position == position_)
      return;
    position_ = Clamp64(position, 0, range_);
    Relay();
  } else if (name == L"showbutton1") {
    show_button1_ = value == L"true";
    Relay();
  } else if (name == L"showbutton2") {
    show_button2_ = value == L"true";
    Relay();
  } else if (name == L"autohidescroll") {
    // Changes nothing on screen by itself; the flag is read at the next range change and when a
    // button is released.
    auto_hide_ = value == L"true";
  } else {
    Control::SetAttribute(name, value);
  }
}

void ScrollBar::ClearImageCache() {
  Control::ClearImageCache();
  for (StateImage* images :
       {&bk_images_, &button1_images_, &button2_images_, &thumb_images_, &rail_images_}) {
    images->ClearCache();
  }
}

// Painting

std::wstring ScrollBar::PartModifier(const Rect& part) const {
  // Large enough for any rectangle: 25 fixed characters, 3 commas and four numbers of up to 11
  // characters make 72, plus the terminating zero.
  wchar_t text[96];
  // The image's target is relative to the bar's own corner: a part at 66 in a bar whose top is 50
  // is written as 16.
  std::swprintf(text, sizeof(text) / sizeof(text[0]), L"destscale='false' dest='%d,%d,%d,%d'",
                part.left - pos_.left, part.top - pos_.top, part.right - pos_.left,
                part.bottom - pos_.top);
  return text;
}

bool ScrollBar::DrawPart(IRenderContext* context,
                         StateImage& images,
                         ControlState state,
                         const std::wstring& modifier) {
  // False both for a state without an image and for a failed draw, so callers can go on to the
  // next state's image.
  Image* image = images.Find(state);
  return image != nullptr && DrawImage(context, *image, modifier);
}

void ScrollBar::PaintButton(IRenderContext* context,
                            StateImage& images,
                            const Rect& part,
                            ControlState state) {
  const std::wstring modifier = PartModifier(part);
  // Each state falls back when its image does not draw: pushed to hot and then normal, hot and
  // disabled straight to normal. A skin can therefore supply the normal image alone.
  switch (state) {
    case kControlStateDisabled:
      if (DrawPart(context, images, kControlStateDisabled, modifier))
        return;
      break;
    case kControlStatePushed:
      if (DrawPart(context, images, kControlStatePushed, modifier) ||
          DrawPart(context, images, kControlStateHot, modifier)) {
        return;
      }
      break;
    case kControlStateHot:
      if (DrawPart(context, images, kControlStateHot, modifier))
        return;
      break;
    default:
      // A button looks hot while the thumb is dragged.
      if (thumb_state_ == kControlStatePushed &&
          DrawPart(context, images, kControlStateHot, modifier)) {
        return;
      }
      break;
  }
  DrawPart(context, images, kControlStateNormal, modifier);
}

void ScrollBar::PaintRail(IRenderContext* context) {
  // The rail is a square as long as the bar is thick, centred on the thumb: a thumb from 66 to 133
  // with thickness 16 puts it at 99 - 8 = 91 to 107.
  const int32_t thickness = Thickness();
  Rect rail = thumb_rect_;
  if (horizontal_) {
    rail.left = (thumb_rect_.left + thumb_rect_.right) / 2 - thickness / 2;
    rail.right = rail.left + thickness;
  } else {
    rail.top = (thumb_rect_.top + thumb_rect_.bottom) / 2 - thickness / 2;
    rail.bottom = rail.top + thickness;
  }
  const std::wstring modifier = PartModifier(rail);
  // The rail has no state of its own; it follows the thumb's, with the same fallbacks as the
  // buttons.
  switch (thumb_state_) {
    case kControlStateDisabled:
      if (DrawPart(context, rail_images_, kControlStateDisabled, modifier))
        return;
      break;
    case kControlStatePushed:
      if (DrawPart(context, rail_images_, kControlStatePushed, modifier) ||
          DrawPart(context, rail_images_, kControlStateHot, modifier)) {
        return;
      }
      break;
    case kControlStateHot:
      if (DrawPart(context, rail_images_, kControlStateHot, modifier))
        return;
      break;
    default:
      break;
  }
  DrawPart(context, rail_images_, kControlStateNormal, modifier);
}

void ScrollBar::Paint(IRenderContext* context, const Rect& rect) {
  paint_rect_ = rect.Intersect(pos_);
  if (paint_rect_.IsEmpty())
    return;
  // Later parts cover earlier ones: background, buttons, thumb, then the rail on top of the thumb.
  bk_images_.PaintStatusImage(context, state_, std::wstring());
  if (show_button1_)
    PaintButton(context, button1_images_, button1_rect_, button1_state_);
  if (show_button2_)
    PaintButton(context, button2_images_, button2_rect_, button2_state_);
  if (thumb_rect_ == Rect())
    return;
  thumb_images_.PaintStatusImage(context, thumb_state_, PartModifier(thumb_rect_));
  PaintRail(context);
}

// Input

void ScrollBar::StepOwnPosition(int64_t delta) {
  // At either end the target equals the current position, so a held button there causes no further
  // layout.
  const int64_t target = Clamp64(position_ + delta, 0, range_);
  if (target == position_)
    return;
  position_ = target;
  Relay();
}

void ScrollBar::LineBack() {
  // With an owner the step is the owner's to make and position_ is not touched here. Without one,
  // a line size of 0 turns line steps off.
  if (owner_ != nullptr) {
    if (horizontal_)
      owner_->LineLeft(-1, true);
    else
      owner_->LineUp(-1, true);
  } else if (line_size_ != 0) {
    StepOwnPosition(-line_size_);
  }
}

void ScrollBar::LineForward() {
  if (owner_ != nullptr) {
    if (horizontal_)
      owner_->LineRight(-1, true);
    else
      owner_->LineDown(-1, true);
  } else if (line_size_ != 0) {
    StepOwnPosition(line_size_);
  }
}

void ScrollBar::PageBack() {
  if (owner_ != nullptr) {
    if (horizontal_)
      owner_->PageLeft();
    else
      owner_->PageUp();
  } else {
    // Without an owner a page is the bar's full length, buttons included: a bar 200 long moves the
    // position by 200.
    StepOwnPosition(-(horizontal_ ? pos_.Width() : pos_.Height()));
  }
}

void ScrollBar::PageForward() {
  if (owner_ != nullptr) {
    if (horizontal_)
      owner_->PageRight();
    else
      owner_->PageDown();
  } else {
    StepOwnPosition(horizontal_ ? pos_.Width() : pos_.Height());
  }
}

void ScrollBar::OnPress(EventArgs* args) {
  if (!IsEnabled())
    return;
  // Left over from an earlier drag, this offset would make the first tick jump before the mouse
  // has moved.
  drag_offset_ = 0;
  repeat_count_ = 0;
  // One repeat at a time: a press that follows a press (a double click)
  // replaces the running timer.
  timer_flag_.Cancel();
  TimerManager& timers = timer_manager_ != nullptr ? *timer_manager_ : TimerManager::GetInstance();
  timers.AddTimer(timer_flag_.GetWeakFlag(), ToWeakCallback([this] { ScrollTimeHandle(); }),
                  kRepeatMs, -1);

  // The steps below run the owner's scrolling, which may end in this bar being destroyed. The flag
  // is taken beforehand so that the base class is called only on a living object.
  std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
  const Point& point = args->mouse_point;
  if (button1_rect_.Contains(point)) {
    // Set before the step, because the timer repeats whichever button is marked as pushed.
    button1_state_ = kControlStatePushed;
    LineBack();
  } else if (button2_rect_.Contains(point)) {
    button2_state_ = kControlStatePushed;
    LineForward();
  } else if (thumb_rect_.Contains(point)) {
    thumb_state_ = kControlStatePushed;
    // OnDrag ignores moves unless the bar is pressed. The point and position saved here stay fixed
    // for the whole drag, so each move is measured from the press and rounding does not add up.
    SetPressed(true);
    drag_point_ = point;
    drag_start_ = position_;
  } else if (horizontal_) {
    // A press beside the thumb pages once toward the pointer. No part is marked, and that is how
    // the tick knows to go on paging.
    if (point.x < thumb_rect_.left)
      PageBack();
    else if (point.x > thumb_rect_.right)
      PageForward();
  } else {
    if (point.y < thumb_rect_.top)
      PageBack();
    else if (point.y > thumb_rect_.bottom)
      PageForward();
  }
  if (!alive.expired())
    Control::OnButtonDown(args);
}

void ScrollBar::OnDrag(EventArgs* args) {
  if (!IsPressed())
    return;
  const int32_t thumb_length = horizontal_ ? thumb_rect_.Width() : thumb_rect_.Height();
  const int32_t bar_length = horizontal_ ? pos_.Width() : pos_.Height();
  const int32_t track =
      ScrollBarTrack(bar_length, thumb_length, Thickness(), show_button1_, show_button2_);
  const int32_t moved =
      horizontal_ ? args->mouse_point.x - drag_point_.x : args->mouse_point.y - drag_point_.y;
  // A thumb that fills its track has nowhere to go, so the offset stays as it was.
  if (track != 0)
    drag_offset_ = ScrollBarDragOffset(moved, range_, track);
}

void ScrollBar::OnRelease(EventArgs* args) {
  drag_offset_ = 0;
  repeat_count_ = 0;
  timer_flag_.Cancel();
  // Has to come before OnButtonUp, which clears the pressed flag tested here.
  if (IsPressed() && thumb_state_ != kControlStateDisabled)
    thumb_state_ = pos_.Contains(args->mouse_point) ? kControlStateHot : kControlStateNormal;
  // A released step button lets go at once, whatever the press flag says,
  // so a later press on the track never repeats its step.
  for (ControlState* button : {&button1_state_, &button2_state_}) {
    if (*button == kControlStatePushed) {
      *button = kControlStateNormal;
      Invalidate();
    }
  }
  OnButtonUp(args);
}

bool ScrollBar::OnButtonUp(EventArgs* args) {
  bool result = false;
  if (IsPressed()) {
    SetPressed(false);
    Invalidate();
    // Only a release over the bar activates it and returns true; a drag that ends elsewhere just
    // resets the look.
    if (GetPos(true).Contains(args->mouse_point)) {
      state_ = kControlStateHot;
      hot_alpha_ = 255;
      Activate();
      result = true;
    } else {
      state_ = kControlStateNormal;
      hot_alpha_ = 0;
    }
  }
  // A drag can end outside the box, and an auto-hiding bar is then hidden here.
  if (owner_ != nullptr && auto_hide_ && !owner_->GetPos(true).Contains(args->mouse_point))
    SetVisibleAnimated(false);
  return result;
}

bool ScrollBar::OnMouseEnter(EventArgs* args) {
  if (!Control::OnMouseEnter(args))
    return false;
  // The whole bar lights up together; the parts are not tracked one by one under the pointer. When
  // the base class turns the event down, they keep their states.
  button1_state_ = kControlStateHot;
  button2_state_ = kControlStateHot;
  thumb_state_ = kControlStateHot;
  return true;
}

bool ScrollBar::OnMouseLeave(EventArgs* args) {
  if (!Control::OnMouseLeave(args))
    return false;
  button1_state_ = kControlStateNormal;
  button2_state_ = kControlStateNormal;
  thumb_state_ = kControlStateNormal;
  return true;
}

void ScrollBar::HandleEvent(EventArgs* args) {
  const EventType type = args->type;
  // Without an owner an event passed on this way is simply dropped.
  auto to_owner = [this, args] {
    if (owner_ != nullptr)
      owner_->DispatchEvent(args);
  };
  if (!mouse_enabled_ && IsMouseEventType(type)) {
    to_owner();
    return;
  }
  switch (type) {
    // Menu and focus events end here and do not reach the owner.
    case kEvInnerMenu:
    case kEvInnerSetFocus:
    case kEvInnerKillFocus:
      return;
    case kEvButtonDown:
    case kEvInnerDoubleClick:
    case kEvPointerDown:
      OnPress(args);
      return;
    case kEvMouseMove:
    case kEvPointerMove:
      OnDrag(args);
      return;
    case kEvButtonUp:
    case kEvPointerUp:
      OnRelease(args);
      return;
    case kEvMouseEnter:
    case kEvMouseLeave: {
      // The handlers may lead to the bar's destruction, and to_owner reads owner_, so it runs only
      // if the bar is still alive.
      std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
      if (type == kEvMouseEnter)
        OnMouseEnter(args);
      else
        OnMouseLeave(args);
      if (!alive.expired())
        to_owner();
      return;
    }
    case kEvSetCursor:
      // Any cursor type other than hand or arrow leaves the choice to the owner.
      if (cursor_type_ == kCursorHand)
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
      else if (cursor_type_ == kCursorArrow)
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
      else
        to_owner();
      return;
    default:
      to_owner();
      return;
  }
}

void ScrollBar::ScrollTimeHandle() {
  ++repeat_count_;
  // A drag is applied on every tick, without the delay that holds back repeated steps.
  if (thumb_state_ == kControlStatePushed) {
    const int64_t target = drag_start_ + drag_offset_;
    if (owner_ != nullptr) {
      // Starts from the owner's current position so that the other axis keeps its value.
      Size pos = owner_->GetScrollPos();
      const int32_t coordinate = static_cast<int32_t>(Clamp64(target, INT32_MIN, INT32_MAX));
      if (horizontal_)
        pos.width = coordinate;
      else
        pos.height = coordinate;
      owner_->SetScrollPos(pos);
    } else if (target != position_) {
      // Without an owner the bar keeps the target within the range itself, since a drag can go
      // past either end.
      position_ = Clamp64(target, 0, range_);
      Relay();
    }
    return;
  }
  if (repeat_count_ <= kRepeatDelayTicks)
    return;
  if (button1_state_ == kControlStatePushed) {
    LineBack();
    return;
  }
  if (button2_state_ == kControlStatePushed) {
    LineForward();
    return;
  }
  // The track is held: page toward the cursor until the thumb is under it.
  if (window_ == nullptr)
    return;
  // A tick carries no mouse position, so the system is asked for it. It answers in screen
  // coordinates, which are turned into the window's before they are compared with the thumb.
  POINT cursor{};
  if (!::GetCursorPos(&cursor) || !::ScreenToClient(window_->GetHWND(), &cursor))
    return;
  // A cursor exactly on an edge counts as on the thumb, so paging stops there.
  if (horizontal_) {
    if (cursor.x < thumb_rect_.left)
      PageBack();
    else if (cursor.x > thumb_rect_.right)
      PageForward();
  } else {
    if (cursor.y < thumb_rect_.top)
      PageBack();
    else if (cursor.y > thumb_rect_.bottom)
      PageForward();
  }
}

}  // namespace ui
