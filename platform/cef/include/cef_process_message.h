// A message between the browser process and a render process: a name and an
// argument list. Sent with CefBrowser::SendProcessMessage; the receiving side
// gets its own copy, read-only. Reference counted; one thread at a time.
#pragma once

#include "include/cef_base.h"
#include "include/cef_string.h"
#include "include/cef_values.h"

class CefProcessMessage : public virtual CefBaseRefCounted {
 public:
  static CefRefPtr<CefProcessMessage> Create(const CefString& name);

  virtual bool IsValid() = 0;
  virtual bool IsReadOnly() = 0;
  virtual CefRefPtr<CefProcessMessage> Copy() = 0;
  virtual CefString GetName() = 0;
  virtual CefRefPtr<CefListValue> GetArgumentList() = 0;
};
