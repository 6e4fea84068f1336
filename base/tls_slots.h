// The two process-wide thread-local slots of the base library.
//
// The framework-thread slot holds the calling thread's FrameworkThreadTlsData
// (null on threads this library did not start); the message-loop slot holds
// the thread's current MessageLoop. Each index is allocated by its first
// caller on any thread and kept until the process ends.
#pragma once

#include <windows.h>

namespace pbase {

DWORD GetFrameworkThreadTlsSlot();
DWORD GetMessageLoopTlsSlot();

}  // namespace pbase
