/*
 * Builds animation players on demand and turns their running values into setter calls on the
 * owning control. The fade switches create and configure a player through one shared replace step,
 * which leaves a finished player in the map but does not start it. Showing and hiding walk a fixed
 * list of kinds and play whichever exist, while the mouse calls touch only the hot player, which
 * that list omits. Start and end values are fixed when a switch is turned on, so the attributes
 * that affect the measured size should come first.
 */
#include "ui/control/control_animator.h"

#include "ui/control/control.h"
#include "ui/core/animation_player.h"

namespace ui {
namespace {

// The order in which appear and disappear play the players.
constexpr AnimationType kShowOrder[] = {
    kAnimationAlpha,
    kAnimationWidth,
    kAnimationHeight,
    kAnimationInoutXFromLeft,
    kAnimationInoutXFromRight,
    kAnimationInoutYFromTop,
    kAnimationInoutYFromBottom,
};

// The size the growing and sliding players start from.
Size MeasureForAnimation(Control* control) {
  // The huge bounds stand for unlimited space, so the result reflects what the control wants
  // rather than what its parent offers.
  return control->MeasureSize(Size{999999, 999999});
}

}  // namespace

ControlAnimator::ControlAnimator(Control* owner) : owner_(owner) {}

// Defined here because the header only forward-declares AnimationPlayer, and deleting the players
// through unique_ptr needs the complete type.
ControlAnimator::~ControlAnimator() = default;

AnimationPlayer* ControlAnimator::GetPlayer(AnimationType type) const {
  auto found = players_.find(type);
  return found != players_.end() ? found->second.get() : nullptr;
}

// Erasing first means that switching on again discards the old player with its progress and
// callbacks. The timer manager is handed over at creation, so a later SetTimerManager does not
// reach players that already exist.
AnimationPlayer* ControlAnimator::Replace(AnimationType type, bool on) {
  players_.erase(type);
  if (!on)
    return nullptr;
  auto player = std::make_unique<AnimationPlayer>();
  player->SetTimerManager(timer_manager_);
  AnimationPlayer* raw = player.get();
  players_[type] = std::move(player);
  return raw;
}

void ControlAnimator::SetFadeHot(bool on) {
  AnimationPlayer* player = Replace(kAnimationHot, on);
  if (player == nullptr)
    return;
  player->SetStartValue(0);
  player->SetEndValue(255);
  player->SetSpeedUpRatio(0.3);
  player->SetSpeedDownRatio(0.7);
  player->SetTotalMillSeconds(250);
  player->SetCallback(
      owner_->ToWeakCallback([owner = owner_](int value) { owner->SetHotAlpha(value); }));
}

void ControlAnimator::SetFadeAlpha(bool on) {
  AnimationPlayer* player = Replace(kAnimationAlpha, on);
  if (player == nullptr) {
    // Without a player nothing would raise the alpha again, so a control left at 0 by switching on
    // has to be made opaque here.
    owner_->SetAlpha(255);
    return;
  }
  player->SetStartValue(0);
  player->SetEndValue(255);
  player->SetSpeedUpRatio(0.3);
  player->SetSpeedDownRatio(0.7);
  player->SetTotalMillSeconds(250);
  player->SetCallback(
      owner_->ToWeakCallback([owner = owner_](int value) { owner->SetAlpha(value); }));
  owner_->SetAlpha(0);
}

void ControlAnimator::SetFadeWidth(bool on) {
  AnimationPlayer* player = Replace(kAnimationWidth, on);
  if (player == nullptr)
    return;
  player->SetStartValue(0);
  // Measured once, now; the end width does not follow later changes of the content.
  player->SetEndValue(MeasureForAnimation(owner_).width);
  player->SetSpeedUpRatio(0.3);
  player->SetSpeedDownRatio(0.7);
  player->SetAccelerationFactor(0.00084);
  player->SetCallback(owner_->ToWeakCallback(
      [owner = owner_](int value) { owner->SetFixedWidth(value, true, false); }));
}

void ControlAnimator::SetFadeHeight(bool on) {
  AnimationPlayer* player = Replace(kAnimationHeight, on);
  if (player == nullptr)
    return;
  player->SetStartValue(0);
  player->SetEndValue(MeasureForAnimation(owner_).height);
  player->SetSpeedUpRatio(0.3);
  player->SetSpeedDownRatio(0.7);
  player->SetAccelerationFactor(0.00084);
  player->SetCallback(
      owner_->ToWeakCallback([owner = owner_](int value) { owner->SetFixedHeight(value, false); }));
}

void ControlAnimator::SetFadeInOutX(bool on, bool from_right) {
  AnimationPlayer* player =
      Replace(from_right ? kAnimationInoutXFromRight : kAnimationInoutXFromLeft, on);
  if (player == nullptr)
    return;
  int width = MeasureForAnimation(owner_).width;
  // A slide needs a distance, so a control that measures to nothing, or to a negative size,
  // travels 100.
  if (width <= 0)
    width = 100;
  // The offset always ends at 0, the laid-out place. A width of 80 runs from -80 to 0 with
  // from_right, and from 80 to 0 without.
  player->SetStartValue(from_right ? -width : width);
  player->SetEndValue(0);
  player->SetSpeedUpRatio(0.3);
  player->SetSpeedDownRatio(0.7);
  player->SetAccelerationFactor(0.006);
  player->SetCallback(
      owner_->ToWeakCallback([owner = owner_](int value) { owner->SetRenderOffsetX(value); }));
}

void ControlAnimator::SetFadeInOutY(bool on, bool from_bottom) {
  AnimationPlayer* player =
      Replace(from_bottom ? kAnimationInoutYFromBottom : kAnimationInoutYFromTop, on);
  if (player == nullptr)
    return;
  int height = MeasureForAnimation(owner_).height;
  if (height <= 0)
    height = 100;
  player->SetStartValue(from_bottom ? -height : height);
  player->SetEndValue(0);
  player->SetSpeedUpRatio(0.3);
  player->SetSpeedDownRatio(0.7);
  player->SetAccelerationFactor(0.006);
  player->SetCallback(
      owner_->ToWeakCallback([owner = owner_](int value) { owner->SetRenderOffsetY(value); }));
}

void ControlAnimator::Appear() {
  owner_->SetVisible(true);
  for (AnimationType type : kShowOrder) {
    if (AnimationPlayer* player = GetPlayer(type)) {
      // Drops the hide callback an earlier Disappear may have left; otherwise the control would be
      // hidden on finishing its appearance.
      player->SetCompleteCallback(nullptr);
      player->Continue();
    }
  }
}

// Hiding is left to the completion callback so that the backward play stays visible. A control
// with only a hot fade counts as having no players and is hidden at once.
void ControlAnimator::Disappear() {
  bool any = false;
  auto hide = owner_->ToWeakCallback([owner = owner_] { owner->SetVisible(false); });
  for (AnimationType type : kShowOrder) {
    if (AnimationPlayer* player = GetPlayer(type)) {
      any = true;
      player->SetCompleteCallback(hide);
      player->Reverse();
    }
  }
  if (!any)
    owner_->SetVisible(false);
}

void ControlAnimator::MouseEnter() {
  if (AnimationPlayer* player = GetPlayer(kAnimationHot))
    player->Continue();
}

void ControlAnimator::MouseLeave() {
  if (AnimationPlayer* player = GetPlayer(kAnimationHot))
    player->Reverse();
}

// Stops the hot fade where it is, leaving the hot alpha at its last value.
void ControlAnimator::MouseUp() {
  if (AnimationPlayer* player = GetPlayer(kAnimationHot))
    player->CancelTimer();
}

}  // namespace ui
