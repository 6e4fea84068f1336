// A box whose content may be larger than the box: the layout arranges the
// children in content coordinates (as if the scroll position were 0) and the
// box shows the part at its scroll position, with an optional vertical and
// horizontal ScrollBar that it owns and places itself, outside its child
// list. Painting shifts the origin by the scroll position, hit tests add it
// to the point, invalidation subtracts it; floating children do not scroll.
// Lists and the rich edit derive from it.
//
//   scrollable_box.cc            bars, ranges following the content,
//                                arranging, painting, finding, attributes
//   scrollable_box_scrolling.cc  position, line/page/end steps, the scroll
//                                and render-offset animations, keys, wheel
//                                and touch drags
//
// Skin attributes: "vscrollbar", "vscrollbarstyle", "hscrollbar",
// "hscrollbarstyle", "scrollbarpadding", "vscrollunit", "hscrollunit"
// (DPI-scaled), "scrollbarfloat", "holdend"; the rest as Box. Raises
// "scrollchange" (50) on itself when its position changes, unless the
// notifications are muted.
//
// Ownership: the box owns both bars (deleted before Box's destructor runs)
// and its two animation players; their callbacks are bound to the box's weak
// flag. Thread 0 only.
#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

#include "ui/box/box.h"
#include "ui/core/animation_player.h"

namespace ui {

class ScrollBar;
class TimerManager;

// Scroll positions at which each child starts: 0, then the running sum of
// each child's length plus `child_margin`, for every child but the last.
// A list of one or no child is (0).
std::vector<int32_t> ComputeChildScrollOffsets(const std::vector<int32_t>& lengths,
                                               int32_t child_margin);

// Where an animated line step ends: `current` the position, `delta` the
// step (negative up or left), `playing`/`old_end` the running animation.
// Steps in the direction the animation already runs add to its end.
int32_t LineStepTarget(int32_t current, int32_t delta, bool playing, int32_t old_end);

class ScrollableBox : public Box {
 public:
  explicit ScrollableBox(Layout* layout = nullptr);
  ~ScrollableBox() override;

  // Control and Box overrides
  void SetWindowAndParent(Window* window, Box* parent, bool init) override;
  void SetPos(Rect rect) override;
  void SetMouseEnabled(bool enabled) override;
  Control* FindControl(const FindControlCallback& match,
                       void* data,
                       uint32_t flags,
                       Point offset = Point()) override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void PaintChildren(IRenderContext* context, const Rect& rect) override;
  void ClearImageCache() override;
  void HandleEvent(EventArgs* args) override;
  bool OnMouseEnter(EventArgs* args) override;
  bool OnMouseLeave(EventArgs* args) override;
  bool GetContentScroll(Point* offset, bool* vertical_range) const override;
  void FollowScaleChange(const ScaleChange& change) override;

  // The scrollable box's own virtual operations, in their fixed order
  // (horizontal, vertical) position; 0 for a direction whose bar is not
  // active (missing or of range 0).
  virtual Size GetScrollPos() const;
  virtual Size GetScrollRange() const;
  // Clamps y to 0..range (stopping a running scroll animation at an end),
  // moves the bars, repaints and raises "scrollchange" on a real change.
  virtual void SetScrollPos(Size pos);
  virtual void SetScrollPosY(int32_t y);
  // Clears the muted flag: the completion of every line animation,
  // vertical or horizontal.
  virtual void ResumeScrollNotify();
  virtual void SetScrollPosX(int32_t x);
  // One line; `delta` -1 is the scroll unit.
  virtual void LineUp(int32_t delta = -1, bool animated = true);
  virtual void LineDown(int32_t delta = -1, bool animated = true);
  virtual void LineLeft(int32_t delta = -1, bool animated = true);
  virtual void LineRight(int32_t delta = -1, bool animated = true);
  virtual void PageUp();
  virtual void PageDown();
  virtual void ScrollToTop();
  // `arrange` lays the box out first so the range is current; `animated`
  // jumps and lets the content slide into place.
  virtual void ScrollToBottom(bool arrange = true, bool animated = false);
  virtual void PageLeft();
  virtual void PageRight();
  virtual void ScrollToLeft();
  virtual void ScrollToRight();
  virtual void ScrollUpBy(int32_t delta);
  virtual void ScrollDownBy(int32_t delta);
  virtual void EnableScrollBar(bool vertical, bool horizontal);
  virtual ScrollBar* GetVerticalScrollBar() const { return vertical_bar_.get(); }
  virtual ScrollBar* GetHorizontalScrollBar() const { return horizontal_bar_.get(); }
  virtual void UpdateVerticalScrollBar(Rect rect, int32_t required_height);
  virtual void UpdateHorizontalScrollBar(Rect rect, int32_t required_width);
  virtual void SetReservedScrollFlag(bool value) { reserved_flag_ = value; }
  virtual void SetMouseWheelEnabled(bool enabled) { mouse_wheel_enabled_ = enabled; }
  // Arranges the children in `rect`; the room they need.
  virtual Size ArrangeContent(Rect rect);

