// Key events before and after the page sees them. Called on the runtime's UI
// thread; the launcher keeps the defaults.
#pragma once

#include <windows.h>

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_types.h"

using CefEventHandle = MSG*;

class CefKeyboardHandler : public virtual CefBaseRefCounted {
 public:
  // True when the program consumed the event before the page.
  virtual bool OnPreKeyEvent(CefRefPtr<CefBrowser> browser,
                             const CefKeyEvent& event,
                             CefEventHandle os_event,
                             bool* is_keyboard_shortcut) {
    return false;
  }
  virtual bool OnKeyEvent(CefRefPtr<CefBrowser> browser,
                          const CefKeyEvent& event,
                          CefEventHandle os_event) {
    return false;
  }
};
