// Common part of the two Windows pumps (UI and IO): the nested run states, the
// delayed work time and the have-work flag that keeps at most one wake-up
// (work message or completion packet) pending.
//
// Owned by its loop and used on the loop's thread, except ScheduleWork.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "base/message_pump.h"

namespace pbase {

class WinMessagePump : public MessagePump {
 public:
  // Takes over message dispatch for a UI run: every message the pump would
  // translate and dispatch is handed here instead; false ends that run.
  class Dispatcher {
   public:
    virtual ~Dispatcher() = default;
    virtual bool Dispatch(const MSG& message) = 0;
  };

  struct RunState {
    int run_depth = 0;
    bool should_quit = false;
    Delegate* delegate = nullptr;
    Dispatcher* dispatcher = nullptr;
  };

  WinMessagePump() = default;
  ~WinMessagePump() override = default;
  WinMessagePump(const WinMessagePump&) = delete;
  WinMessagePump& operator=(const WinMessagePump&) = delete;

  void Run(Delegate* delegate) override;
  void Quit() override;

  // Milliseconds until the delayed work time (rounded up, 0 when already due),
  // or -1 when there is no delayed work.
  int GetCurrentDelay() const;

 protected:
  // Runs `delegate` with a run state carrying `dispatcher` (may be null).
  void RunWithDispatcher(Delegate* delegate, Dispatcher* dispatcher);
  virtual void DoRunLoop() = 0;

  int64_t delayed_work_time_ = 0;
  // 1 while a wake-up is pending; changed only by atomic exchange.
  volatile LONG have_work_ = 0;
  RunState* state_ = nullptr;
};

}  // namespace pbase
