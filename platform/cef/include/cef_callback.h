// Generic completion objects the runtime calls back once an asynchronous
// operation has finished. Reference counted; called on a runtime thread.
#pragma once

#include "include/cef_base.h"

class CefCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Continue() = 0;
  virtual void Cancel() = 0;
};

class CefCompletionCallback : public virtual CefBaseRefCounted {
 public:
  virtual void OnComplete() = 0;
};
