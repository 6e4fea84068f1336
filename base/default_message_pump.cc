/*
 * Alternates immediate, delayed and idle work from the delegate, and sleeps on the event only
 * after a round in which all three report nothing done. A wake-up that arrives before the wait
 * stays signalled, so the wait returns at once.
 */
#include "base/default_message_pump.h"

#include <windows.h>

#include "base/tick_clock.h"

namespace pbase {

DefaultMessagePump::DefaultMessagePump() : event_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

DefaultMessagePump::~DefaultMessagePump() = default;

void DefaultMessagePump::Run(Delegate* delegate) {
  bool did_work = delegate->DoWork();
  for (;;) {
    if (quit_)
      break;
    bool did_delayed = delegate->DoDelayedWork(&delayed_work_time_);
    if (quit_)
      break;
    if (!did_work && !did_delayed) {
      bool did_idle = delegate->DoIdleWork();
      if (quit_)
        break;
      if (!did_idle) {
        if (delayed_work_time_ == 0) {
          ::WaitForSingleObject(event_.Get(), INFINITE);
        } else {
          int64_t delay = delayed_work_time_ - TickClockNow();
          if (delay <= 0) {
            // Already due: go straight back to the delegate.
            delayed_work_time_ = 0;
          } else {
            // Rounds up to whole milliseconds, so 1500 microseconds waits 2 ms; rounding down
            // would turn 500 into 0 and spin until the task is due. The cap stays one below
            // INFINITE, which would ignore the due time.
            int64_t ms = (delay + 999) / 1000;
            if (ms > 0xFFFFFFFE)
              ms = 0xFFFFFFFE;
            ::WaitForSingleObject(event_.Get(), static_cast<DWORD>(ms));
          }
        }
      }
    }
    did_work = delegate->DoWork();
  }
  // A later (or the enclosing) Run starts fresh.
  quit_ = false;
}

void DefaultMessagePump::Quit() {
  quit_ = true;
}

void DefaultMessagePump::ScheduleWork() {
  ::SetEvent(event_.Get());
}

void DefaultMessagePump::ScheduleDelayedWork(const int64_t& delayed_work_time) {
  delayed_work_time_ = delayed_work_time;
}

}  // namespace pbase
