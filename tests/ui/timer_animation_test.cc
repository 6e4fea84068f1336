// The timer manager on a counter moved by hand and a timer source that
// records the periods asked of it, and the animation player ticked by that
// manager: run counts, owners that go away, the fast, slow and absent
// system timer, the clamped period, and tweens that end, turn round and
// complete once. The process-wide manager on real UI threads one after the
// other, as a test process or a restarted UI makes them.
#include <windows.h>

#include <stdint.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "ui/core/animation_player.h"
#include "ui/core/timer_manager.h"
#include "ui/core/ui_globals.h"

namespace {

// 1,000,000 ticks per second: one tick is one microsecond.
class ManualCounter : public ui::TimerCounter {
 public:
  int64_t Frequency() override { return 1000000; }
  int64_t Now() override { return now; }
  void AdvanceMs(double ms) { now += static_cast<int64_t>(ms * 1000); }
  int64_t now = 5000000;
};

class RecordingSource : public ui::TimerSource {
 public:
  uint32_t Start(uint32_t period_ms) override {
    started.push_back(period_ms);
    if (period_ms > max_period || period_ms > accept_up_to)
      return 0;
    running = ++next_id;
    return running;
  }
  void Stop(uint32_t id) override {
    if (id == running)
      running = 0;
  }
  uint32_t MaxPeriod() override { return max_period; }

  std::vector<uint32_t> started;
  uint32_t running = 0;
  uint32_t next_id = 0;
  uint32_t max_period = 1000000;
  // Periods above this fail although the device claims more.
  uint32_t accept_up_to = 1000000;
};

class TimerTest : public testing::Test {
 protected:
  TimerTest() {
    auto counter = std::make_unique<ManualCounter>();
    auto source = std::make_unique<RecordingSource>();
    counter_ = counter.get();
    source_ = source.get();
    manager_ = std::make_unique<ui::TimerManager>(std::move(counter), std::move(source));
  }

  // Moves time on in 16 ms beats, polling like the system timer would,
  // while a timer runs.
  void RunFor(double ms) {
    for (double t = 0; t < ms; t += 16) {
      counter_->AdvanceMs(16);
      manager_->Poll();
    }
  }

