/*
 * Tracks nested runs and turns the next due time into a wait.
 */
#include "base/win_message_pump.h"

#include "base/tick_clock.h"

namespace pbase {

void WinMessagePump::Run(Delegate* delegate) {
  RunWithDispatcher(delegate, nullptr);
}

void WinMessagePump::RunWithDispatcher(Delegate* delegate, Dispatcher* dispatcher) {
  // Each run's state lives in this stack frame, so Quit ends only the innermost run and the outer
  // one then resumes.
  RunState state;
  state.run_depth = state_ ? state_->run_depth + 1 : 1;
  state.should_quit = false;
  state.delegate = delegate;
  state.dispatcher = dispatcher;
  RunState* previous = state_;
  state_ = &state;
  DoRunLoop();
  state_ = previous;
}

void WinMessagePump::Quit() {
  if (state_)
    state_->should_quit = true;
}

int WinMessagePump::GetCurrentDelay() const {
  if (delayed_work_time_ == 0)
    return -1;
  int64_t delay = delayed_work_time_ - TickClockNow();
  if (delay <= 0)
    return 0;
  // Rounded up, so 1500 us waits 2 ms instead of waking before the task is due.
  int64_t ms = (delay + 999) / 1000;
  return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms);
}

}  // namespace pbase
