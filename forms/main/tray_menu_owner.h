// The window that owns the tray icon's menu while it is open: a top-level
// window of one pixel, shown for the menu's time and hidden after it.
//
// A menu reads its keys from the queue of its owner's thread, and the display
// sends keys to the window holding its keyboard focus; a hidden window cannot
// hold that focus. So the owner is shown and brought to the front with the
// menu, then tucked under the menu once the menu is on the screen, where the
// player never sees it.
//
// Made and owned by NotifyTrayData (shared with the menu's run, which may
// outlive the tray); the window is destroyed with the object. Thread 0 only.
#pragma once

#include <windows.h>

class TrayMenuOwner {
 public:
  TrayMenuOwner();
  ~TrayMenuOwner();
  TrayMenuOwner(const TrayMenuOwner&) = delete;
  TrayMenuOwner& operator=(const TrayMenuOwner&) = delete;

  // Null when the window could not be made.
  HWND hwnd() const { return hwnd_; }

  // Shows the window at `screen` and makes it the foreground window, so
  // that it takes the keyboard; false when it could not.
  bool TakeKeyboard(POINT screen);
  // Hides the window again (the menu is gone).
  void Hide();

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  HWND hwnd_ = nullptr;
};
