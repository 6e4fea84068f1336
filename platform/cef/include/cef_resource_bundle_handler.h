// Localized strings and resources the program could supply to the runtime.
// The launcher supplies none.
#pragma once

#include "include/cef_base.h"
#include "include/cef_string.h"

class CefResourceBundleHandler : public virtual CefBaseRefCounted {
 public:
  virtual bool GetLocalizedString(int string_id, CefString& string) { return false; }
};
