/*
 * Keeps a runtime-owned child window in step with a framework control. Position, visibility and
 * focus changes run through the base class as well as to the window, which is looked up again
 * through the active browser each time and skipped while there is none. Creation starts in
 * CreateBrowserInstance and needs a handler.
 */
#include "browser/cef_native_control.h"

#include "base/thread_registry.h"
#include "ui/core/event_type.h"
#include "ui/core/window.h"

namespace pux_comp {

CefNativeControl::CefNativeControl() = default;

CefNativeControl::~CefNativeControl() {
  // Forced close, so a page's unload prompt cannot hold it up. The browser is fetched and closed
  // before the handler is detached.
  if (CefRefPtr<CefBrowser> browser = ActiveBrowser())
    browser->GetHost()->CloseBrowser(true);
  DetachHandler();
}

HWND CefNativeControl::GetBrowserWindow() const {
  CefRefPtr<CefBrowser> browser = ActiveBrowser();
  return browser ? browser->GetHost()->GetWindowHandle() : nullptr;
}

void CefNativeControl::AddClipStyles(HWND window) {
  // The browser's child window must not be painted over by its parent, and
  // it must not paint over the window's other children.
  if (!window)
    return;
  // Adds to the current style bits, so repeated calls on one host change nothing further.
  const LONG style = ::GetWindowLongW(window, GWL_STYLE);
  ::SetWindowLongW(window, GWL_STYLE, style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
}

void CefNativeControl::SetWindowAndParent(ui::Window* window, ui::Box* parent, bool init) {
  HWND host = window ? window->GetHWND() : nullptr;
  if (handler_)
    handler_->SetHostWindow(host);
  if (HWND browser_window = GetBrowserWindow()) {
    // With a null host the window keeps its old parent; passing null to SetParent would move it to
    // the desktop.
    if (host)
      ::SetParent(browser_window, host);
  }
  AddClipStyles(host);
  CefControlBase::SetWindowAndParent(window, parent, init);
}

void CefNativeControl::Init() {
  if (!handler_)
    AddClipStyles(HostWindow());
  InitCommon();
}

void CefNativeControl::CreateBrowserInstance() {
  if (!handler_ || handler_->GetBrowser())
    return;
  const ui::Rect pos = GetPos();
  CefWindowInfo info;
  // Takes edges, whereas SetPos passes a size: for left 10 and right 410, this gets 10 and 410,
  // SetPos 10 and 400.
  info.SetAsChild(HostWindow(), RECT{pos.left, pos.top, pos.right, pos.bottom});
  // Only requests the browser: its window is created later on the runtime's UI thread.
  CefBrowserHost::CreateBrowser(info, handler_.get(), CefString(), CefBrowserSettings(), nullptr);
}

void CefNativeControl::SetPos(ui::Rect rect) {
  CefControlBase::SetPos(rect);
  if (HWND browser_window = GetBrowserWindow()) {
    // Read back after the base call, so the window follows the position the base kept, not the raw
    // argument.
    const ui::Rect pos = GetPos();
    ::SetWindowPos(browser_window, nullptr, pos.left, pos.top, pos.Width(), pos.Height(),
                   SWP_NOZORDER);
  }
}

// Hiding works by size, not SW_HIDE: a 400 x 300 window at (10, 20) becomes 0 x 0 at (10, 20),
// since SWP_NOMOVE ignores the zero coordinates. SW_SHOW alone restores no size; SetPos does.
void CefNativeControl::ApplyVisible(bool visible) {
  HWND browser_window = GetBrowserWindow();
  if (!browser_window)
    return;
  if (visible) {
    // The size comes back with the next layout.
    ::ShowWindow(browser_window, SW_SHOW);
  } else {
    ::SetWindowPos(browser_window, nullptr, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE);
  }
}

void CefNativeControl::SetVisibleAnimated(bool visible) {
  CefControlBase::SetVisibleAnimated(visible);
  ApplyVisible(visible);
}

void CefNativeControl::SetInheritedVisible(bool visible) {
  CefControlBase::SetInheritedVisible(visible);
  ApplyVisible(visible);
}

void CefNativeControl::HandleEvent(ui::EventArgs* args) {
  if (args) {
    if (CefRefPtr<CefBrowser> browser = ActiveBrowser()) {
      if (args->type == ui::kEvInnerSetFocus)
        browser->GetHost()->SetFocus(true);
      else if (args->type == ui::kEvInnerKillFocus)
        browser->GetHost()->SetFocus(false);
    }
  }
  // Outside the checks, so the base also gets focus events and null arguments.
  CefControlBase::HandleEvent(args);
}

bool CefNativeControl::ShowDevTools(ui::Control*) {
  if (devtools_open_)
    return true;
  if (CefRefPtr<CefBrowser> browser = ActiveBrowser()) {
    CefWindowInfo info;
    info.SetAsPopup(nullptr, kDevToolsWindowName);
    info.width = kDevToolsWidth;
    info.height = kDevToolsHeight;
    // A handler of its own, with no control behind it: the tools' window is
    // the runtime's business.
    CefRefPtr<BrowserHandler> tools_handler = new BrowserHandler();
    browser->GetHost()->ShowDevTools(info, tools_handler.get(), CefBrowserSettings(),
                                     CefPoint(0, 0));
    SetDevToolsOpened();
    return true;
  }
  if (handler_) {
    // No browser yet: the retry waits for its creation. The weak callback is made here, on thread
    // 0, and lapses with the control; the handler's task merely posts it back there.
    handler_->AddAfterCreatedTask([retry = ToWeakCallback([this] { ShowDevTools(nullptr); })] {
      pbase::ThreadRegistry::PostTask(0, retry);
    });
  }
  return true;
}

}  // namespace pux_comp
