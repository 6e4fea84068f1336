// The message loop of a thread that waits on an IO completion port: tasks
// interleave with IO completions through a WinIOMessagePump.
//
// Same ownership as MessageLoop: made, run and destroyed on its thread.
#pragma once

#include "base/message_loop.h"
#include "base/win_io_message_pump.h"

namespace pbase {

class IOMessageLoop : public MessageLoop {
 public:
  IOMessageLoop();

  // The calling thread's loop when it is an IO loop, else null.
  static IOMessageLoop* current();

  // See WinIOMessagePump::RegisterIOHandle.
  bool RegisterIOHandle(HANDLE io_handle);
};

}  // namespace pbase
