// A runtime task that runs a bound callback (base::OnceClosure): the way to
// post a bound call to one of the runtime's threads. The callback and its
// bound arguments are released with the task, on whichever thread drops the
// last reference.
#pragma once

#include <utility>

#include "include/base/cef_callback.h"
#include "include/cef_task.h"

class CefClosureTask : public CefTask {
 public:
  explicit CefClosureTask(base::OnceClosure closure) : closure_(std::move(closure)) {}
  void Execute() override { std::move(closure_).Run(); }

 private:
  base::OnceClosure closure_;
  IMPLEMENT_REFCOUNTING(CefClosureTask);
};

inline CefRefPtr<CefTask> CefCreateClosureTask(base::OnceClosure closure) {
  return new CefClosureTask(std::move(closure));
}

// Posts `closure` to `thread_id`; false (and the closure released unrun) when
// the runtime is not running.
inline bool CefPostTask(CefThreadId thread_id, base::OnceClosure closure) {
  return CefPostTask(thread_id, CefCreateClosureTask(std::move(closure)));
}
