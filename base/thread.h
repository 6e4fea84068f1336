// Thin owner of one operating-system thread whose body is the virtual Run.
//
// The object owns the thread handle. Destroying it joins the thread (waits
// without time-out). A subclass whose Run uses its own members must join in
// its own destructor (Join), before those members are gone.
#pragma once

#include <windows.h>

#include <atomic>

#include "base/scoped_win_handle.h"

namespace pbase {

class Thread {
 public:
  // Priority values: 0 or less keeps the default.
  enum Priority {
    kPriorityDefault = 0,
    kPriorityLowest = 1,
    kPriorityBelowNormal = 2,
    kPriorityHighest = 3,
    kPriorityTimeCritical = 4,
  };

  Thread() = default;
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts the thread, which calls Run. False, with id and handle cleared,
  // when no thread could be made.
  bool Start();

  // Waits for the thread to end and releases its handle. Does nothing without
  // a thread, or when called on the thread itself (it cannot wait for itself).
  void Join();

  DWORD thread_id() const { return thread_id_.load(); }
  HANDLE thread_handle() const { return handle_.Get(); }
  bool has_thread() const { return handle_.IsValid(); }
  void set_priority(int priority) { priority_ = priority; }
  int priority() const { return priority_; }

 protected:
  virtual void Run() {}

  void set_thread_id(DWORD id) { thread_id_ = id; }

 private:
  static unsigned __stdcall ThreadEntry(void* thread);

  // Written by the starter and by the thread itself (same value).
  std::atomic<DWORD> thread_id_{0};
  ScopedWinHandle handle_;
  int priority_ = kPriorityDefault;
};

}  // namespace pbase
