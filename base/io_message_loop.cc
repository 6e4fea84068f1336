/*
 * Pairs a message loop with a completion-port pump; the constructor installs that pump type, which
 * the unchecked downcast in RegisterIOHandle relies on.
 */
#include "base/io_message_loop.h"

#include <memory>

namespace pbase {

IOMessageLoop::IOMessageLoop() : MessageLoop(kIOLoop, std::make_shared<WinIOMessagePump>()) {}

// static
IOMessageLoop* IOMessageLoop::current() {
  return dynamic_cast<IOMessageLoop*>(MessageLoop::current());
}

bool IOMessageLoop::RegisterIOHandle(HANDLE io_handle) {
  return static_cast<WinIOMessagePump*>(pump())->RegisterIOHandle(io_handle);
}

}  // namespace pbase
