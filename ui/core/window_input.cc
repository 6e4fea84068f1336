// ui::Window::DoHandleMessage: message filters first, then mouse, keyboard,
// touch, pointer, focus, cursor, tooltip, paint, size and close messages
// turned into events for the controls of the window's tree, and the deletion
// of queued controls.
//
// Touch and pointer input decode their system records here and hand a plain
// sample to HandleTouchSample / HandlePointerSample, which tests call
// directly because Wine never produces that input.

#include <windows.h>

#include <windowsx.h>

#include <vector>

#include "ui/box/box.h"
#include "ui/control/control.h"
#include "ui/control/rich_edit.h"
#include "ui/core/event_args.h"
#include "ui/core/own_notification.h"
#include "ui/core/test_seam.h"
#include "ui/core/tooltip_text.h"
#include "ui/core/user32_entries.h"
#include "ui/core/window.h"
#include "ui/core/window_shadow_box.h"

namespace ui {

namespace {

// The system's touch record (TOUCHINPUT) as the 64-bit ABI lays it out.
struct TouchRecord {
  // The position comes in hundredths of a screen pixel, unlike the whole pixels of PointerInfo;
  // HandleTouchMessage divides before use.
  LONG x;
  LONG y;
  HANDLE source;
  DWORD id;
  DWORD flags;
  DWORD mask;
  DWORD time;
  ULONG_PTR extra;
  DWORD contact_x;
  DWORD contact_y;
};
// Two LONGs (8), the handle (8), four DWORDs (16), the pointer-sized extra (8) and two DWORDs (8)
// make 48. The system is handed this size with the buffer, so the fields must keep their order and
// widths. A 32-bit build would get 40 and stop here.
static_assert(sizeof(TouchRecord) == 48, "TOUCHINPUT is 48 bytes");

// POINTER_INFO and the two records that start with it, which the headers of
// the targeted system version do not declare.
struct PointerInfo {
  DWORD type;
  UINT32 id;
  UINT32 frame_id;
  UINT32 flags;
  HANDLE source_device;
  HWND target;
  POINT pixel_location;
  POINT himetric_location;
  POINT pixel_location_raw;
  POINT himetric_location_raw;
  DWORD time;
  UINT32 history_count;
  INT32 input_data;
  DWORD key_states;
  UINT64 performance_count;
  INT32 button_change;
};
struct PointerTouchInfo {
  PointerInfo info;
  UINT32 touch_flags;
  UINT32 touch_mask;
  RECT contact;
  RECT contact_raw;
  UINT32 orientation;
  UINT32 pressure;
};
struct PointerPenInfo {
  PointerInfo info;
  UINT32 pen_flags;
  UINT32 pen_mask;
  UINT32 pressure;
  UINT32 rotation;
  INT32 tilt_x;
  INT32 tilt_y;
};
// The fields end at 92 bytes; the 64-bit members round the record up to 96. The touch record adds
// 48 to that and the pen record 24, so a slip in this layout would shift their pressure fields
// too.
static_assert(sizeof(PointerInfo) == 96, "POINTER_INFO is 96 bytes");
static_assert(sizeof(PointerTouchInfo) == 144, "POINTER_TOUCH_INFO is 144 bytes");
static_assert(sizeof(PointerPenInfo) == 120, "POINTER_PEN_INFO is 120 bytes");

constexpr UINT kWmTouch = 0x0240;
constexpr UINT kWmPointerUpdate = 0x0245;
constexpr UINT kWmPointerDown = 0x0246;
constexpr UINT kWmPointerUp = 0x0247;
constexpr UINT kWmPointerLeave = 0x024A;
constexpr UINT kWmPointerCaptureChanged = 0x024C;
// The high word of a pointer message's wParam holds flags and the low word the pointer id, so the
// primary flag 0x2000 appears here shifted up by 16 bits.
constexpr WPARAM kPointerPrimary = 0x20000000;
constexpr DWORD kPointerTypeTouch = 2;
constexpr DWORD kPointerTypePen = 3;
constexpr DWORD kTouchDown = 0x0002;
constexpr DWORD kTouchMove = 0x0001;
constexpr DWORD kTouchUp = 0x0004;
// Serves both as the tooltip's initial delay and as the hover time asked of the system while no
// tooltip window exists yet.
constexpr UINT kDefaultHoverMs = 200;
// Added to a child window's notification when it is sent back to that child, so the child can tell
// it from a message of its own: WM_COMMAND (0x0111) returns as 0x2111.
constexpr UINT kReflectionOffset = 8192;

Point PointFromLParam(LPARAM lparam) {
  // The macros sign-extend each half, which matters on a monitor left of or above the primary one:
  // a low word of 0xFFF6 is -10, not 65526.
  return Point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
}

// Whether the focused control takes the Tab key itself instead of moving the
// focus.
// Rich edit
bool WantsTab(Control* control) {
  // A null control or one of another class gives a null cast, and Tab then moves the focus.
  auto* edit = dynamic_cast<RichEdit*>(control);
  return edit != nullptr && edit->WantsTab();
}

}  // namespace

Point Window::ScreenToClientPoint(const Point& screen) const {
  POINT p{screen.x, screen.y};
  ::ScreenToClient(hwnd_, &p);
  return Point{p.x, p.y};
}

// Moves the hover to the control under the point, sending the leave before the enter. False means
// that control belongs to another window: hover_ then stays as it was, and callers send no move. A
// point over no control still returns true, so a control being dragged keeps getting its moves.
bool Window::UpdateHover(const Point& point, WPARAM wparam, LPARAM lparam) {
  under_mouse_ = FindControlAt(point);
  if (under_mouse_ && under_mouse_->GetWindow() != this)
    return false;
  if (hover_ && hover_ != under_mouse_) {
    Control* leaving = hover_;
    // Cleared before the leave event goes out, so code run by that event no longer finds the
    // control as the hovered one. It also lets the enter test below pass for the new control.
    hover_ = nullptr;
    SendEvent(leaving, kEvMouseLeave, point);
    if (tooltip_)
      ::SendMessageW(tooltip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool_info_));
  }
  if (under_mouse_ && under_mouse_ != hover_) {
    hover_ = under_mouse_;
    SendEvent(hover_, kEvMouseEnter, point, 0, wparam, lparam);
  }
  return true;
}

