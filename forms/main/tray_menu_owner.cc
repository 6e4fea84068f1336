#include "forms/main/tray_menu_owner.h"

namespace {

constexpr wchar_t kClassName[] = L"TvlTrayMenuOwner";
// Posted to the window and taken back at once: the thread's last message,
// by which the system dates a focus change, is then dated now.
constexpr UINT kDatedNow = WM_APP + 1;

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
  // The menu tells its owner when it waits for the player, first once it is
  // on the screen; the owner still has its pixel only until then.
  if (message == WM_ENTERIDLE && wparam == MSGF_MENU) {
    RECT owner = {};
    if (::GetWindowRect(hwnd, &owner) && !::IsRectEmpty(&owner)) {
      AskForKeyboardAgain(hwnd);
      // Asking raises the pixel over every window, the menu too, so it
      // shrinks to nothing: still shown, it keeps the keyboard, where a
      // window moved off the screen would be taken down and lose it.
      ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE);
    }
    return 0;
  }
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

void TrayMenuOwner::AskForKeyboardAgain(HWND hwnd) {
  // Opening, the menu took the pointer, a question the display answers
  // after all it had sent before, the pixel's appearance included, and the
  // system has read that before the menu waits. The request is dated after
  // it.
  ::PostMessageW(hwnd, kDatedNow, 0, 0);
  MSG dated = {};
  ::PeekMessageW(&dated, hwnd, kDatedNow, kDatedNow, PM_REMOVE);
  // The system passes a request for the keyboard on to the display only
  // when the keyboard moves to another window: it leaves and comes back.
  ::SetFocus(nullptr);
  ::SetFocus(hwnd);
}
