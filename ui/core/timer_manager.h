// The UI thread's timer service: run a closure after a delay, once, n times
// or for ever, and drop it once the object that asked is gone. Animations,
// GIF frames, repeat buttons and the delayed close of a window use it.
//
// Due times are read from a high-resolution counter; a periodic system timer
// only wakes the UI thread (it posts a message to the manager's message-only
// window, whose handler runs Poll). While something is due within a second
// that timer beats every 16 ms; a record further away is served by one long
// period; with nothing queued there is no system timer at all, so an idle
// UI costs no CPU.
//
// The counter and the timer source are interfaces so that tests can drive
// the queue with a counter they move by hand and see which periods the
// manager asks for. The process-wide instance (GetInstance) uses
// QueryPerformanceCounter and the multimedia timer.
//
// The process-wide instance belongs to the UI thread that made it: AddTimer
// and Poll take no lock. That thread's framework shut-down lets it go
// (ReleaseInstance), and a UI thread that comes after an owner that has ended
// gets a fresh one, so each UI thread of a process in turn has working
// timers. The system timer's own thread only posts the wake-up message.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <functional>
#include <memory>
#include <queue>
#include <vector>

#include "base/weak_callback.h"

namespace ui {

// The wake-up message of the manager's window (wParam and lParam 0).
constexpr UINT kMsgTimerTick = 11023;

// The beat while something is due soon, in milliseconds.
constexpr uint32_t kFastTimerPeriodMs = 16;

// A monotonic tick count and its ticks per second.
class TimerCounter {
 public:
  virtual ~TimerCounter() = default;
  virtual int64_t Frequency() = 0;
  virtual int64_t Now() = 0;
};

// A periodic wake-up that calls `tick` (possibly on another thread) every
// `period_ms` until stopped.
class TimerSource {
 public:
  virtual ~TimerSource() = default;
  // Starts a periodic timer; its id, or 0 when none could be made.
  virtual uint32_t Start(uint32_t period_ms) = 0;
  // Stops a timer Start returned; 0 is ignored.
  virtual void Stop(uint32_t id) = 0;
  // The longest period the source accepts, in milliseconds.
  virtual uint32_t MaxPeriod() = 0;
};

class TimerManager {
 public:
  // The process-wide manager on QueryPerformanceCounter and the multimedia
  // timer, made on first use on the calling (UI) thread, and made anew when
  // the thread that made the last one has ended.
  static TimerManager& GetInstance();
  // Whether the process-wide manager exists (for tests).
  static bool HasInstance();
  // Stops the process-wide manager's system timer, drops its queued records
  // unrun and destroys its window; the next GetInstance makes a fresh one.
  // Called on the owning thread by UiGlobals::Shutdown.
  static void ReleaseInstance();

  // A manager on the given counter and source; `source` calls nothing itself
  // here: whoever drives it calls Poll.
  TimerManager(std::unique_ptr<TimerCounter> counter, std::unique_ptr<TimerSource> source);
  ~TimerManager();
  TimerManager(const TimerManager&) = delete;
  TimerManager& operator=(const TimerManager&) = delete;

  // Calls `callback` once `delay_ms` have passed and then after each further
  // `delay_ms`, `runs` times in all (-1: until the owner expires). A record
  // whose `owner` has expired is dropped unrun. Always true.
  bool AddTimer(const std::weak_ptr<pbase::WeakFlag>& owner,
                std::function<void()> callback,
                uint32_t delay_ms,
                int runs);

  // Runs every due record and chooses the next wake-up (fast, slow or none).
  void Poll();

  TimerCounter* counter() { return counter_.get(); }

  // For tests and the benchmarks: the running system timer (0 = none), its
  // period, and the number of queued records.
  uint32_t timer_id() const { return timer_id_; }
  uint32_t timer_period() const { return timer_period_; }
  size_t queued() const { return queue_.size(); }

  // The period of the slow timer for a record `ticks_ahead` counter ticks
  // away: its distance in milliseconds plus 2, clamped to 1..`max_period`.
  static uint32_t SlowPeriod(int64_t ticks_ahead, int64_t frequency, uint32_t max_period);

 private:
  struct TimerRecord {
    std::function<void()> callback;
    int64_t interval = 0;
    int runs = 0;
    int64_t due = 0;
    std::weak_ptr<pbase::WeakFlag> owner;
    // Order of insertion among equal due times.
    uint64_t sequence = 0;
  };
  struct LaterFirst {
    bool operator()(const TimerRecord& a, const TimerRecord& b) const {
      return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
    }
  };

  void StartTimer(uint32_t period_ms, bool fast);
  void StopTimer();

  std::unique_ptr<TimerCounter> counter_;
  std::unique_ptr<TimerSource> source_;
  std::priority_queue<TimerRecord, std::vector<TimerRecord>, LaterFirst> queue_;
  int64_t frequency_ = 1;
  bool fast_mode_ = true;
  uint32_t timer_id_ = 0;
  uint32_t timer_period_ = 0;
  uint64_t next_sequence_ = 0;
};

}  // namespace ui