void Window::ShowTooltip(Control* control) {
  // Held in a member because tool_info_ points into its buffer, and tool_info_ is sent again
  // later, when UpdateHover or WM_MOUSELEAVE hides the tip. A local string would leave that
  // pointer dangling.
  tooltip_text_ = control->GetToolTipText();
  tool_info_ = TOOLINFOW{};
  tool_info_.cbSize = sizeof(TOOLINFOW);
  tool_info_.uFlags = TTF_IDISHWND;
  // A tip whose first strong letter reads right to left is drawn in that
  // reading order (numbers and "KB/S" inside it too): the flag asks the
  // system, which Wine does not heed; tooltip_text draws it then.
  if (TipReadsRightToLeft(tooltip_text_))
    tool_info_.uFlags |= TTF_RTLREADING;
  tool_info_.hwnd = hwnd_;
  // The window itself is the one tool registered, whatever control is hovered. The id stays the
  // same from call to call, so TTM_SETTOOLINFOW below finds the tool that was added once and only
  // swaps its text and rectangle.
  tool_info_.uId = reinterpret_cast<UINT_PTR>(hwnd_);
  tool_info_.hinst = ::GetModuleHandleW(nullptr);
  tool_info_.lpszText = const_cast<wchar_t*>(tooltip_text_.c_str());
  tool_info_.rect = control->GetPos(true).ToRECT();
  // The tip window is made at the first hover that needs it and then reused. If creation fails,
  // tooltip_ stays null and the next hover tries again.
  if (!tooltip_) {
    tooltip_ =
        ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_,
                          nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (!tooltip_)
      return;
    DrawTipTextInReadingOrder(tooltip_);
    ::SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool_info_));
    ::SendMessageW(tooltip_, TTM_SETDELAYTIME, TTDT_INITIAL, kDefaultHoverMs);
  }
  ::SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, control->GetToolTipWidth());
  ::SendMessageW(tooltip_, TTM_SETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool_info_));
  ::SendMessageW(tooltip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool_info_));
}