  // Plain operations
  // Slides the content from a vertical render offset `offset` back to 0.
  void PlayRenderOffsetYAnimation(int32_t offset);
  const std::vector<int32_t>& GetChildScrollOffsets() const { return child_scroll_offsets_; }
  bool IsMouseWheelEnabled() const { return mouse_wheel_enabled_; }
  bool IsHoldEnd() const { return hold_end_; }
  bool IsScrollBarFloat() const { return scroll_bar_float_; }
  Rect GetScrollBarPadding() const { return scroll_bar_padding_; }
  int32_t GetVerticalScrollUnit() const { return vertical_unit_; }
  int32_t GetHorizontalScrollUnit() const { return horizontal_unit_; }
  AnimationPlayer& scroll_animation() { return scroll_animation_; }
  AnimationPlayer& render_offset_animation() { return render_offset_animation_; }
  // The timer manager of the animations and the bars' repeat (tests drive
  // their own); the process's instance by default.
  void SetTimerManager(TimerManager* manager);

  // While set, position changes raise no "scrollchange". A form sets it
  // before an animated step; the next completed line animation clears it.
  bool scroll_notify_muted = false;

  // The first scrollable box painted in the process runs the image pass;
  // tests re-arm it.
  static void ResetFirstPaintPassForTesting();

 protected:
  // SetPos without the hold-end check: position, arrange, bars.
  void PositionInternally(Rect rect);
  // Loads the background images of children near the visible band and
  // releases those of far ones; `forward` walks the list in order.
  void RunImageVisibilityPass(bool forward);
  bool IsVerticalActive() const;
  bool IsHorizontalActive() const;

 private:
  // Makes one bar for this box.
  std::unique_ptr<ScrollBar> MakeBar(bool horizontal);
  // Common part of the four animated line steps.
  void PlayLineStep(int32_t from, int32_t delta, bool vertical);
  // Common part of the two bars' updates: shows, resizes or hides `bar` for
  // content `overflow` pixels longer than the room (negative: shorter), the
  // bar placed at `bar_rect` while active, and lays the box out again when
  // the scrolling changed.
  void SettleScrollBar(ScrollBar* bar, int64_t overflow, const Rect& bar_rect);

  std::unique_ptr<ScrollBar> vertical_bar_;
  std::unique_ptr<ScrollBar> horizontal_bar_;
  int32_t vertical_unit_ = 30;
  int32_t horizontal_unit_ = 30;
  bool bar_update_in_progress_ = false;
  bool hold_end_ = false;
  bool scroll_bar_float_ = true;
  Rect scroll_bar_padding_;
  Point last_touch_point_{-1, -1};
  AnimationPlayer scroll_animation_;
  AnimationPlayer render_offset_animation_;
  bool reserved_flag_ = false;
  bool mouse_wheel_enabled_ = true;
  std::vector<int32_t> child_scroll_offsets_;
  TimerManager* timer_manager_ = nullptr;
};

// A scrollable box stacking its children top to bottom ("VScrollableBox")
// or left to right ("HScrollableBox").
class VScrollableBox : public ScrollableBox {
 public:
  VScrollableBox();
};

class HScrollableBox : public ScrollableBox {
 public:
  HScrollableBox();
};

}  // namespace ui
