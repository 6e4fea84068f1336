#include "ui/core/window_impl_base.h"

#include <algorithm>
#include <set>

#include "ui/box/box.h"
#include "ui/box/layout.h"
#include "ui/control/button.h"
#include "ui/control/control.h"
#include "ui/control/rich_edit.h"
#include "ui/core/build_budget.h"
#include "ui/core/dpi_manager.h"
#include "ui/markup/markup_builder.h"
#include "ui/core/string_util.h"
#include "ui/core/ui_globals.h"
#include "ui/core/window_shadow_box.h"

namespace ui {

const wchar_t kSkinErrorCaption[] = L"Tessel";

namespace {

constexpr UINT kWmDpiChanged = 0x02E0;
// The skin path in the error text is cut to what a MAX_PATH buffer held.
constexpr size_t kMaxReportedPath = 259;
const wchar_t* const kCaptionButtons[] = {L"closebtn", L"minbtn", L"maxbtn", L"restorebtn"};

// Whether a press on `control` inside the caption strip drags the window.
// Buttons (and the classes made from them: check boxes, options) take their
// own press wherever their click is handled, and a rich edit lets its text be
// selected; any other control drags.
bool DragsWindow(Control* control) {
  if (!control)
    return false;
  return dynamic_cast<ButtonTemplate<Control>*>(control) == nullptr &&
         dynamic_cast<ButtonTemplate<Box>*>(control) == nullptr &&
         dynamic_cast<RichEdit*>(control) == nullptr;
}

// The standard caption buttons are wired only when they are buttons; a
// control of another class under one of these names is left alone.
bool IsCaptionButton(Control* control) {
  return dynamic_cast<ButtonTemplate<Control>*>(control) != nullptr;
}

// The windows of this thread that the system is moving or sizing (between
// WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE).
std::set<HWND>& WindowsInSizeMove() {
  thread_local std::set<HWND> windows;
  return windows;
}

// Follows the system's move and size loop of `hwnd`. Such a loop ends only on
// the button's release, Return or Escape; when its window is destroyed first
// (the launcher closing while a window is dragged) the release goes to no
// window of this thread, and the loop would wait for ever, holding the
// thread and its quit. An Escape for the thread ends it.
void FollowSizeMove(HWND hwnd, UINT message) {
  std::set<HWND>& windows = WindowsInSizeMove();
  if (message == WM_ENTERSIZEMOVE) {
    windows.insert(hwnd);
  } else if (message == WM_EXITSIZEMOVE) {
    windows.erase(hwnd);
  } else if (message == WM_DESTROY && windows.erase(hwnd) != 0) {
    ::PostThreadMessageW(::GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
  }
}

int32_t ClampExtent(int32_t measured, int32_t minimum, int32_t maximum) {
  int32_t value = std::max(measured, minimum);
  if (maximum >= 0)
    value = std::min(value, maximum);
  return value;
}

}  // namespace

LONG WindowImplBase::GetStyle() {
  return ::GetWindowLongW(GetHWND(), GWL_STYLE) & ~WS_CAPTION;
}

LRESULT WindowImplBase::MessageHandler(UINT, WPARAM, LPARAM, bool&) {
  return 0;
}

LRESULT WindowImplBase::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_ENTERSIZEMOVE || message == WM_EXITSIZEMOVE || message == WM_DESTROY)
    FollowSizeMove(GetHWND(), message);
  bool handled = true;
  LRESULT result = 0;
  switch (message) {
    case WM_CREATE:
      return OnCreate(message, wparam, lparam, handled);
    case WM_DESTROY:
      result = OnDestroy(message, wparam, lparam, handled);
      break;
    case WM_SIZE:
      result = OnSize(message, wparam, lparam, handled);
      break;
    case WM_SETFOCUS:
      result = OnSetFocus(message, wparam, lparam, handled);
      break;
    case WM_KILLFOCUS:
      result = OnKillFocus(message, wparam, lparam, handled);
      break;
    case WM_CLOSE:
      result = OnClose(message, wparam, lparam, handled);
      break;
    case WM_GETMINMAXINFO:
      result = OnGetMinMaxInfo(message, wparam, lparam, handled);
      break;
    case WM_WINDOWPOSCHANGING:
      result = OnWindowPosChanging(message, wparam, lparam, handled);
      break;
    case WM_NCCALCSIZE:
      result = OnNcCalcSize(message, wparam, lparam, handled);
      break;
    case WM_NCHITTEST:
      result = OnNcHitTest(message, wparam, lparam, handled);
      break;
    case WM_NCPAINT:
      result = OnNcPaint(message, wparam, lparam, handled);
      break;
    case WM_NCACTIVATE:
      result = OnNcActivate(message, wparam, lparam, handled);
      break;
    case WM_NCLBUTTONDBLCLK:
      result = OnNcLButtonDblClk(message, wparam, lparam, handled);
      break;
    case WM_KEYDOWN:
      result = OnKeyDown(message, wparam, lparam, handled);
      break;
    case WM_CHAR:
      result = OnChar(message, wparam, lparam, handled);
      break;
    case WM_SYSCOMMAND:
      result = OnSysCommand(message, wparam, lparam, handled);
      break;
    case WM_MOUSEMOVE:
      result = OnMouseMove(message, wparam, lparam, handled);
      break;
    case WM_LBUTTONDOWN:
      result = OnLButtonDown(message, wparam, lparam, handled);
      break;
    case WM_LBUTTONUP:
      result = OnLButtonUp(message, wparam, lparam, handled);
      break;
    case WM_MOUSEWHEEL:
      result = OnMouseWheel(message, wparam, lparam, handled);
      break;
    case WM_MOUSEHOVER:
      result = OnMouseHover(message, wparam, lparam, handled);
      break;
    case kWmDpiChanged:
      result = OnDpiChanged(message, wparam, lparam, handled);
      break;
    default:
      handled = false;
      break;
  }
  if (handled)
    return result;
  result = DoHandleMessage(message, wparam, lparam, handled);
  if (handled)
    return result;
  return CallPreviousWndProc(message, wparam, lparam);
}

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, bool& handled) {
  handled = true;
  ::SetWindowLongW(GetHWND(), GWL_STYLE, GetStyle());
  Window::InitWindow(GetHWND());
  Control* root = BuildSkin();
  if (!root)
    return -1;
  AttachRoot(root);
  InitWindow();

  Control* top = GetRoot();
  if (top->GetFixedWidth() == kSizeAuto || top->GetFixedHeight() == kSizeAuto) {
    const Size measured = top->MeasureSize(Size{99999, 99999});
    const int32_t width = ClampExtent(measured.width, top->GetMinWidth(), top->GetMaxWidth());
    const int32_t height = ClampExtent(measured.height, top->GetMinHeight(), top->GetMaxHeight());
    ::MoveWindow(GetHWND(), 0, 0, width, height, FALSE);
  }
  WireCaptionButtons();
  return 0;
}

