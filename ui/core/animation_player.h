// A tween of one int value from a start to an end value over time, reported
// through a callback: fades (alpha 0 to 255), slides, growing sizes and smooth
// scrolling. The value follows three phases, each a fraction of the total
// time: uniform acceleration from rest, constant speed, uniform deceleration.
// A player can be continued, reversed mid-way (it turns round from where it
// is) and restarted.
//
// AnimationPlayerBase holds the range, the timing and the callbacks and is
// ticked by the timer manager; AnimationPlayer adds the curve
// (ComputeAnimationCurve, plain arithmetic). Ticks are bound to the player's
// timer flag and its own weak flag, so destroying, resetting or cancelling a
// player drops every pending tick, and no callback of a destroyed player
// runs. Thread 0 only.
#pragma once

#include <stdint.h>

#include <functional>

#include "base/weak_callback.h"

namespace ui {

class TimerManager;

// The curve of one play, in milliseconds and value units per millisecond.
struct AnimationCurve {
  double total_ms = 0;
  double accel_time = 0;
  double linear_time = 0;
  double decel_time = 0;
  double accel_factor = 0;  // distance = accel_factor * t^2 while accelerating
  double decel_factor = 0;  // negative
  double linear_speed = 0;
  double decel_start_speed = 0;
  // False when the inputs give no usable duration (zero, negative, NaN or
  // infinite): the play then completes at once.
  bool valid = false;
};

// The curve for `distance` with ratios `accel_ratio` and `decel_ratio` of the
// duration: `total_ms` >= 0 fixes the duration; -1 derives it from the
// factors (or from `linear_speed` when both ratios are 0), capped at
// `max_total_ms`.
AnimationCurve ComputeAnimationCurve(double distance,
                                     int total_ms,
                                     double accel_ratio,
                                     double decel_ratio,
                                     double accel_factor,
                                     double decel_factor,
                                     double linear_speed,
                                     int max_total_ms);

// Distance covered after `elapsed_ms` along `curve` (truncated to an int by
// the caller).
double AnimationDistanceAt(const AnimationCurve& curve, double elapsed_ms);

class AnimationPlayerBase : public virtual pbase::SupportWeakCallback {
 public:
  AnimationPlayerBase();
  ~AnimationPlayerBase() override;

  virtual void Init();
  // Plays from the start value.
  virtual void Start();
  // Stops where it is; the value stays.
  virtual void CancelTimer();
  // Plays toward the end value; a player running backward turns round.
  virtual void Continue();
  // Plays toward the start value, turning round the same way.
  virtual void Reverse();
  virtual void Play();
  virtual int GetCurrentValue() = 0;

  void SetStartValue(int value) { start_value_ = value; }
  void SetEndValue(int value) { end_value_ = value; }
  int GetStartValue() const { return start_value_; }
  int GetEndValue() const { return end_value_; }
  int GetCurrentValueSeen() const { return current_value_; }
  void SetTotalMillSeconds(int ms) { total_ms_ = ms; }
  int GetTotalMillSeconds() const { return total_ms_; }
  void SetCallback(std::function<void(int)> callback) { value_callback_ = std::move(callback); }
  void SetCompleteCallback(std::function<void()> callback) {
    complete_callback_ = std::move(callback);
  }
  bool IsPlaying() const { return playing_; }
  bool IsReversed() const { return reversed_; }

  // The timer manager that ticks this player (tests use their own); the
  // process's instance by default.
  void SetTimerManager(TimerManager* manager) { timer_manager_ = manager; }

 protected:
  void Tick();
  void Complete();
  TimerManager& timer_manager();

  int start_value_ = 0;
  int end_value_ = 0;
  int current_value_ = 0;
  int total_ms_ = -1;
  double elapsed_ms_ = 0;
  int tick_interval_ = 0;
  bool first_run_ = true;
  bool playing_ = false;
  bool reversed_ = false;
  std::function<void(int)> value_callback_;
  std::function<void()> complete_callback_;
  int64_t last_counter_ = 0;
  int64_t frequency_ = 1;
  pbase::WeakCallbackFlag timer_flag_;
  TimerManager* timer_manager_ = nullptr;
};

class AnimationPlayer : public AnimationPlayerBase {
 public:
  AnimationPlayer();

  void Init() override;
  void Play() override;
  int GetCurrentValue() override;
  virtual void SetAccelerationFactor(double factor) { accel_factor_ = factor; }
  virtual void SetDecelerationFactor(double factor) { decel_factor_ = factor; }

  // Cancels the pending tick and returns to the initial state without the
  // completion callback.
  void Reset();

  void SetSpeedUpRatio(double ratio) { accel_ratio_ = ratio; }
  void SetSpeedDownRatio(double ratio) { decel_ratio_ = ratio; }
  void SetLinearSpeed(double speed) { linear_speed_ = speed; }
  void SetMaxTotalMillSeconds(int ms) { max_total_ms_ = ms; }
  const AnimationCurve& curve() const { return curve_; }

 private:
  void InitFactor();

  double accel_ratio_ = 0;
  double decel_ratio_ = 0;
  double accel_factor_ = 0;
  double decel_factor_ = 0;
  double linear_speed_ = 0;
  int max_total_ms_ = 1000000;
  AnimationCurve curve_;
};

}  // namespace ui
