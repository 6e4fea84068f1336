// What a message loop runs on: the pump calls the loop's work operations in
// turn, sleeps when none of them found work, and can be woken from any thread.
//
// A pump is created and owned (shared) by its loop, on the loop's thread. Only
// ScheduleWork may be called from other threads.
#pragma once

#include <stdint.h>

namespace pbase {

class MessagePump {
 public:
  // Implemented by the message loop; called on the pump's thread.
  class Delegate {
   public:
    virtual ~Delegate() = default;
    // Ran an immediate task (more work is plausible).
    virtual bool DoWork() = 0;
    // Ran a due delayed task. Updates `next_run_time` (loop-clock
    // microseconds, 0 = nothing delayed).
    virtual bool DoDelayedWork(int64_t* next_run_time) = 0;
    // Ran a deferred task; otherwise may call the pump's Quit.
    virtual bool DoIdleWork() = 0;
  };

  virtual ~MessagePump() = default;

  // Runs until Quit is called from inside. Runs nest.
  virtual void Run(Delegate* delegate) = 0;
  // Ends the innermost Run once control returns to it.
  virtual void Quit() = 0;
  // Wakes the pump; safe on any thread.
  virtual void ScheduleWork() = 0;
  // The first delayed task is due at `delayed_work_time` (loop clock).
  virtual void ScheduleDelayedWork(const int64_t& delayed_work_time) = 0;
};

}  // namespace pbase