Control* WindowImplBase::BuildSkin() {
  SetResourcePath(GetSkinFolder());
  const std::wstring skin_path = GetResourcePath() + GetSkinFile();
  MarkupBuilder builder;
  auto create = ToWeakCallback([this](const std::wstring& tag) { return CreateControl(tag); });
  Control* root = nullptr;
  {
    // The window's skin and every child box loaded into it later share one
    // budget.
    const ScopedBuildCharge charge(&BudgetOf(this));
    root = builder.Create(skin_path, create, this, nullptr, nullptr);
  }
  if (!root) {
    std::wstring shown = skin_path.substr(0, kMaxReportedPath);
    if (!builder.failure_reported())
      UiGlobals::ReportError(kSkinErrorCaption, L"Failed to load xml file " + shown);
    return nullptr;
  }
  return AttachShadow(root);
}

void WindowImplBase::WireCaptionButtons() {
  for (const wchar_t* name : kCaptionButtons) {
    Control* button = FindControlByName(name);
    if (IsCaptionButton(button)) {
      button->AttachEvent(kEvClick,
                          ToWeakCallback([this](EventArgs* args) { return OnButtonClick(args); }));
    }
  }
}

bool WindowImplBase::RebuildSkin() {
  if (!GetHWND())
    return false;
  // Nothing of the old skin may reach the new tree: its window classes, the
  // budget it spent, the shadow box it was wrapped in.
  ReleaseSkinControls();
  classes_.clear();
  ResetBudgetOf(this);
  Control* root = BuildSkin();
  if (!root) {
    // The old tree stays, bound again.
    OnSkinRebuilt();
    return false;
  }
  AttachRoot(root);
  if (shadow_.box && ::IsZoomed(GetHWND()))
    ApplyShadowForSize(true);
  WireCaptionButtons();
  OnSkinRebuilt();
  RequestPaint();
  return true;
}

