// How a new browser is shown: as a child window, as a top-level popup, or
// windowless (the program paints the frames the runtime hands it).
//
// A value type filled by the program before CefBrowserHost::CreateBrowser or
// ShowDevTools; no thread affinity.
#pragma once

#include <windows.h>

#include "include/cef_string.h"
#include "include/cef_types.h"

struct CefWindowInfo {
  DWORD ex_style = 0;
  CefString window_name;
  DWORD style = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  CefWindowHandle parent_window = nullptr;
  HMENU menu = nullptr;
  int windowless_rendering_enabled = 0;
  int transparent_painting_enabled = 0;
  // The browser's own window, filled by the runtime.
  CefWindowHandle window = nullptr;

  // A child window of `parent` over `rect`, visible and clipping its siblings.
  void SetAsChild(CefWindowHandle parent, const RECT& rect) {
    style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_TABSTOP | WS_VISIBLE;
    parent_window = parent;
    x = rect.left;
    y = rect.top;
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
  }

  // A top-level window owned by `parent` at the system's default place.
  void SetAsPopup(CefWindowHandle parent, const CefString& name) {
    style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_VISIBLE;
    parent_window = parent;
    x = CW_USEDEFAULT;
    y = CW_USEDEFAULT;
    width = CW_USEDEFAULT;
    height = CW_USEDEFAULT;
    window_name = name;
  }

  // No window: frames go to the client's render handler. `parent` is used for
  // screen geometry and for the owner of the runtime's own popups.
  void SetAsWindowless(CefWindowHandle parent, bool transparent) {
    windowless_rendering_enabled = 1;
    parent_window = parent;
    transparent_painting_enabled = transparent ? 1 : 0;
  }
};