// Runs one touch through down, move and up, with touch_ naming the control that took the down.
// False means the sample was dropped: another kind of input is in progress, the finger has not
// moved, or there is no control to receive it.
bool Window::HandleTouchSample(const TouchSample& sample, LPARAM lparam) {
  const Point point = ScreenToClientPoint(sample.screen_point);
  // The flags are tested in this order and one branch runs, so a sample with both the down and the
  // move bit counts as a down.
  if (sample.flags & kTouchDown) {
    // Mouse, touch and pointer input exclude one another: while one of them holds a control, a new
    // press of another kind is refused. Otherwise one gesture reported in two ways would press
    // twice.
    if (pressed_ || pointer_)
      return false;
    ::SetFocus(hwnd_);
    last_touch_point_ = point;
    Control* target = FindControlAt(point);
    if (!target || target->GetWindow() != this)
      return false;
    touch_ = target;
    target->SetFocus();
    SetCapture();
    SendEvent(touch_, kEvTouchDown, point, 0, 0, lparam);
  } else if (sample.flags & kTouchMove) {
    // A resting finger can go on reporting the same place. Comparing with the last point drops
    // those samples, including a first move that repeats the down's position.
    if (pressed_ || pointer_ || (point.x == last_touch_point_.x && point.y == last_touch_point_.y))
      return false;
    last_touch_point_ = point;
    if (touch_ && UpdateHover(point, 0, 0))
      SendEvent(touch_, kEvTouchMove, point);
  } else if (sample.flags & kTouchUp) {
    last_touch_point_ = point;
    // Released before the target test, so an up that has no matching down still gives the capture
    // back.
    ReleaseCapture();
    if (!touch_)
      return false;
    // touch_ is cleared after the event, not before: while the control handles its release, mouse
    // and pointer messages still see a touch in progress and stay out.
    Control* target = touch_;
    SendEvent(target, kEvTouchUp, point, 0, 0, lparam);
    touch_ = nullptr;
  }
  return true;
}

// The return value is 0 on each path; what counts is `handled`. When it stays false,
// WindowImplBase::HandleMessage passes the message on to the previous window procedure, and the
// system's default handling can turn pointer input into mouse messages.
LRESULT Window::HandlePointerSample(const PointerSample& sample, LPARAM lparam, bool& handled) {
  // Further fingers of a multi-touch gesture are swallowed here, so they neither press a control
  // nor come back as mouse input.
  if (!sample.primary) {
    handled = true;
    return 0;
  }
  const Point point = ScreenToClientPoint(sample.screen_point);
  switch (sample.message) {
    case kWmPointerUpdate:
      if (pressed_ || touch_) {
        handled = true;
        return 0;
      }
      last_mouse_point_ = point;
      // A pen hovering without contact has no pointer_, so it updates the last point but moves no
      // hover and sends no event.
      if (pointer_ && UpdateHover(point, 0, 0))
        SendEvent(pointer_, kEvPointerMove, point, 0, 0, 0, sample.pressure);
      break;
    case kWmPointerDown: {
      if (pressed_ || touch_) {
        handled = true;
        return 0;
      }
      ::SetFocus(hwnd_);
      last_mouse_point_ = point;
      Control* target = FindControlAt(point);
      if (!target || target->GetWindow() != this)
        return 0;
      pointer_ = target;
      target->SetFocus();
      SetCapture();
      SendEvent(pointer_, kEvPointerDown, point, 0, 0, lparam, sample.pressure);
      break;
    }
    // These messages can follow one another for a single contact. The first one sends the up event
    // and clears pointer_; a later one finds it null and sends nothing, so a press gets one
    // release.
    default:  // up, leave, capture changed
      last_mouse_point_ = point;
      ReleaseCapture();
      if (pointer_) {
        Control* target = pointer_;
        SendEvent(target, kEvPointerUp, point, 0, 0, lparam, sample.pressure);
        pointer_ = nullptr;
      }
      break;
  }
  // Only a control that asks for pointer input keeps the message from default handling. For others
  // it goes on and may return as mouse messages, which the mouse cases ignore while pointer_ is
  // set.
  if (pointer_ && pointer_->IsReceivePointer())
    handled = true;
  return 0;
}