bool WindowImplBase::OnButtonClick(EventArgs* args) {
  if (!args || !args->sender)
    return true;
  const std::wstring name = args->sender->GetName();
  if (name == L"closebtn") {
    Close(1);
  } else if (name == L"minbtn") {
    ::SendMessageW(GetHWND(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (name == L"maxbtn" || name == L"restorebtn") {
    const bool maximize = name == L"maxbtn";
    Control* max_button = FindControlByName(L"maxbtn");
    Control* restore_button = FindControlByName(L"restorebtn");
    if (max_button && restore_button) {
      max_button->SetVisibleAnimated(!maximize);
      restore_button->SetVisibleAnimated(maximize);
    }
    ::SendMessageW(GetHWND(), WM_SYSCOMMAND, maximize ? SC_MAXIMIZE : SC_RESTORE, 0);
  }
  return true;
}

LRESULT WindowImplBase::OnSysCommand(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) {
  handled = true;
  if ((wparam & 0xFFF0) == SC_CLOSE) {
    ::SendMessageW(GetHWND(), WM_CLOSE, 0, 0);
    return 0;
  }
  bool done = false;
  LRESULT result = DoHandleMessage(message, wparam, lparam, done);
  if (!done)
    result = CallPreviousWndProc(message, wparam, lparam);
  return result;
}

LRESULT WindowImplBase::HitTest(const Point& pt,
                                const Rect& r,
                                bool maximized,
                                const Rect& box,
                                const Rect& caption,
                                const std::function<bool()>& caption_passes) {
  if (!maximized) {
    if (pt.y < r.top + box.top) {
      if (pt.y < r.top)
        return HTCLIENT;
      if (pt.x < r.left + box.left && pt.x >= r.left)
        return HTTOPLEFT;
      if (pt.x > r.right - box.right && pt.x <= r.right)
        return HTTOPRIGHT;
      return HTTOP;
    }
    if (pt.y > r.bottom - box.bottom) {
      if (pt.y > r.bottom)
        return HTCLIENT;
      if (pt.x < r.left + box.left && pt.x >= r.left)
        return HTBOTTOMLEFT;
      if (pt.x > r.right - box.right && pt.x <= r.right)
        return HTBOTTOMRIGHT;
      return HTBOTTOM;
    }
    if (pt.x < r.left + box.left)
      return pt.x < r.left ? HTCLIENT : HTLEFT;
    if (pt.x > r.right - box.right)
      return pt.x > r.right ? HTCLIENT : HTRIGHT;
  }
  if (pt.x >= r.left + caption.left && pt.x < r.right - caption.right &&
      pt.y >= r.top + caption.top && pt.y < r.top + caption.bottom && caption_passes()) {
    return HTCAPTION;
  }
  return HTCLIENT;
}

LRESULT WindowImplBase::OnNcHitTest(UINT, WPARAM, LPARAM lparam, bool& handled) {
  handled = true;
  POINT screen{static_cast<int16_t>(LOWORD(lparam)), static_cast<int16_t>(HIWORD(lparam))};
  ::ScreenToClient(GetHWND(), &screen);
  const Point point{screen.x, screen.y};
  RECT client_rect = {};
  ::GetClientRect(GetHWND(), &client_rect);
  Rect r(client_rect);
  if (IsShadowAttached()) {
    const Rect pad = GetShadowCorner();
    r = Rect(r.left + pad.left, r.top + pad.top, r.right - pad.right, r.bottom - pad.bottom);
  }
  return HitTest(point, r, ::IsZoomed(GetHWND()) != FALSE, GetSizeBox(), GetCaptionRect(),
                 [this, point] { return DragsWindow(FindControlAt(point)); });
}

LRESULT WindowImplBase::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lparam, bool& handled) {
  handled = false;
  auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof(monitor);
  ::GetMonitorInfoW(::MonitorFromWindow(GetHWND(), MONITOR_DEFAULTTONEAREST), &monitor);
  RECT work = monitor.rcWork;
  ::OffsetRect(&work, -monitor.rcMonitor.left, -monitor.rcMonitor.top);
  const Rect max_rect = GetMaximizeInfo();
  if (max_rect.Width() > 0 && max_rect.Height() > 0) {
    info->ptMaxPosition.x = max_rect.left + work.left;
    info->ptMaxPosition.y = max_rect.top + work.top;
    info->ptMaxSize.x = max_rect.Width();
    info->ptMaxSize.y = max_rect.Height();
  } else {
    info->ptMaxPosition.x = work.left;
    info->ptMaxPosition.y = work.top;
    info->ptMaxSize.x = work.right - work.left;
    info->ptMaxSize.y = work.bottom - work.top;
  }
  const Rect pad = GetShadowCorner();
  const int32_t pad_h = pad.left + pad.right;
  const int32_t pad_v = pad.top + pad.bottom;
  if (GetMaxInfo().width != 0 && GetMaxInfo().width != pad_h)
    info->ptMaxTrackSize.x = GetMaxInfo().width;
  if (GetMaxInfo().height != 0 && GetMaxInfo().height != pad_v)
    info->ptMaxTrackSize.y = GetMaxInfo().height;
  if (GetMinInfo().width != 0 && GetMinInfo().width != pad_h)
    info->ptMinTrackSize.x = GetMinInfo().width;
  if (GetMinInfo().height != 0 && GetMinInfo().height != pad_v)
    info->ptMinTrackSize.y = GetMinInfo().height;
  return 0;
}

LRESULT WindowImplBase::OnWindowPosChanging(UINT, WPARAM, LPARAM lparam, bool& handled) {
  handled = false;
  auto* pos = reinterpret_cast<WINDOWPOS*>(lparam);
  if (::IsZoomed(GetHWND()) && (pos->flags & SWP_FRAMECHANGED)) {
    HMONITOR monitor = ::MonitorFromWindow(GetHWND(), MONITOR_DEFAULTTONEAREST);
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    ::GetMonitorInfoW(monitor, &info);
    if (!(info.dwFlags & MONITORINFOF_PRIMARY)) {
      pos->x = info.rcWork.left;
      pos->y = info.rcWork.top;
      pos->cx = info.rcWork.right - info.rcWork.left;
      pos->cy = info.rcWork.bottom - info.rcWork.top;
    }
  }
  return 0;
}

LRESULT WindowImplBase::OnNcActivate(UINT, WPARAM wparam, LPARAM, bool& handled) {
  if (::IsIconic(GetHWND()))
    handled = false;
  return wparam == 0 ? TRUE : FALSE;
}

LRESULT WindowImplBase::OnNcCalcSize(UINT, WPARAM, LPARAM, bool& handled) {
  handled = true;
  return 0;
}

LRESULT WindowImplBase::OnNcPaint(UINT, WPARAM, LPARAM, bool& handled) {
  handled = true;
  return 0;
}

LRESULT WindowImplBase::OnNcLButtonDblClk(UINT, WPARAM, LPARAM, bool& handled) {
  handled = true;
  return 0;
}

LRESULT WindowImplBase::OnSize(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  const Size round = GetRoundCorner();
  if (!::IsIconic(GetHWND()) && (round.width != 0 || round.height != 0)) {
    RECT rect = {};
    ::GetWindowRect(GetHWND(), &rect);
    HRGN region = ::CreateRoundRectRgn(0, 0, rect.right - rect.left + 1, rect.bottom - rect.top + 1,
                                       round.width, round.height);
    ::SetWindowRgn(GetHWND(), region, TRUE);  // the system owns the region now
  }
  return 0;
}

LRESULT WindowImplBase::OnDpiChanged(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  // Any process may send this message with any DPI: it is only a sign that
  // the DPI may have changed. The scale comes from the DPI of the monitor
  // the window is on now, fitted like the start's to its work area, and
  // every window follows; a forged message changes nothing. The suggested
  // rectangle is not read either: it is the system's size for the unfitted
  // scale, and a pointer from another process.
  UiGlobals::FitScaleToMonitorOf(GetHWND(), 0);
  return 0;
}

void WindowImplBase::OnFinalMessage(HWND hwnd) {
  Window::OnFinalMessage(hwnd);
  ForgetControl(GetRoot());
  delete this;
}

void WindowImplBase::ActivateWindow() {
  HWND hwnd = GetHWND();
  if (!hwnd || !::IsWindow(hwnd))
    return;
  if (::IsIconic(hwnd)) {
    ::ShowWindow(hwnd, SW_RESTORE);
  } else {
    if (!::IsWindowVisible(hwnd))
      ::ShowWindow(hwnd, SW_SHOW);
    ::SetForegroundWindow(hwnd);
  }
}

void WindowImplBase::SetWindowText(const std::wstring& text) {
  ::SetWindowTextW(GetHWND(), text.c_str());
}

#define TVL_NOT_HANDLED(Name)                                         \
  LRESULT WindowImplBase::Name(UINT, WPARAM, LPARAM, bool& handled) { \
    handled = false;                                                  \
    return 0;                                                         \
  }
TVL_NOT_HANDLED(OnClose)
TVL_NOT_HANDLED(OnDestroy)
TVL_NOT_HANDLED(OnMouseWheel)
TVL_NOT_HANDLED(OnMouseHover)
TVL_NOT_HANDLED(OnChar)
TVL_NOT_HANDLED(OnKeyDown)
TVL_NOT_HANDLED(OnKillFocus)
TVL_NOT_HANDLED(OnSetFocus)
TVL_NOT_HANDLED(OnLButtonDown)
TVL_NOT_HANDLED(OnLButtonUp)
TVL_NOT_HANDLED(OnMouseMove)
#undef TVL_NOT_HANDLED

}  // namespace ui
