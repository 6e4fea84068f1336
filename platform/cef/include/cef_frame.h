// One frame of a browser's page: the main frame or a sub-frame.
//
// In the browser process a frame loads URLs and reports its address; in a
// render process it also gives the page's script context. Identifiers are
// unique within a browser; the main frame's is its own, not -1. Reference
// counted; the methods may be called on any thread of the side that owns it.
#pragma once

// First, so that the system's A/W names (LoadString) apply to every
// declaration and use of the frame alike.
#include <windows.h>

#include <cstdint>

#include "include/cef_base.h"
#include "include/cef_string.h"

class CefBrowser;
class CefV8Context;

class CefFrame : public virtual CefBaseRefCounted {
 public:
  virtual bool IsValid() = 0;
  virtual void LoadURL(const CefString& url) = 0;
  virtual void LoadString(const CefString& string_val, const CefString& url) = 0;
  virtual void ExecuteJavaScript(const CefString& code,
                                 const CefString& script_url,
                                 int start_line) = 0;
  virtual bool IsMain() = 0;
  virtual bool IsFocused() = 0;
  virtual CefString GetName() = 0;
  virtual int64_t GetIdentifier() = 0;
  virtual CefRefPtr<CefFrame> GetParent() = 0;
  virtual CefString GetURL() = 0;
  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
  // Render process only: the frame's script context (null in the browser process).
  virtual CefRefPtr<CefV8Context> GetV8Context() = 0;
};