// The result counts only when `handled` is true; WindowImplBase::HandleMessage otherwise discards
// it and calls the previous window procedure. Many cases below send their event and leave
// `handled` false on purpose, so that the system's own processing follows.
LRESULT Window::DoHandleMessage(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) {
  handled = false;
  if (message == TestSeam::Message() && TestSeam::Answer(this, wparam, lparam)) {
    handled = true;
    return 1;
  }
  // A notification that is not this window's own reaches nobody, filters
  // included: its lParam is no header anyone here may read.
  const NMHDR* notification = message == WM_NOTIFY ? OwnNotification(hwnd_, lparam) : nullptr;
  if (message == WM_NOTIFY && !notification) {
    handled = true;
    return 0;
  }
  // A copy: a filter may remove itself (or another) while being asked.
  const std::vector<IUIMessageFilter*> filters = filters_;
  for (IUIMessageFilter* filter : filters) {
    bool filter_handled = false;
    LRESULT result = filter->MessageHandler(message, wparam, lparam, filter_handled);
    // The first filter to claim a message ends the walk, except for mouse moves. Those always
    // reach the code below, because hover, leave tracking and dragging would go stale if a filter
    // could swallow them.
    if (filter_handled && message != WM_MOUSEMOVE) {
      handled = true;
      return result;
    }
  }

  switch (message) {
    case WM_SIZE: {
      if (focus_)
        SendEvent(focus_, kEvWindowSize, Point());
      if (root_)
        root_->Relayout();
      // Minimising matches neither value, so the shadow keeps its last form until the window is
      // restored or maximised.
      if (shadow_.attached && shadow_.box && (wparam == SIZE_MAXIMIZED || wparam == SIZE_RESTORED))
        ApplyShadowForSize(wparam == SIZE_MAXIMIZED);
      handled = true;
      return 0;
    }
    case WM_KILLFOCUS: {
      last_mouse_point_ = PointFromLParam(lparam);
      Control* target = GetLastPressedControl();
      // Once the focus is gone the button's release may never arrive here. A control that asks for
      // it is sent one now; for others the press is forgotten without an event.
      if (target && target->IsReleaseOnFocusLoss()) {
        ReleaseCapture();
        SendEvent(target, kEvButtonUp, last_mouse_point_, 0, wparam, lparam);
      }
      // All three are cleared together. One left set would make the tests at the start of the
      // other kinds of input refuse them from then on.
      pressed_ = nullptr;
      touch_ = nullptr;
      pointer_ = nullptr;
      return 0;
    }
    case WM_PAINT:
      Paint();
      handled = true;
      return 0;
    case WM_TIMER:
      if (wparam != kResampleFollowUpTimer)
        return 0;
      OnResampleFollowUpTimer();
      handled = true;
      return 0;
    case WM_SHOWWINDOW:
      OnShowChanged(wparam != FALSE);
      return 0;
    // Controls still hovered or held get their leave or release while the tree exists; touch and
    // pointer holders get a plain button-up here too. `handled` stays false, so the default
    // procedure goes on to destroy the window.
    case WM_CLOSE: {
      if (hover_)
        SendEvent(hover_, kEvMouseLeave, Point());
      if (pressed_)
        SendEvent(pressed_, kEvButtonUp, Point());
      if (touch_)
        SendEvent(touch_, kEvButtonUp, Point());
      if (pointer_)
        SendEvent(pointer_, kEvButtonUp, Point());
      SetFocusControl(nullptr);
      // The owner is focused before this window goes away; otherwise the system would choose for
      // itself which window comes next.
      if (HWND owner = ::GetWindow(hwnd_, GW_OWNER))
        ::SetFocus(owner);
      return 0;
    }
    case WM_ERASEBKGND:
      handled = true;
      // Nonzero tells the system the background is done. WM_PAINT draws the window, and an erase
      // before it would show as flicker.
      return 1;
    case WM_SETCURSOR: {
      // Outside the client area the default procedure picks the cursor, such as the sizing arrows
      // for the borders reported by HitTest.
      if (LOWORD(lparam) != HTCLIENT)
        return 0;
      // During a press the cursor is frozen: the message is claimed but no control is asked, so
      // dragging across other controls does not change it.
      if (pressed_ || touch_ || pointer_) {
        handled = true;
        return 0;
      }
      POINT cursor = {};
      ::GetCursorPos(&cursor);
      ::ScreenToClient(hwnd_, &cursor);
      last_mouse_point_ = Point{cursor.x, cursor.y};
      Control* target = FindControlAt(last_mouse_point_);
      if (!target)
        return 0;
      SendEvent(target, kEvSetCursor, last_mouse_point_, 0, wparam, lparam);
      // Claimed so that the default procedure does not put the class cursor back over the one the
      // control chose.
      handled = true;
      return 0;
    }
    case WM_NOTIFY:
      // Checked above: from this window or one of its children.
      return ::SendMessageW(notification->hwndFrom, message + kReflectionOffset, wparam, lparam);
    case WM_CONTEXTMENU: {
      last_mouse_point_ = ScreenToClientPoint(PointFromLParam(lparam));
      // A press is still held at this point when the right button caused the message, because
      // WM_RBUTTONUP leaves pressed_ set. With nothing pressed, no menu event is sent.
      if (!pressed_)
        return 0;
      ReleaseCapture();
      Control* target = pressed_;
      SendEvent(target, kEvInnerMenu, last_mouse_point_, 0, wparam,
                reinterpret_cast<LPARAM>(target));
      pressed_ = nullptr;
      return 0;
    }
    case WM_KEYDOWN: {
      if (!focus_)
        return 0;
      if (wparam == VK_TAB) {
        // An edit that wants Tab keeps the focus, and no key event is sent to it from here; the
        // message simply stays unhandled.
        if (focus_->IsVisible() && focus_->IsEnabled() && WantsTab(focus_))
          return 0;
        // GetKeyState is negative while the key is down, so plain Tab passes true (forward) and
        // Shift+Tab passes false (back).
        SetNextTabControl(::GetKeyState(VK_SHIFT) >= 0);
        return 1;
      }
      // Remembered so that the key-up goes to the control that had the key-down, even if handling
      // it moved the focus. A key-up whose key-down went elsewhere finds null and is dropped.
      key_down_ = focus_;
      SendEvent(key_down_, kEvKeyDown, Point(), static_cast<wchar_t>(LOWORD(wparam)), wparam,
                lparam);
      return 0;
    }
    case WM_KEYUP: {
      if (!key_down_)
        return 0;
      Control* target = key_down_;
      SendEvent(target, kEvKeyUp, Point(), static_cast<wchar_t>(LOWORD(wparam)), wparam, lparam);
      key_down_ = nullptr;
      return 0;
    }
    case WM_CHAR:
      if (focus_)
        SendEvent(focus_, kEvChar, Point(), static_cast<wchar_t>(LOWORD(wparam)), wparam, lparam);
      return 0;
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
      if (focus_) {
        SendEvent(focus_, message == WM_IME_STARTCOMPOSITION ? kEvImeStart : kEvImeEnd, Point(),
                  static_cast<wchar_t>(LOWORD(wparam)), wparam, lparam);
      }
      return 0;
    case WM_COMMAND:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      // A command from a menu or an accelerator carries no control window, so there is nobody to
      // send it back to and it is left to default handling.
      if (lparam == 0)
        return 0;
      handled = true;
      return ::SendMessageW(reinterpret_cast<HWND>(lparam), message + kReflectionOffset, wparam,
                            lparam);
    case WM_MOUSEMOVE: {
      // The system also makes mouse messages out of touch and pen input; while one of those holds
      // a control, the move has already been delivered as its own event.
      if (touch_ || pointer_)
        return 0;
      // A tracking request is used up by the notice it produces. The flag avoids asking again on
      // each move, and WM_MOUSEHOVER and WM_MOUSELEAVE clear it so that the next move renews the
      // request.
      if (!mouse_tracking_) {
        TRACKMOUSEEVENT track = {};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_HOVER | TME_LEAVE;
        track.hwndTrack = hwnd_;
        track.dwHoverTime =
            tooltip_
                ? static_cast<DWORD>(::SendMessageW(tooltip_, TTM_GETDELAYTIME, TTDT_INITIAL, 0))
                : kDefaultHoverMs;
        ::TrackMouseEvent(&track);
        mouse_tracking_ = true;
      }
      const Point point = PointFromLParam(lparam);
      last_mouse_point_ = point;
      if (!UpdateHover(point, wparam, lparam))
        return 0;
      // A pressed control keeps receiving moves after the cursor has left it, which is what
      // dragging relies on.
      Control* target = pressed_ ? pressed_ : under_mouse_;
      if (target)
        SendEvent(target, kEvMouseMove, point, 0, wparam, lparam);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
      if (touch_ || pointer_)
        return 0;
      ::SetFocus(hwnd_);
      const Point point = PointFromLParam(lparam);
      last_mouse_point_ = point;
      Control* target = FindControlAt(point);
      if (!target || target->GetWindow() != this)
        return 0;
      pressed_ = target;
      // A double click follows a first press that already set the focus, so the focus is not set
      // again.
      if (message != WM_LBUTTONDBLCLK)
        target->SetFocus();
      // With the capture held, a release outside the window still arrives here; without it
      // pressed_ could stay set after the button is up.
      SetCapture();
      const EventType type = message == WM_LBUTTONDOWN     ? kEvButtonDown
                             : message == WM_LBUTTONDBLCLK ? kEvInnerDoubleClick
                                                           : kEvRButtonDown;
      SendEvent(pressed_, type, point, 0, wparam, lparam);
      return 0;
    }
    case WM_LBUTTONUP: {
      const Point point = PointFromLParam(lparam);
      last_mouse_point_ = point;
      ReleaseCapture();
      // The release goes to the control that took the press, not to the one now under the cursor;
      // the event's point shows whether the cursor is still over it.
      if (Control* target = pressed_) {
        SendEvent(target, kEvButtonUp, point, 0, wparam, lparam);
        pressed_ = nullptr;
      }
      return 0;
    }
    case WM_RBUTTONUP: {
      const Point point = PointFromLParam(lparam);
      last_mouse_point_ = point;
      ReleaseCapture();
      // pressed_ is kept, unlike after the left button. The unhandled message goes on to the
      // default procedure, which answers it with WM_CONTEXTMENU, and that case needs the pressed
      // control and clears it.
      if (pressed_)
        SendEvent(pressed_, kEvRButtonUp, point, 0, wparam, lparam);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // Wheel messages carry screen coordinates, while the button and move messages carry client
      // ones.
      last_mouse_point_ = ScreenToClientPoint(PointFromLParam(lparam));
      Control* target = FindControlAt(last_mouse_point_);
      if (target && target->GetWindow() == this) {
        // The delta is signed: a high word of 0xFF88 is -120, one notch towards the user. Widening
        // it to WPARAM keeps the sign for a receiver that casts back to int.
        const int delta = static_cast<int16_t>(HIWORD(wparam));
        SendEvent(target, kEvScrollWheel, Point(), 0, static_cast<WPARAM>(delta), lparam);
      }
      return 0;
    }
    case kWmTouch:
      return HandleTouchMessage(wparam, lparam);
    case kWmPointerUpdate:
    case kWmPointerDown:
    case kWmPointerUp:
    case kWmPointerLeave:
    case kWmPointerCaptureChanged:
      return HandlePointerMessage(message, wparam, lparam, handled);
    case WM_MOUSEHOVER: {
      // The hover notice has used up the tracking request; clearing the flag lets the next move
      // ask for a new one.
      mouse_tracking_ = false;
      const Point point = PointFromLParam(lparam);
      Control* target = FindControlAt(point);
      if (!target)
        return 0;
      if (hover_)
        SendEvent(hover_, kEvMouseHover, point);
      // The hover event may have destroyed the control found.
      if (Control* again = FindControlAt(point))
        ShowTooltip(again);
      handled = true;
      return 0;
    }
    case WM_MOUSELEAVE:
      if (tooltip_)
        ::SendMessageW(tooltip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool_info_));
      // The hover ends whether or not a hover notice came first (which
      // clears the tracking flag while the system still reports the leave):
      // a control left for the caption strip or for a window opened over
      // this one would otherwise stay lit.
      // The flag stays set through the move at (-1, -1), so that move does
      // not ask for tracking again from outside the window.
      mouse_tracking_ = true;
      ::SendMessageW(hwnd_, WM_MOUSEMOVE, 0, static_cast<LPARAM>(-1));
      mouse_tracking_ = false;
      return 0;
    case kMsgDeleteQueuedControls:
      DeleteQueuedControls();
      return 0;
    default:
      return 0;
  }
}

