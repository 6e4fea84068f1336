// The single-instance guard: the first launcher holds the named semaphore
// "_TVL_LAUNCHER_" for its whole life; a later start finds that launcher's main
// window by the window property of the same name, brings it forward and ends.
//
// SingleInstanceGuard owns the semaphore handle; the system releases the name
// when the owning process ends. The window functions are stateless and run on
// the calling thread.
#pragma once

#include <windows.h>

#include "base/scoped_win_handle.h"

class SingleInstanceGuard {
 public:
  SingleInstanceGuard() = default;
  SingleInstanceGuard(const SingleInstanceGuard&) = delete;
  SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

  // Takes the semaphore. False when another launcher holds it already.
  bool Acquire();

 private:
  pbase::ScopedWinHandle semaphore_;
};

// The first top-level window whose property "_TVL_LAUNCHER_" holds its own
// handle, or null.
HWND FindRunningLauncherWindow();

// Brings the running launcher's main window forward. A hidden window (the
// launcher sits in the tray) is first asked to show itself with
// LauncherMessage::kShowMainWindow, so that it restores its own state.
void ActivateRunningLauncher(HWND window);
