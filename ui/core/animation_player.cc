/*
 * Computes the speed curve of an int tween and runs it on timer ticks. Start, Continue and Reverse
 * cancel the pending timer and settle range and elapsed time, then enter the virtual Play, which
 * rebuilds the curve, ticks once directly and registers the timer for later ticks. A tick adds the
 * counter time passed, gets the value from GetCurrentValue and reports it; reaching the end value
 * leads to Complete. A callback may delete the player, so code that touches members after one
 * checks a weak flag first.
 */
#include "ui/core/animation_player.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "ui/core/timer_manager.h"

namespace ui {
namespace {

bool IsUsableDuration(double ms) {
  return std::isfinite(ms) && ms > 0;
}

}  // namespace

AnimationCurve ComputeAnimationCurve(double distance,
                                     int total_ms,
                                     double accel_ratio,
                                     double decel_ratio,
                                     double accel_factor,
                                     double decel_factor,
                                     double linear_speed,
                                     int max_total_ms) {
  AnimationCurve curve;
  const double ra = accel_ratio;
  const double rd = decel_ratio;
  double total = total_ms;
  double a1 = accel_factor;
  double a2 = decel_factor;
  if (!std::isfinite(distance) || distance <= 0)
    return curve;
  // At most two rounds: the second one only with the duration capped.
  for (int round = 0; round < 2; ++round) {
    // No ramps: 100 units at 0.3 per ms take 333 ms after truncation. The last fraction of a unit
    // is made up by GetCurrentValue, which returns the end value once the time is over.
    if (ra == 0 && rd == 0) {
      if (total == -1) {
        if (!(linear_speed > 0))
          return curve;
        total = std::trunc(distance / linear_speed);
      } else {
        linear_speed = distance / total;
      }
      curve.total_ms = total;
      curve.linear_time = total;
      curve.linear_speed = linear_speed;
      curve.valid = IsUsableDuration(total) && std::isfinite(linear_speed);
      return curve;
    }
    // Fixed duration: the three phases must add up to the distance, which gives the factor.
    // Distance 100 in 200 ms with both ratios 0.5 gives a1 = 100 / (0.5 * 40000) = 0.005: 50 units
    // speeding up, 50 slowing down.
    if (total != -1) {
      const double middle = 1 - ra - rd;
      if (ra != 0)
        a1 = distance / ((ra * ra + 2 * middle * ra + rd * ra) * total * total);
      else
        a2 = -distance / ((rd * rd + 2 * middle * rd + ra * rd) * total * total);
    }
    // The peak speed is 2 * k * total. Both ramps must share it for the speed to be continuous and
    // end at zero, so one factor fixes the other; with both ratios set, a nonzero a1 overrides a
    // given a2.
    double k = 0;
    if (a1 != 0 && ra != 0) {
      k = a1 * ra;
      if (rd != 0)
        a2 = -a1 * ra / rd;
    } else if (a2 != 0 && rd != 0) {
      k = -a2 * rd;
      if (ra != 0)
        a1 = k / ra;
    }
    if (total == -1) {
      const double denominator = a1 * ra * ra + 2 * (1 - ra - rd) * k - a2 * rd * rd;
      // With both factors 0 the denominator is 0 and the quotient infinite, so the curve stays
      // invalid.
      const double square = distance / denominator;
      if (!std::isfinite(square) || square < 0)
        return curve;
      total = std::trunc(std::sqrt(square));
      if (total > max_total_ms) {
        total = max_total_ms;
        // The second round sees a fixed duration and recalculates the factors, so the distance is
        // still covered within the cap.
        continue;
      }
    }
    curve.total_ms = total;
    curve.accel_factor = a1;
    curve.decel_factor = a2;
    curve.linear_speed = 2 * k * total;
    curve.decel_start_speed = curve.linear_speed;
    curve.accel_time = total * ra;
    curve.decel_time = total * rd;
    curve.linear_time = total - curve.accel_time - curve.decel_time;
    curve.valid = IsUsableDuration(total) && std::isfinite(a1) && std::isfinite(a2) &&
                  std::isfinite(curve.linear_speed);
    return curve;
  }
  return curve;
}

double AnimationDistanceAt(const AnimationCurve& curve, double t) {
  const double ta = curve.accel_time;
  const double tl = curve.linear_time;
  if (t <= ta)
    return curve.accel_factor * t * t;
  if (t <= ta + tl)
    return (t - ta) * curve.linear_speed + curve.accel_factor * ta * ta;
  const double u = t - ta - tl;
  return curve.accel_factor * ta * ta + tl * curve.linear_speed + curve.decel_factor * u * u +
         curve.decel_start_speed * u;
}

// AnimationPlayerBase

AnimationPlayerBase::AnimationPlayerBase() = default;

AnimationPlayerBase::~AnimationPlayerBase() {
  timer_flag_.Cancel();
}

void AnimationPlayerBase::Init() {
  total_ms_ = -1;
  start_value_ = 0;
  end_value_ = 0;
  current_value_ = 0;
  elapsed_ms_ = 0;
  tick_interval_ = 0;
  last_counter_ = 0;
  frequency_ = 1;
  playing_ = false;
  reversed_ = false;
}

TimerManager& AnimationPlayerBase::timer_manager() {
  return timer_manager_ != nullptr ? *timer_manager_ : TimerManager::GetInstance();
}

void AnimationPlayerBase::Start() {
  timer_flag_.Cancel();
  elapsed_ms_ = 0;
  reversed_ = false;
  Play();
}

void AnimationPlayerBase::CancelTimer() {
  timer_flag_.Cancel();
}

void AnimationPlayerBase::Continue() {
  timer_flag_.Cancel();
  // Turning round swaps the ends and mirrors the time. A linear run from 255 back to 0 in 200 ms,
  // turned at 50 ms, stood at 192; it resumes at 150 ms of 0 to 255, which is 191.
  if (reversed_) {
    std::swap(start_value_, end_value_);
    current_value_ = start_value_;
    elapsed_ms_ = std::max(0.0, total_ms_ - elapsed_ms_);
    reversed_ = false;
  }
  first_run_ = false;
  Play();
}

void AnimationPlayerBase::Reverse() {
  timer_flag_.Cancel();
  if (!reversed_) {
    std::swap(start_value_, end_value_);
    current_value_ = start_value_;
    elapsed_ms_ = std::max(0.0, total_ms_ - elapsed_ms_);
    // With nothing played, the mirrored time would be the whole duration and the first tick would
    // land on the end.
    if (first_run_)
      elapsed_ms_ = 0;
  }
  reversed_ = true;
  first_run_ = false;
  Play();
}

void AnimationPlayerBase::Play() {
  TimerCounter* counter = timer_manager().counter();
  frequency_ = std::max<int64_t>(counter->Frequency(), 1);
  // Restarting the count here keeps time spent stopped out of the elapsed time.
  last_counter_ = counter->Now();
  playing_ = true;
  if (start_value_ == end_value_) {
    Complete();
    return;
  }
  // Roughly one tick per unit of change, at least 1 ms apart: 1000 ms over 10 units gives 100, 200
  // ms over 255 gives 1.
  tick_interval_ = std::max(1, total_ms_ / std::abs(end_value_ - start_value_));
  std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
  Tick();
  // The direct tick may have deleted the player or completed it; the flag is tested first because
  // playing_ is gone with the player.
  if (alive.expired() || !playing_)
    return;
  timer_manager().AddTimer(timer_flag_.GetWeakFlag(), ToWeakCallback([this] { Tick(); }),
                           static_cast<uint32_t>(tick_interval_), -1);
}

void AnimationPlayerBase::Tick() {
  TimerCounter* counter = timer_manager().counter();
  const int64_t now = counter->Now();
  elapsed_ms_ += static_cast<double>(now - last_counter_) * 1000.0 / frequency_;
  last_counter_ = now;
  const int value = GetCurrentValue();
  if (value_callback_) {
    const bool reached = (start_value_ < end_value_ && value >= end_value_) ||
                         (end_value_ < start_value_ && value <= end_value_);
    std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
    if (reached) {
      // Reports the exact end value, even if the calculated one overshot.
      current_value_ = end_value_;
      value_callback_(end_value_);
      if (!alive.expired())
        Complete();
      return;
    }
    if (value != current_value_) {
      value_callback_(value);
      if (alive.expired())
        return;
    }
  }
  current_value_ = value;
}

void AnimationPlayerBase::Complete() {
  timer_flag_.Cancel();
  playing_ = false;
  // Last: the callback may delete the player.
  if (complete_callback_) {
    // Runs a copy, since the callback may destroy or replace the stored function while it
    // executes.
    std::function<void()> callback = complete_callback_;
    callback();
  }
}

// AnimationPlayer

AnimationPlayer::AnimationPlayer() {
  Init();
  first_run_ = true;
}

void AnimationPlayer::Init() {
  AnimationPlayerBase::Init();
  accel_ratio_ = 0;
  decel_ratio_ = 0;
  accel_factor_ = 0;
  decel_factor_ = 0;
  linear_speed_ = 0;
  max_total_ms_ = 1000000;
  curve_ = AnimationCurve();
}

// Range, duration, ratios and factors are cleared too, so they must be set again before the next
// play; the callbacks stay.
void AnimationPlayer::Reset() {
  CancelTimer();
  Init();
}

void AnimationPlayer::InitFactor() {
  curve_ = ComputeAnimationCurve(std::abs(static_cast<double>(end_value_) - start_value_),
                                 total_ms_, accel_ratio_, decel_ratio_, accel_factor_,
                                 decel_factor_, linear_speed_, max_total_ms_);
  if (curve_.valid) {
    // Written back because Continue and Reverse subtract from total_ms_, which must no longer be
    // -1. Later plays therefore keep this duration.
    total_ms_ = static_cast<int>(curve_.total_ms);
    accel_factor_ = curve_.accel_factor;
    decel_factor_ = curve_.decel_factor;
    linear_speed_ = curve_.linear_speed;
  }
}

void AnimationPlayer::Play() {
  InitFactor();
  // Equal ends also give an invalid curve, but go to the base Play, which completes without
  // reporting a value.
  if (start_value_ != end_value_ && !curve_.valid) {
    // No usable duration: arrive at once rather than never.
    timer_flag_.Cancel();
    playing_ = true;
    current_value_ = end_value_;
    std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
    if (value_callback_)
      value_callback_(end_value_);
    if (!alive.expired())
      Complete();
    return;
  }
  AnimationPlayerBase::Play();
}

int AnimationPlayer::GetCurrentValue() {
  if (!curve_.valid || elapsed_ms_ >= curve_.total_ms)
    return end_value_;
  // The curve yields an unsigned distance; the direction comes from the order of the ends.
  const int distance = static_cast<int>(AnimationDistanceAt(curve_, elapsed_ms_));
  return start_value_ < end_value_ ? start_value_ + distance : start_value_ - distance;
}

}  // namespace ui
