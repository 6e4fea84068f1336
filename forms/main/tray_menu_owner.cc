#include "forms/main/tray_menu_owner.h"

namespace {

constexpr wchar_t kClassName[] = L"TvlTrayMenuOwner";

ATOM RegisterOwnerClass(WNDPROC proc) {
  static const ATOM atom = [proc] {
    WNDCLASSEXW window_class = {};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = proc;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.lpszClassName = kClassName;
    return ::RegisterClassExW(&window_class);
  }();
  return atom;
}

}  // namespace

TrayMenuOwner::TrayMenuOwner() {
  if (!RegisterOwnerClass(&TrayMenuOwner::Proc))
    return;
  hwnd_ = ::CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr,
                            nullptr, ::GetModuleHandleW(nullptr), nullptr);
}

TrayMenuOwner::~TrayMenuOwner() {
  if (hwnd_)
    ::DestroyWindow(hwnd_);
}

bool TrayMenuOwner::TakeKeyboard(POINT screen) {
  if (!hwnd_)
    return false;
  ::SetWindowPos(hwnd_, HWND_TOP, screen.x, screen.y, 1, 1, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  return ::SetForegroundWindow(hwnd_) != FALSE;
}

void TrayMenuOwner::Hide() {
  if (hwnd_)
    ::ShowWindow(hwnd_, SW_HIDE);
}

LRESULT CALLBACK TrayMenuOwner::Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // The menu tells its owner once it waits for the player, naming its
  // window: the pixel moves under the menu's corner, which covers it.
  if (message == WM_ENTERIDLE && wparam == MSGF_MENU && lparam) {
    RECT menu = {};
    if (::GetWindowRect(reinterpret_cast<HWND>(lparam), &menu)) {
      ::SetWindowPos(hwnd, nullptr, menu.left, menu.top, 1, 1,
                     SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE);
    }
    return 0;
  }
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}