LRESULT Window::HandleTouchMessage(WPARAM wparam, LPARAM lparam) {
  const User32Entries& user32 = User32Entries::Get();
  // Either entry can be null, and touch messages are then left to default handling.
  if (!user32.get_touch_input_info || !user32.close_touch_input_handle)
    return 0;
  const UINT count = LOWORD(wparam);
  HANDLE input = reinterpret_cast<HANDLE>(lparam);
  if (count != 0) {
    std::vector<TouchRecord> records(count);
    // All records are fetched, but only the first is used, so a second finger in the same message
    // has no effect. A first record with id 0 is skipped.
    if (user32.get_touch_input_info(input, count, records.data(), sizeof(TouchRecord)) == 1 &&
        records[0].id != 0) {
      TouchSample sample;
      // Hundredths become whole pixels, with the fraction cut off: 12345 gives 123.
      sample.screen_point = Point{records[0].x / 100, records[0].y / 100};
      sample.flags = records[0].flags;
      if (!HandleTouchSample(sample, lparam))
        return 0;
    }
  }
  user32.close_touch_input_handle(input);
  return 0;
}

LRESULT Window::HandlePointerMessage(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) {
  PointerSample sample;
  sample.message = message;
  sample.primary = (wparam & kPointerPrimary) != 0;
  // Passed on before any system query: HandlePointerSample swallows a non-primary pointer without
  // looking at its position or pressure.
  if (!sample.primary)
    return HandlePointerSample(sample, lparam, handled);
  const User32Entries& user32 = User32Entries::Get();
  if (!user32.get_pointer_type || !user32.get_pointer_touch_info || !user32.get_pointer_pen_info)
    return 0;
  const UINT32 id = LOWORD(wparam);
  DWORD type = 0;
  if (!user32.get_pointer_type(id, &type))
    return 0;
  POINT location = {};
  UINT32 pressure = 0;
  if (type == kPointerTypeTouch) {
    PointerTouchInfo info = {};
    if (!user32.get_pointer_touch_info(id, &info))
      return 0;
    // Both record kinds begin with PointerInfo, so the position is read the same way, but each
    // keeps its pressure at an offset of its own.
    location = info.info.pixel_location;
    pressure = info.pressure;
  } else if (type == kPointerTypePen) {
    PointerPenInfo info = {};
    if (!user32.get_pointer_pen_info(id, &info))
      return 0;
    location = info.info.pixel_location;
    pressure = info.pressure;
  } else {
    // Other pointer types, the mouse among them, stay unhandled, so they arrive as ordinary mouse
    // messages instead.
    return 0;
  }
  sample.screen_point = Point{location.x, location.y};
  // The system reports pressure from 0 to 1024; controls get it as a fraction, so 512 becomes 0.5.
  // A device that reports no pressure gives 0.
  sample.pressure = static_cast<float>(pressure) / 1024.0f;
  return HandlePointerSample(sample, lparam, handled);
}

}  // namespace ui
