#include "base/thread.h"

#include <process.h>

namespace pbase {
namespace {

int ToSystemPriority(int priority) {
  switch (priority) {
    case Thread::kPriorityLowest:
      return THREAD_PRIORITY_LOWEST;
    case Thread::kPriorityHighest:
      return THREAD_PRIORITY_HIGHEST;
    case Thread::kPriorityTimeCritical:
      return THREAD_PRIORITY_TIME_CRITICAL;
    default:
      return THREAD_PRIORITY_BELOW_NORMAL;
  }
}

}  // namespace

Thread::~Thread() {
  Join();
}

bool Thread::Start() {
  unsigned id = 0;
  uintptr_t handle = ::_beginthreadex(nullptr, 0, &ThreadEntry, this, 0, &id);
  if (handle < 2) {
    thread_id_ = 0;
    handle_.Reset();
    return false;
  }
  // The thread may already run; its id is set there as well, to the same value.
  thread_id_ = id;
  handle_.Reset(reinterpret_cast<HANDLE>(handle));
  if (priority_ > 0)
    ::SetThreadPriority(handle_.Get(), ToSystemPriority(priority_));
  return true;
}

void Thread::Join() {
  if (!handle_.IsValid())
    return;
  if (::GetThreadId(handle_.Get()) == ::GetCurrentThreadId())
    return;
  if (::WaitForSingleObject(handle_.Get(), INFINITE) != WAIT_OBJECT_0)
    ::TerminateThread(handle_.Get(), 0);
  handle_.Reset();
  thread_id_ = 0;
}

// static
unsigned __stdcall Thread::ThreadEntry(void* thread) {
  static_cast<Thread*>(thread)->Run();
  // Returning ends the thread through the C runtime, with exit code 0.
  return 0;
}

}  // namespace pbase
