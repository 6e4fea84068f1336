// The pump of plain worker loops: sleeps on an event, woken by ScheduleWork or
// by the time of the first delayed task.
//
// Owned by its loop; only ScheduleWork is called from other threads.
#pragma once

#include <stdint.h>

#include "base/message_pump.h"
#include "base/scoped_win_handle.h"

namespace pbase {

class DefaultMessagePump : public MessagePump {
 public:
  DefaultMessagePump();
  ~DefaultMessagePump() override;

  void Run(Delegate* delegate) override;
  void Quit() override;
  void ScheduleWork() override;
  void ScheduleDelayedWork(const int64_t& delayed_work_time) override;

 private:
  ScopedWinHandle event_;  // auto-reset
  bool quit_ = false;
  int64_t delayed_work_time_ = 0;
};

}  // namespace pbase
