// A browser's life: popups it would open, its creation, and its close. Called
// on the runtime's UI thread.
#pragma once

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/cef_settings.h"
#include "include/cef_string.h"
#include "include/cef_types.h"
#include "include/cef_window_info.h"

class CefClient;

class CefLifeSpanHandler : public virtual CefBaseRefCounted {
 public:
  using WindowOpenDisposition = cef_window_open_disposition_t;

  // A page asks for a new window. True cancels the popup (no window is made);
  // false lets the runtime create it with the (possibly changed) window info,
  // client and settings.
  virtual bool OnBeforePopup(CefRefPtr<CefBrowser> browser,
                             CefRefPtr<CefFrame> frame,
                             const CefString& target_url,
                             const CefString& target_frame_name,
                             WindowOpenDisposition target_disposition,
                             bool user_gesture,
                             const CefPopupFeatures& popup_features,
                             CefWindowInfo& window_info,
                             CefRefPtr<CefClient>& client,
                             CefBrowserSettings& settings,
                             bool* no_javascript_access) {
    return false;
  }
  // The browser exists; the first callback that hands it out.
  virtual void OnAfterCreated(CefRefPtr<CefBrowser> browser) {}
  virtual bool RunModal(CefRefPtr<CefBrowser> browser) { return false; }
  // The browser was asked to close; false lets the runtime close it.
  virtual bool DoClose(CefRefPtr<CefBrowser> browser) { return false; }
  // The last callback for the browser; the runtime lets go of it afterwards.
  virtual void OnBeforeClose(CefRefPtr<CefBrowser> browser) {}
};
