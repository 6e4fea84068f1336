// A control's animation players by kind: fade of the whole control, fade of
// its hot appearance, growing width or height, and slides in from a side.
// The fade attributes switch them on and off; the mouse plays the hot fade;
// SetVisibleAnimated plays the others forward (appear) or backward
// (disappear, hiding the control when they arrive).
//
// Owned by its control (a member); owns its players. Every value and
// completion callback is bound to the control's weak flag. Thread 0 only.
#pragma once

#include <stdint.h>

#include <map>
#include <memory>

namespace ui {

class AnimationPlayer;
class Control;
class TimerManager;

enum AnimationType : int32_t {
  kAnimationNone = 0,
  kAnimationAlpha = 1,
  kAnimationHeight = 2,
  kAnimationWidth = 3,
  kAnimationHot = 4,
  kAnimationInoutXFromLeft = 5,
  kAnimationInoutXFromRight = 6,
  kAnimationInoutYFromTop = 7,
  kAnimationInoutYFromBottom = 8,
};

class ControlAnimator {
 public:
  explicit ControlAnimator(Control* owner);
  ~ControlAnimator();
  ControlAnimator(const ControlAnimator&) = delete;
  ControlAnimator& operator=(const ControlAnimator&) = delete;

  // Switching on replaces a player of the same kind by a fresh one;
  // switching off deletes it.
  void SetFadeHot(bool on);
  // On also makes the control transparent (alpha 0) until it appears; off
  // makes it opaque.
  void SetFadeAlpha(bool on);
  void SetFadeWidth(bool on);
  void SetFadeHeight(bool on);
  void SetFadeInOutX(bool on, bool from_right);
  void SetFadeInOutY(bool on, bool from_bottom);

  // Shows the owner and plays its players (not the hot one) forward.
  void Appear();
  // Plays them backward and hides the owner when they arrive; at once
  // without players.
  void Disappear();

  AnimationPlayer* GetPlayer(AnimationType type) const;
  // A hot-fade player exists (painting then blends by the hot alpha).
  bool HasHotFade() const { return GetPlayer(kAnimationHot) != nullptr; }
  // Plays of the hot fade, driven by the mouse.
  void MouseEnter();
  void MouseLeave();
  void MouseUp();

  // Ticks new players through `manager` (tests); the process's by default.
  void SetTimerManager(TimerManager* manager) { timer_manager_ = manager; }

 private:
  AnimationPlayer* Replace(AnimationType type, bool on);

  Control* owner_;
  TimerManager* timer_manager_ = nullptr;
  std::map<AnimationType, std::unique_ptr<AnimationPlayer>> players_;
};

}  // namespace ui
