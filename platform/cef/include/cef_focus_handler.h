// Focus moving into and out of a browser. The launcher offers no handler for it.
#pragma once

#include "include/cef_base.h"
#include "include/cef_browser.h"

class CefFocusHandler : public virtual CefBaseRefCounted {
 public:
  enum FocusSource { FOCUS_SOURCE_NAVIGATION = 0, FOCUS_SOURCE_SYSTEM };

  virtual void OnTakeFocus(CefRefPtr<CefBrowser> browser, bool next) {}
  virtual bool OnSetFocus(CefRefPtr<CefBrowser> browser, FocusSource source) { return false; }
  virtual void OnGotFocus(CefRefPtr<CefBrowser> browser) {}
};
