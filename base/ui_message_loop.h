// The message loop of a thread that owns windows: tasks interleave with the
// thread's Win32 messages through a WinUIMessagePump.
//
// Same ownership as MessageLoop: made, run and destroyed on its thread.
#pragma once

#include "base/message_loop.h"

namespace pbase {

class UIMessageLoop : public MessageLoop {
 public:
  UIMessageLoop();
};

}  // namespace pbase
