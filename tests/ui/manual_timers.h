// A timer manager whose clock the test moves by hand: nothing runs until
// the test advances time, and then everything due runs in order, in 16 ms
// beats like the system timer's.
#pragma once

#include <stdint.h>

#include <memory>

#include "ui/core/timer_manager.h"

namespace test {

class ManualTimers {
 public:
  ManualTimers() {
    auto counter = std::make_unique<Counter>();
    counter_ = counter.get();
    manager_ = std::make_unique<ui::TimerManager>(std::move(counter), std::make_unique<Source>());
  }

  ui::TimerManager* manager() { return manager_.get(); }

  // Moves time on by `ms` in beats of at most `beat_ms`, polling after each.
  void Advance(int ms, int beat_ms = 16) {
    while (ms > 0) {
      const int step = ms < beat_ms ? ms : beat_ms;
      counter_->now += static_cast<int64_t>(step) * 1000;
      manager_->Poll();
      ms -= step;
    }
  }

 private:
  // One tick is one microsecond.
  class Counter : public ui::TimerCounter {
   public:
    int64_t Frequency() override { return 1000000; }
    int64_t Now() override { return now; }
    int64_t now = 1000000;
  };
  // Asks the system for nothing: the test polls.
  class Source : public ui::TimerSource {
   public:
    uint32_t Start(uint32_t) override { return 1; }
    void Stop(uint32_t) override {}
    uint32_t MaxPeriod() override { return 1000000; }
  };

  Counter* counter_ = nullptr;
  std::unique_ptr<ui::TimerManager> manager_;
};

}  // namespace test
