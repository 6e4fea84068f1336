// A page's request for the position of the machine. Called on the runtime's
// UI thread; the launcher keeps the defaults (no access).
#pragma once

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_string.h"

class CefGeolocationCallback : public virtual CefBaseRefCounted {
 public:
  virtual void Continue(bool allow) = 0;
};

class CefGeolocationHandler : public virtual CefBaseRefCounted {
 public:
  // True when the program answers through the callback.
  virtual bool OnRequestGeolocationPermission(CefRefPtr<CefBrowser> browser,
                                              const CefString& requesting_url,
                                              int request_id,
                                              CefRefPtr<CefGeolocationCallback> callback) {
    return false;
  }
  virtual void OnCancelGeolocationPermission(CefRefPtr<CefBrowser> browser, int request_id) {}
};
