/*
 * Gives the base message loop a newly made window-message pump.
 */
#include "base/ui_message_loop.h"

#include "base/win_ui_message_pump.h"

namespace pbase {

UIMessageLoop::UIMessageLoop() : MessageLoop(kUILoop, std::make_shared<WinUIMessagePump>()) {}

}  // namespace pbase
