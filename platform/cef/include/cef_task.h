// Work posted to one of the runtime's threads.
//
// CefPostTask queues a task on a runtime thread (TID_UI is the browser
// process's UI thread, which is not the program's thread 0); it answers false,
// and the task is released unrun, when the runtime is not running.
// CefCurrentlyOn tells whether the calling thread is that thread. A task is
// reference counted: the queue holds it until it has run.
#pragma once

#include <cstdint>

#include "include/cef_base.h"
#include "include/cef_types.h"

class CefTask : public virtual CefBaseRefCounted {
 public:
  virtual void Execute() = 0;
};

bool CefCurrentlyOn(CefThreadId thread_id);
bool CefPostTask(CefThreadId thread_id, CefRefPtr<CefTask> task);
bool CefPostDelayedTask(CefThreadId thread_id, CefRefPtr<CefTask> task, int64_t delay_ms);
