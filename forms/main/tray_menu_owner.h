// The window that owns the tray icon's menu while it is open: a top-level
// window of one pixel, shown for the menu's time and hidden after it.
//
// A menu reads its keys from the queue of its owner's thread, and the display
// sends keys to the window holding its keyboard focus; a hidden window cannot
// hold that focus. So the owner is shown under the pointer and brought to the
// front with the menu, then shrunk to nothing once the menu is up: the player
// never sees it.
//
// The display takes a focus change only when it is dated no earlier than the
// last one (the right click that gave the tray's own window the keyboard).
// The system dates ours by its estimate of the display's clock, which it
// takes from the pointer events the launcher has read; on a busy machine
// those may have been read late, and then the change looks older than it is:
// the display ignores it and the keys go to the tray. So once the menu is up,
// when the system has read the display's report of the pixel appearing under
// the pointer (dated after the click), the owner asks for the keyboard again.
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
  static void AskForKeyboardAgain(HWND hwnd);

  HWND hwnd_ = nullptr;
};
