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
  for (HWND window = ::GetWindow(::GetDesktopWindow(), GW_CHILD); window && ::IsWindow(window);
       window = ::GetWindow(window, GW_HWNDNEXT)) {
    if (::GetPropW(window, kLauncherInstanceName) == window)
      return window;
  }
  return nullptr;
}

void ActivateRunningLauncher(HWND window) {
  if (!::IsWindowVisible(window))
    ::PostMessageW(window, LauncherMessage::kShowMainWindow, 0, 0);
  ::ShowWindow(window, ::IsIconic(window) ? SW_RESTORE : SW_SHOW);
  ::SetForegroundWindow(window);
  ::SetForegroundWindow(::GetLastActivePopup(window));
}
