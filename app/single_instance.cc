#include "app/single_instance.h"

#include "app/launcher_message.h"
#include "app/single_instance_name.h"

bool SingleInstanceGuard::Acquire() {
  ::SetLastError(ERROR_SUCCESS);
  semaphore_.Reset(::CreateSemaphoreW(nullptr, 1, 1, kLauncherInstanceName));
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    semaphore_.Reset();
    return false;
  }
  return true;
}

HWND FindRunningLauncherWindow() {
  // The system's own walk of the top-level windows: a step-by-step walk ends
  // early when the window it stands on is destroyed meanwhile, and would miss
  // the running launcher.
  HWND found = nullptr;
  ::EnumWindows(
      [](HWND window, LPARAM out) -> BOOL {
        if (::GetPropW(window, kLauncherInstanceName) != window)
          return TRUE;
        *reinterpret_cast<HWND*>(out) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

void ActivateRunningLauncher(HWND window) {
  if (!::IsWindowVisible(window))
    ::PostMessageW(window, LauncherMessage::kShowMainWindow, 0, 0);
  ::ShowWindow(window, ::IsIconic(window) ? SW_RESTORE : SW_SHOW);
  ::SetForegroundWindow(window);
  ::SetForegroundWindow(::GetLastActivePopup(window));
}
