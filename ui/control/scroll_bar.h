// A scroll bar drawn and driven by itself: a first (up or left) and a second
// (down or right) step button, a track, a thumb whose length shows the
// visible share of the content and whose place shows the position, a grip
// ("rail") centred on the thumb, and a background. Presses step by a line,
// page over the track or drag the thumb; a held press repeats every 50 ms
// from the sixth tick on (about 300 ms), through the timer manager.
//
// Owner: a ScrollableBox makes one bar per direction, places it and keeps
// its range; every step then goes to the box's scrolling operations. A bar
// made by the skin tag "ScrollBar" has no owner and moves its own position.
// The bar never owns its owner; the box owns and deletes the bar.
//
// Skin attributes: "button1normalimage" .. "button1disabledimage",
// "button2...", "thumb...", "rail...", "bk..." (normal, hot, pushed,
// disabled), "hor", "linesize", "thumbminlength" (both DPI-scaled), "range",
// "value", "showbutton1", "showbutton2", "autohidescroll"; the rest as
// Control. Raises no event of its own; unhandled input goes to the owner.
//
// Thread 0 only. The repeat timer is bound to the bar's timer flag and its
// weak flag: a release, focus loss of the window or the bar's end stops it.
#pragma once

#include <stdint.h>

#include <string>

#include "base/weak_callback.h"
#include "ui/control/control.h"

namespace ui {

class ScrollableBox;
class TimerManager;

// Where the parts of a bar lie, in the bar's own (window) coordinates.
struct ScrollBarParts {
  Rect button1;
  Rect button2;
  // (0,0,0,0) when the bar is too short for a thumb.
  Rect thumb;
};

// The parts of a bar at `rect`. `thickness` is the length of a step button
// along the bar and the thumb's width across it. A bar no longer than its
// shown buttons plus one thickness has no thumb, and its buttons share the
// length (each at most the thickness).
ScrollBarParts LayoutScrollBarParts(const Rect& rect,
                                    bool horizontal,
                                    int32_t thickness,
                                    bool show_button1,
                                    bool show_button2,
                                    int64_t range,
                                    int64_t position,
                                    int32_t thumb_min_length);

// The length the thumb can travel: the bar's length less the thumb and the
// shown buttons.
int32_t ScrollBarTrack(int32_t bar_length,
                       int32_t thumb_length,
                       int32_t thickness,
                       bool show_button1,
                       bool show_button2);

// The position change a thumb drag of `pointer_delta` pixels asks for on a
// track of `track` pixels (0 when the track is 0).
int32_t ScrollBarDragOffset(int32_t pointer_delta, int64_t range, int32_t track);

class ScrollBar : public Control {
 public:
  ScrollBar();
  ~ScrollBar() override;

  // Control overrides
  void SetPos(Rect rect) override;
  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override;
  void SetFocus() override;
  bool HasHotAppearance() override { return true; }
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void Paint(IRenderContext* context, const Rect& rect) override;
  void ClearImageCache() override;
  void FollowScaleChange(const ScaleChange& change) override;
  void HandleEvent(EventArgs* args) override;
  bool OnMouseEnter(EventArgs* args) override;
  bool OnMouseLeave(EventArgs* args) override;
  bool OnButtonUp(EventArgs* args) override;

  // A negative range is 0; a range of 0 hides the bar; a position past the
  // range drops to it.
  void SetScrollRange(int64_t range);
  int64_t GetScrollRange() const { return range_; }
  // Clamped to 0..range; moves the thumb.
  void SetScrollPos(int64_t position);
  int64_t GetScrollPos() const { return position_; }
  void SetHorizontal(bool horizontal);
  bool IsHorizontal() const { return horizontal_; }
  void SetOwner(ScrollableBox* owner) { owner_ = owner; }
  ScrollableBox* GetOwner() const { return owner_; }

  // The owner's offset: a box draws its bars where they lie, unmoved by its
  // own scroll position, so they invalidate where the owner is drawn.
  Point GetScrollOffset() const override;
  int32_t GetLineSize() const { return line_size_; }
  bool IsAutoHide() const { return auto_hide_; }
  ControlState GetThumbState() const { return thumb_state_; }
  const Rect& GetButton1Rect() const { return button1_rect_; }
  const Rect& GetButton2Rect() const { return button2_rect_; }
  const Rect& GetThumbRect() const { return thumb_rect_; }

  void SetButton1StateImage(ControlState state, const std::wstring& descriptor);
  void SetButton2StateImage(ControlState state, const std::wstring& descriptor);
  void SetThumbStateImage(ControlState state, const std::wstring& descriptor);
  void SetRailStateImage(ControlState state, const std::wstring& descriptor);
  void SetBkStateImage(ControlState state, const std::wstring& descriptor);

  // The timer manager of the repeat (tests drive their own); the process's
  // instance by default.
  void SetTimerManager(TimerManager* manager) { timer_manager_ = manager; }

 private:
  // Thickness of the buttons and the thumb: the fixed width of a vertical
  // bar, the fixed height of a horizontal one.
  int32_t Thickness() const { return horizontal_ ? fixed_height_ : fixed_width_; }
  void Relay() { SetPos(pos_); }
  // Moves the own position by `delta` (a bar without owner).
  void StepOwnPosition(int64_t delta);
  void LineBack();
  void LineForward();
  void PageBack();
  void PageForward();
  void OnPress(EventArgs* args);
  void OnDrag(EventArgs* args);
  void OnRelease(EventArgs* args);
  // One tick of the repeat timer.
  void ScrollTimeHandle();

  void PaintButton(IRenderContext* context,
                   StateImage& images,
                   const Rect& part,
                   ControlState state);
  void PaintRail(IRenderContext* context);
  bool DrawPart(IRenderContext* context,
                StateImage& images,
                ControlState state,
                const std::wstring& modifier);
  std::wstring PartModifier(const Rect& part) const;

  bool horizontal_ = false;
  bool show_button1_ = true;
  bool show_button2_ = true;
  bool auto_hide_ = true;
  int64_t range_ = 100;
  int64_t position_ = 0;
  int32_t line_size_ = 8;
  int32_t thumb_min_length_ = 30;
  int64_t drag_start_ = 0;
  int32_t drag_offset_ = 0;
  int32_t repeat_count_ = 0;
  ScrollableBox* owner_ = nullptr;
  Point drag_point_;
  Rect button1_rect_;
  Rect button2_rect_;
  Rect thumb_rect_;
  ControlState button1_state_ = kControlStateNormal;
  ControlState button2_state_ = kControlStateNormal;
  ControlState thumb_state_ = kControlStateNormal;
  StateImage bk_images_;
  StateImage button1_images_;
  StateImage button2_images_;
  StateImage thumb_images_;
  StateImage rail_images_;
  pbase::WeakCallbackFlag timer_flag_;
  TimerManager* timer_manager_ = nullptr;
};

}  // namespace ui
