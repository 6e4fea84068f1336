// The browser manager's message-loop dispatcher: translates and dispatches
// each message, as a thread that ran the runtime's loop itself would. It is
// kept by the manager for that mode only; this launcher runs the runtime with
// a loop of its own, so no thread is ever given it and thread 0 runs its loop
// without a dispatcher.
#pragma once

#include <windows.h>

#include "base/win_message_pump.h"

namespace pux_comp {

class CefMessageLoopDispatcher : public pbase::WinMessagePump::Dispatcher {
 public:
  bool Dispatch(const MSG& message) override {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
    return true;
  }
};

}  // namespace pux_comp