  ManualCounter* counter_;
  RecordingSource* source_;
  std::unique_ptr<ui::TimerManager> manager_;
};

TEST_F(TimerTest, RunCountsAreExact) {
  struct Case {
    int runs;
    int expected_calls;
  } const cases[] = {{1, 1}, {3, 3}, {0, 1}};
  for (const Case& c : cases) {
    pbase::WeakCallbackFlag owner;
    int calls = 0;
    manager_->AddTimer(
        owner.GetWeakFlag(), [&] { ++calls; }, 50, c.runs);
    RunFor(1000);
    EXPECT_EQ(c.expected_calls, calls) << "runs " << c.runs;
    EXPECT_EQ(0u, manager_->queued());
  }
}

TEST_F(TimerTest, EndlessTimerStopsWithItsOwner) {
  auto owner = std::make_unique<pbase::WeakCallbackFlag>();
  int calls = 0;
  manager_->AddTimer(
      owner->GetWeakFlag(), [&] { ++calls; }, 32, -1);
  RunFor(320);
  EXPECT_GE(calls, 9);
  const int before = calls;
  owner.reset();
  RunFor(320);
  EXPECT_EQ(before, calls) << "a gone owner is never called";
  EXPECT_EQ(0u, manager_->queued());
  EXPECT_EQ(0u, manager_->timer_id()) << "no records, no system timer";
}

TEST_F(TimerTest, OwnerGoneBeforeTheFirstRun) {
  int calls = 0;
  {
    pbase::WeakCallbackFlag owner;
    manager_->AddTimer(
        owner.GetWeakFlag(), [&] { ++calls; }, 0, 1);
  }
  RunFor(100);
  EXPECT_EQ(0, calls);
}

TEST_F(TimerTest, ZeroDelayRunsAtTheNextTickNotInside) {
  pbase::WeakCallbackFlag owner;
  int calls = 0;
  manager_->AddTimer(
      owner.GetWeakFlag(), [&] { ++calls; }, 0, -1);
  EXPECT_EQ(0, calls);
  manager_->Poll();
  EXPECT_EQ(1, calls) << "due now, runs once per poll";
  manager_->Poll();
  EXPECT_EQ(2, calls);
}

TEST_F(TimerTest, FastThenSlowThenNoneAsTheQueueEmpties) {
  pbase::WeakCallbackFlag owner;
  int soon = 0;
  int later = 0;
  manager_->AddTimer(
      owner.GetWeakFlag(), [&] { ++soon; }, 100, 1);
  manager_->AddTimer(
      owner.GetWeakFlag(), [&] { ++later; }, 5000, 1);
  EXPECT_NE(0u, manager_->timer_id());
  EXPECT_EQ(ui::kFastTimerPeriodMs, manager_->timer_period());

  counter_->AdvanceMs(100);
  manager_->Poll();
  EXPECT_EQ(1, soon);
  // 4900 ms ahead: one long period of about that distance plus 2 ms.
  EXPECT_EQ(4902u, manager_->timer_period());

  counter_->AdvanceMs(4900);
  manager_->Poll();
  EXPECT_EQ(1, later);
  EXPECT_EQ(0u, manager_->timer_id());
  EXPECT_EQ(0u, source_->running);

  // A new record brings the fast beat back.
  manager_->AddTimer(
      owner.GetWeakFlag(), [] {}, 10, 1);
  EXPECT_EQ(ui::kFastTimerPeriodMs, manager_->timer_period());
}

TEST_F(TimerTest, SlowPeriodIsClampedAndFallsBackToFast) {
  EXPECT_EQ(1002u, ui::TimerManager::SlowPeriod(1000000, 1000000, 1000000));
  EXPECT_EQ(60000u, ui::TimerManager::SlowPeriod(int64_t{3600} * 1000000, 1000000, 60000));
  EXPECT_EQ(1u, ui::TimerManager::SlowPeriod(-5, 1000000, 60000));

  // A device whose longest period is 2 s gets 2 s, not a refused request.
  source_->max_period = 2000;
  pbase::WeakCallbackFlag owner;
  manager_->AddTimer(
      owner.GetWeakFlag(), [] {}, 3600 * 1000, 1);
  manager_->Poll();
  EXPECT_EQ(2000u, manager_->timer_period());
  EXPECT_NE(0u, manager_->timer_id());

  // A source that refuses the long period anyway: the fast beat keeps the
  // queue moving.
  source_->accept_up_to = 100;
  manager_->Poll();
  EXPECT_EQ(ui::kFastTimerPeriodMs, manager_->timer_period());
  EXPECT_NE(0u, manager_->timer_id());
}

// The process-wide manager on successive UI threads.

// Pumps the calling thread's messages until `done` holds; false after a
// generous hang guard.
bool PumpUntil(const std::function<bool()>& done) {
  const DWORD start = ::GetTickCount();
  while (!done()) {
    if (::GetTickCount() - start > 10000)
      return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
      ::DispatchMessageW(&message);
  }
  return true;
}

// Each case's UI thread gets working timers, whether the UI thread before it
// let the framework go or just ended; a record the earlier thread left queued
// never runs on the later one.
TEST(ProcessTimerManagerTest, EachUiThreadInTurnGetsWorkingTimers) {
  const struct {
    const char* name;
    bool shut_down;
  } cases[] = {
      {"the first thread shuts the framework down", true},
      {"the first thread just ends", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Outlives both threads, so only the manager decides whether its
    // record still runs.
    pbase::WeakCallbackFlag left_owner;
    std::atomic<int> left_runs{0};
    bool first_ran = false;
    std::thread first([&] {
      ui::TimerManager& timers = ui::TimerManager::GetInstance();
      int runs = 0;
      timers.AddTimer(
          left_owner.GetWeakFlag(), [&] { ++runs; }, 10, 1);
      first_ran = PumpUntil([&] { return runs == 1; });
      // Still due when the thread goes: the system timer is running.
      timers.AddTimer(
          left_owner.GetWeakFlag(), [&] { ++left_runs; }, 10, -1);
      if (c.shut_down) {
        ui::UiGlobals::Shutdown();
        EXPECT_FALSE(ui::TimerManager::HasInstance());
      }
    });
    first.join();
    ASSERT_TRUE(first_ran);

    bool second_ran = false;
    std::thread second([&] {
      pbase::WeakCallbackFlag owner;
      int runs = 0;
      ui::TimerManager::GetInstance().AddTimer(
          owner.GetWeakFlag(), [&] { ++runs; }, 10, 3);
      second_ran = PumpUntil([&] { return runs == 3; });
      ui::TimerManager::ReleaseInstance();
    });
    second.join();
    EXPECT_TRUE(second_ran) << "the second UI thread's timer never ran";
    EXPECT_EQ(0, left_runs.load()) << "a record of the ended thread ran on the next one";
  }
}

// Animation player on the same manager.

class AnimationTest : public TimerTest {
 protected:
  std::unique_ptr<ui::AnimationPlayer> Fade(int from, int to, int ms) {
    auto player = std::make_unique<ui::AnimationPlayer>();
    player->SetTimerManager(manager_.get());
    player->SetStartValue(from);
    player->SetEndValue(to);
    player->SetTotalMillSeconds(ms);
    player->SetSpeedUpRatio(0.3);
    player->SetSpeedDownRatio(0.7);
    player->SetCallback([this](int v) { values.push_back(v); });
    player->SetCompleteCallback([this] { ++completions; });
    return player;
  }
  std::vector<int> values;
  int completions = 0;
};

TEST_F(AnimationTest, FadeEndsAtItsEndValueAndCompletesOnce) {
  auto player = Fade(0, 255, 250);
  player->Start();
  EXPECT_TRUE(player->IsPlaying());
  RunFor(240);
  EXPECT_EQ(0, completions);
  ASSERT_FALSE(values.empty());
  EXPECT_LT(values.back(), 255);
  RunFor(48);
  EXPECT_EQ(1, completions);
  EXPECT_EQ(255, values.back());
  for (size_t i = 1; i < values.size(); ++i)
    EXPECT_LE(values[i - 1], values[i]) << "a fade forward never goes back";
  RunFor(200);
  EXPECT_EQ(1, completions) << "no tick after completion";
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_EQ(0u, manager_->queued());
}

TEST_F(AnimationTest, CurveFollowsItsPhases) {
  const ui::AnimationCurve curve = ui::ComputeAnimationCurve(255, 250, 0.3, 0.7, 0, 0, 0, 1000000);
  ASSERT_TRUE(curve.valid);
  EXPECT_DOUBLE_EQ(75, curve.accel_time);
  EXPECT_DOUBLE_EQ(175, curve.decel_time);
  EXPECT_NEAR(255, ui::AnimationDistanceAt(curve, 250), 1e-6) << "arrives exactly at the end";
  EXPECT_NEAR(curve.accel_factor * 75 * 75, ui::AnimationDistanceAt(curve, 75), 1e-9);
  // Factor-driven: fractions 0.3 and 0.7 take sqrt(D / (f * 0.3)) ms.
  const ui::AnimationCurve slide =
      ui::ComputeAnimationCurve(300, -1, 0.3, 0.7, 0.006, 0, 0, 1000000);
  ASSERT_TRUE(slide.valid);
  EXPECT_EQ(static_cast<int>(std::sqrt(300 / (0.006 * 0.3))), static_cast<int>(slide.total_ms));
  // Capped by the longest duration.
  const ui::AnimationCurve capped = ui::ComputeAnimationCurve(300, -1, 0.3, 0.7, 1e-12, 0, 0, 500);
  EXPECT_EQ(500, static_cast<int>(capped.total_ms));
}

TEST_F(AnimationTest, ReverseHalfWayTakesAboutHalfTheTime) {
  auto player = Fade(0, 255, 400);
  player->Continue();
  RunFor(200);
  const int turned_at = values.back();
  EXPECT_GT(turned_at, 50);
  EXPECT_LT(turned_at, 255);
  player->Reverse();
  values.clear();
  int beats = 0;
  while (completions == 0 && beats < 100) {
    RunFor(16);
    ++beats;
  }
  EXPECT_EQ(1, completions);
  EXPECT_EQ(0, values.back());
  EXPECT_LE(values.front(), turned_at) << "turns back from where it was";
  EXPECT_NEAR(200.0, beats * 16.0, 48.0);
}

TEST_F(AnimationTest, EqualValuesCompleteWithoutAValue) {
  auto player = Fade(40, 40, 250);
  player->Start();
  EXPECT_EQ(1, completions);
  EXPECT_TRUE(values.empty());
  EXPECT_EQ(0u, manager_->queued());
}

TEST_F(AnimationTest, UnusableDurationsCompleteAtOnceWithTheEndValue) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    int ms;
    double accel_factor;
    const char* what;
  } const cases[] = {
      {0, 0, "zero duration"}, {-7, 0, "negative duration"}, {-1, 0, "no duration and no factor"},
      {-1, nan, "NaN factor"}, {-1, inf, "infinite factor"}, {-1, -0.5, "negative factor"},
  };
  for (const Case& c : cases) {
    values.clear();
    completions = 0;
    auto player = Fade(0, 255, c.ms);
    player->SetAccelerationFactor(c.accel_factor);
    player->Start();
    EXPECT_EQ(1, completions) << c.what;
    ASSERT_FALSE(values.empty()) << c.what;
    EXPECT_EQ(255, values.back()) << c.what;
    RunFor(64);
    EXPECT_EQ(1, completions) << c.what;
  }
}

TEST_F(AnimationTest, DestroyedPlayerGetsNoTick) {
  auto player = Fade(0, 255, 250);
  player->Start();
  RunFor(32);
  const size_t seen = values.size();
  player.reset();
  RunFor(300);
  EXPECT_EQ(seen, values.size());
  EXPECT_EQ(0, completions);
  EXPECT_EQ(0u, manager_->queued());
}

TEST_F(AnimationTest, CompletionMayDeleteThePlayer) {
  auto player = Fade(0, 255, 100);
  ui::AnimationPlayer* raw = player.get();
  raw->SetCompleteCallback([&] { player.reset(); });
  raw->Start();
  RunFor(200);
  EXPECT_EQ(nullptr, player);
  EXPECT_EQ(255, values.back());
}

}  // namespace
