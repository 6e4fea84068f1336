// The offscreen browser control's window input: a windowless browser gets no
// window messages, so the control, registered as a message filter of its
// framework window, turns the window's key, mouse, wheel, capture and cursor
// messages into the runtime's input events for its browser. Thread 0, inside
// the window's message handling.
#include <windowsx.h>

#include "browser/cef_control.h"

namespace pux_comp {
namespace {

bool KeyDown(int key) {
  return ::GetKeyState(key) < 0;
}

bool Toggled(int key) {
  return (::GetKeyState(key) & 1) != 0;
}

POINT PointOf(LPARAM lparam) {
  return POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
}

}  // namespace

uint32_t CefControl::MouseEventFlags(WPARAM wparam) {
  uint32_t flags = 0;
  if (wparam & MK_SHIFT)
    flags |= EVENTFLAG_SHIFT_DOWN;
  if (wparam & MK_CONTROL)
    flags |= EVENTFLAG_CONTROL_DOWN;
  if (KeyDown(VK_MENU))
    flags |= EVENTFLAG_ALT_DOWN;
  if (wparam & MK_LBUTTON)
    flags |= EVENTFLAG_LEFT_MOUSE_BUTTON;
  if (wparam & MK_MBUTTON)
    flags |= EVENTFLAG_MIDDLE_MOUSE_BUTTON;
  if (wparam & MK_RBUTTON)
    flags |= EVENTFLAG_RIGHT_MOUSE_BUTTON;
  if (Toggled(VK_NUMLOCK))
    flags |= EVENTFLAG_NUM_LOCK_ON;
  if (Toggled(VK_CAPITAL))
    flags |= EVENTFLAG_CAPS_LOCK_ON;
  return flags;
}

uint32_t CefControl::KeyEventFlags(WPARAM wparam, LPARAM lparam) {
  uint32_t flags = 0;
  if (KeyDown(VK_SHIFT))
    flags |= EVENTFLAG_SHIFT_DOWN;
  if (KeyDown(VK_CONTROL))
    flags |= EVENTFLAG_CONTROL_DOWN;
  if (KeyDown(VK_MENU))
    flags |= EVENTFLAG_ALT_DOWN;
  if (Toggled(VK_NUMLOCK))
    flags |= EVENTFLAG_NUM_LOCK_ON;
  if (Toggled(VK_CAPITAL))
    flags |= EVENTFLAG_CAPS_LOCK_ON;
  const bool extended = (lparam & (1 << 24)) != 0;
  switch (wparam) {
    case VK_RETURN:
      // Enter on the numeric pad is the extended one.
      if (extended)
        flags |= EVENTFLAG_IS_KEY_PAD;
      break;
    case VK_INSERT:
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT:
      // The pad's own keys (Num Lock off) are the ones without the extended
      // bit; the separate cursor block sets it.
      if (!extended)
        flags |= EVENTFLAG_IS_KEY_PAD;
      break;
    case VK_NUMLOCK:
    case VK_NUMPAD0:
    case VK_NUMPAD1:
    case VK_NUMPAD2:
    case VK_NUMPAD3:
    case VK_NUMPAD4:
    case VK_NUMPAD5:
    case VK_NUMPAD6:
    case VK_NUMPAD7:
    case VK_NUMPAD8:
    case VK_NUMPAD9:
    case VK_DIVIDE:
    case VK_MULTIPLY:
    case VK_SUBTRACT:
    case VK_ADD:
    case VK_DECIMAL:
    case VK_CLEAR:
      flags |= EVENTFLAG_IS_KEY_PAD;
      break;
    case VK_SHIFT:
      if (KeyDown(VK_LSHIFT))
        flags |= EVENTFLAG_IS_LEFT;
      else if (KeyDown(VK_RSHIFT))
        flags |= EVENTFLAG_IS_RIGHT;
      break;
    case VK_CONTROL:
      if (KeyDown(VK_LCONTROL))
        flags |= EVENTFLAG_IS_LEFT;
      else if (KeyDown(VK_RCONTROL))
        flags |= EVENTFLAG_IS_RIGHT;
      break;
    case VK_MENU:
      if (KeyDown(VK_LMENU))
        flags |= EVENTFLAG_IS_LEFT;
      else if (KeyDown(VK_RMENU))
        flags |= EVENTFLAG_IS_RIGHT;
      break;
    case VK_LWIN:
      flags |= EVENTFLAG_IS_LEFT;
      break;
    case VK_RWIN:
      flags |= EVENTFLAG_IS_RIGHT;
      break;
    default:
      break;
  }
  return flags;
}

void CefControl::ForwardWheel(WPARAM wparam, LPARAM lparam, bool& handled) {
  // The wheel's point is on the screen: over another window (a menu above
  // the control, say) the page must not scroll.
  POINT point = PointOf(lparam);
  if (!window_ || ::WindowFromPoint(point) != window_->GetHWND())
    return;
  ::ScreenToClient(window_->GetHWND(), &point);
  const ui::Rect pos = GetPos();
  const RECT rect{pos.left, pos.top, pos.right, pos.bottom};
  if (!::PtInRect(&rect, point))
    return;
  CefRefPtr<CefBrowser> browser = ActiveBrowser();
  if (!browser)
    return;
  CefMouseEvent event;
  event.x = point.x - pos.left;
  event.y = point.y - pos.top;
  event.modifiers = MouseEventFlags(wparam);
  const int delta = GET_WHEEL_DELTA_WPARAM(wparam);
  if (KeyDown(VK_SHIFT))
    browser->GetHost()->SendMouseWheelEvent(event, delta, 0);
  else
    browser->GetHost()->SendMouseWheelEvent(event, 0, delta);
  handled = true;
}

LRESULT CefControl::MessageHandler(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) {
  handled = false;
  if (!IsVisible() || !IsEnabled() || !window_)
    return 0;
  CefRefPtr<CefBrowser> browser = ActiveBrowser();
  if (!browser)
    return 0;
  CefRefPtr<CefBrowserHost> host = browser->GetHost();
  if (!host)
    return 0;

  const ui::Rect pos = GetPos();
  const RECT rect{pos.left, pos.top, pos.right, pos.bottom};
  const POINT point = PointOf(lparam);
  const bool inside = ::PtInRect(&rect, point) != FALSE;
  CefMouseEvent mouse;
  mouse.x = point.x - pos.left;
  mouse.y = point.y - pos.top;

  switch (message) {
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
      host->SendCaptureLostEvent();
      handled = true;
      break;

    case WM_SETCURSOR: {
      // The page sets its own cursor (the handler applies it); the
      // framework's cursor must not overwrite it inside the control.
      POINT cursor = {};
      ::GetCursorPos(&cursor);
      ::ScreenToClient(window_->GetHWND(), &cursor);
      if (::PtInRect(&rect, cursor)) {
        window_->CallPreviousWndProc(message, wparam, lparam);
        handled = true;
      }
      break;
    }

    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR: {
      if (!IsFocused())
        break;
      CefKeyEvent key;
      if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)
        key.type = KEYEVENT_RAWKEYDOWN;
      else if (message == WM_KEYUP || message == WM_SYSKEYUP)
        key.type = KEYEVENT_KEYUP;
      else
        key.type = KEYEVENT_CHAR;
      key.windows_key_code = static_cast<int>(wparam);
      key.native_key_code = static_cast<int>(lparam);
      key.is_system_key =
          message == WM_SYSKEYDOWN || message == WM_SYSKEYUP || message == WM_SYSCHAR;
      key.modifiers = KeyEventFlags(wparam, lparam);
      host->SendKeyEvent(key);
      handled = true;
      break;
    }

    case WM_MOUSEMOVE:
      if (inside || window_->IsCaptured()) {
        mouse.modifiers = MouseEventFlags(wparam);
        host->SendMouseMoveEvent(mouse, false);
      }
      break;

    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      if (!inside)
        break;
      // Focus first, so the keys that follow the click reach the page.
      SetFocus();
      mouse.modifiers = MouseEventFlags(wparam);
      const cef_mouse_button_type_t button = message == WM_LBUTTONDOWN   ? MBT_LEFT
                                             : message == WM_RBUTTONDOWN ? MBT_RIGHT
                                                                         : MBT_MIDDLE;
      host->SendMouseClickEvent(mouse, button, false, 1);
      break;
    }

    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
      // A drag that ends outside the control still ends in the page.
      if (inside || window_->IsCaptured()) {
        mouse.modifiers = MouseEventFlags(wparam);
        host->SendMouseClickEvent(mouse, message == WM_LBUTTONUP ? MBT_LEFT : MBT_MIDDLE, true, 1);
      }
      break;

    case WM_RBUTTONUP:
      if (inside || window_->IsCaptured()) {
        // Sent in window client coordinates, as the runtime's context menu
        // placement has always received it.
        CefMouseEvent client;
        client.x = point.x;
        client.y = point.y;
        client.modifiers = MouseEventFlags(wparam);
        host->SendMouseClickEvent(client, MBT_RIGHT, true, 1);
      }
      break;

    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      if (inside) {
        mouse.modifiers = MouseEventFlags(wparam);
        host->SendMouseClickEvent(mouse, MBT_LEFT, false, 2);
        handled = true;
      }
      break;

    case WM_MOUSEWHEEL:
      ForwardWheel(wparam, lparam, handled);
      break;

    case WM_MOUSELEAVE:
      // The system sends no point with it (lParam 0): the window's origin.
      if (inside) {
        mouse.modifiers = MouseEventFlags(wparam);
        host->SendMouseMoveEvent(mouse, true);
        handled = true;
      }
      break;

    default:
      break;
  }
  return 0;
}

}  // namespace pux_comp
