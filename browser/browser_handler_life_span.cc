// The handler's life-span side: popups, the browser list and the active
// browser, after-created tasks, and closing every browser of a control.
//
// The runtime raises OnAfterCreated and OnBeforeClose on its UI thread; the
// handler moves them to thread 0 as tasks that hold a reference to the
// handler, so each is sure to run and the manager's browser count rises and
// falls in step even when the runtime and the control have both let go of
// the handler meanwhile.
#include <utility>

#include "base/thread_registry.h"
#include "browser/browser_handler.h"
#include "browser/cef_manager.h"
#include "browser/handler_policies.h"

namespace pux_comp {

namespace {

constexpr int kUiThread = 0;

bool SameBrowser(const CefRefPtr<CefBrowser>& a, const CefRefPtr<CefBrowser>& b) {
  return a && b && a->IsSame(b);
}

}  // namespace

void BrowserHandler::CloseAllBrowsersTask::Execute() {
  for (const CefRefPtr<CefBrowser>& browser : browsers_) {
    if (!browser)
      continue;
    if (CefRefPtr<CefBrowserHost> host = browser->GetHost())
      host->CloseBrowser(true);
  }
}

UnregisterCallback BrowserHandler::AddAfterCreatedTask(const std::function<void()>& task) {
  return after_created_tasks_.AddCallback(task);
}

void BrowserHandler::CloseAllBrowsers() {
  CefPostTask(TID_UI, new CloseAllBrowsersTask(browser_list_));
}

bool BrowserHandler::OnBeforePopup(CefRefPtr<CefBrowser> browser,
                                   CefRefPtr<CefFrame> frame,
                                   const CefString& target_url,
                                   const CefString& target_frame_name,
                                   CefLifeSpanHandler::WindowOpenDisposition target_disposition,
                                   bool user_gesture,
                                   const CefPopupFeatures& popup_features,
                                   CefWindowInfo& window_info,
                                   CefRefPtr<CefClient>& client,
                                   CefBrowserSettings& settings,
                                   bool* no_javascript_access) {
  // The answer is always true: no popup window is ever made. A target that
  // is not a web address (a file, a script, a program's protocol) is dropped
  // before the control hears of it.
  CefRefPtr<CefBrowser> active = GetBrowser();
  if (!active || target_url.empty() || !IsWebUrl(target_url.ToWString()))
    return true;
  const bool load = AskDelegate(true, [&](HandlerDelegate* delegate) {
    return delegate->OnBeforePopup(browser, frame, target_url, target_frame_name,
                                   target_disposition, user_gesture, popup_features, window_info,
                                   client, settings, no_javascript_access);
  });
  if (load) {
    if (CefRefPtr<CefFrame> main_frame = active->GetMainFrame())
      main_frame->LoadURL(target_url);
  }
  return true;
}

void BrowserHandler::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  PostLifeSpanTask(&BrowserHandler::AfterCreatedOnUi, browser);
}

void BrowserHandler::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  PostLifeSpanTask(&BrowserHandler::BeforeCloseOnUi, browser);
}

void BrowserHandler::PostLifeSpanTask(void (BrowserHandler::*task)(CefRefPtr<CefBrowser>),
                                      CefRefPtr<CefBrowser> browser) {
  try {
    CefRefPtr<BrowserHandler> self(this);
    pbase::ThreadRegistry::PostTask(kUiThread,
                                    [self, task, browser] { (self.get()->*task)(browser); });
  } catch (...) {
    // Out of memory on the runtime's thread; nothing may escape into it.
  }
}

void BrowserHandler::AfterCreatedOnUi(CefRefPtr<CefBrowser> browser) {
  if (!browser)
    return;
  browser_list_.push_back(browser);
  CefManager::GetInstance()->IncreaseBrowserCount();

  // The browser came too late: its control is gone (it had no active browser
  // to close when it went). Close this one at once; its close lowers the
  // count again and nothing else hears of it.
  if (delegate_.Detached()) {
    after_created_tasks_.Clear();
    CefPostTask(TID_UI, new CloseAllBrowsersTask({browser}));
    return;
  }

  if (CefRefPtr<CefBrowser> previous = GetBrowser()) {
    if (CefRefPtr<CefBrowserHost> host = previous->GetHost())
      host->WasHidden(true);
  }
  SetActiveBrowser(browser);

  // Thread 0 is where the control lives and dies, so it is asked directly.
  if (HandlerDelegate* delegate = GetHandlerDelegate()) {
    delegate->OnAfterCreated(browser);
    if (!CefManager::GetInstance()->IsOffscreenRendering() && GetHandlerDelegate())
      GetHandlerDelegate()->UpdateBrowserWindowPos();
  }
  for (const auto& task : after_created_tasks_.TakeAll())
    (*task)();
}

void BrowserHandler::BeforeCloseOnUi(CefRefPtr<CefBrowser> browser) {
  CefManager::GetInstance()->DecreaseBrowserCount();

  for (auto it = browser_list_.begin(); it != browser_list_.end(); ++it) {
    if (!SameBrowser(*it, browser))
      continue;
    browser_list_.erase(it);
    if (SameBrowser(browser, GetBrowser())) {
      CefRefPtr<CefBrowser> next;
      if (!browser_list_.empty())
        next = browser_list_.back();
      SetActiveBrowser(next);
      if (next) {
        if (CefRefPtr<CefBrowserHost> host = next->GetHost())
          host->WasHidden(false);
        next->Reload();
      }
    }
    break;
  }

  if (HandlerDelegate* delegate = GetHandlerDelegate())
    delegate->OnBeforeClose(browser);
}

}  // namespace pux_comp
