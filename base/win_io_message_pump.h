// The pump of an IO loop: sleeps on an IO completion port, woken by a special
// completion packet, and hands finished IO to the handler named in its context.
//
// Owned by its IO loop. An IOContext is owned by whoever started the IO; a
// context whose handler was cleared (set to null) is deleted by the pump when
// its completion arrives, so such contexts must come from `new`.
#pragma once

#include <windows.h>

#include "base/scoped_win_handle.h"
#include "base/win_message_pump.h"

namespace pbase {

class WinIOMessagePump : public WinMessagePump {
 public:
  class IOHandler;

  // Passed as the OVERLAPPED of an IO operation; `overlapped` must stay first.
  struct IOContext {
    OVERLAPPED overlapped = {};
    IOHandler* handler = nullptr;
  };

  class IOHandler {
   public:
    virtual ~IOHandler() = default;
    // Called on the pump's thread. `error` is 0 or the system error code.
    virtual void OnIOCompleted(IOContext* context, DWORD bytes_transferred, DWORD error) = 0;
  };

  WinIOMessagePump();
  ~WinIOMessagePump() override;

  void ScheduleWork() override;
  void ScheduleDelayedWork(const int64_t& delayed_work_time) override;

  // Associates an overlapped file, pipe or socket handle with the port, so its
  // completions reach the handlers of their contexts. The pump does not own it.
  bool RegisterIOHandle(HANDLE io_handle);

 protected:
  void DoRunLoop() override;
  // Notification points around each IO completion; nothing here.
  virtual void WillProcessIOEvent() {}
  virtual void DidProcessIOEvent() {}

 private:
  // Handles at most one completion, waiting up to `timeout` ms for it.
  bool WaitForIOCompletion(DWORD timeout);

  ScopedWinHandle port_;
};

}  // namespace pbase
