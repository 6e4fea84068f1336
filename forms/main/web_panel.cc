// MainForm's web panel: the browser control "webview" shows the game
// service's activity page in the player's language; "webview_debug" can hold
// the panel's developer tools when a fixed page is set in "setting.json".
// The panel starts hidden and shows itself after its first finished load,
// whatever the status, so the player never sees an empty frame.
//
// A page's request for a new window never makes one: the address goes to the
// system browser through the store's link opening (http and https only) and
// the panel keeps its page. That request arrives on the runtime's own thread
// while thread 0 may be waiting for the runtime (a control clearing its
// handler's delegate waits for the questions in flight), so the answer never
// waits for thread 0: the opening is posted there and the answer is false at
// once.
#include "forms/main/web_panel.h"

#include <new>
#include <string>

#include "app/launcher_store.h"
#include "base/thread_registry.h"
#include "browser/cef_control.h"
#include "browser/cef_control_base.h"
#include "browser/cef_manager.h"
#include "browser/cef_native_control.h"
#include "forms/main/main_form.h"
#include "forms/main/widgets/cef_dummy_control.h"
#include "ui/core/string_util.h"

namespace MainComponents {

std::string WebPanelAddress(const std::string& override_url,
                            const std::string& activity_address,
                            const std::string& language) {
  if (!override_url.empty())
    return override_url;
  if (activity_address.empty())
    return std::string();
  const char* separator = activity_address.find('?') == std::string::npos ? "?lang=" : "&lang=";
  return activity_address + separator + (language.empty() ? std::string("en") : language);
}

}  // namespace MainComponents

namespace {

// The offscreen control's alpha: below 255 it is painted through its render
// cache, which keeps the page's frame steady under the window's other layers.
constexpr int32_t kWebPanelAlpha = 254;

constexpr int kUiThread = 0;

}  // namespace

ui::Control* MainForm::CreateBrowserControl() {
  pux_comp::CefManager* manager = pux_comp::CefManager::GetInstance();
  if (!manager->IsInitialized())
    return new (std::nothrow) MainComponents::CefDummyControl();
  if (!manager->IsOffscreenRendering())
    return new (std::nothrow) pux_comp::CefNativeControl();
  auto* control = new (std::nothrow) pux_comp::CefControl();
  if (!control)
    return nullptr;
  control->SetTransparent(true);
  control->SetAlpha(kWebPanelAlpha);
  control->Invalidate();
  return control;
}

void MainForm::InitWebPanel() {
  webview_ = dynamic_cast<pux_comp::CefControlBase*>(FindControlByName(L"webview"));
  if (webview_) {
    // The popup answer runs on the runtime's thread: the flag is taken here,
    // on thread 0, and only copied there.
    popup_flag_ = GetWeakFlag();
    webview_->SetLoadEndCallback(ToWeakCallback([this](int status) { OnWebPanelLoadEnd(status); }));
    webview_->SetPopupCallback(pbase::WeakCallback<std::function<bool(const std::wstring&)>>(
        popup_flag_, [this](const std::wstring& url) { return OnWebPanelPopup(url); }));
    webview_->SetVisibleAnimated(false);
  }
  const std::string override_url = store_->GetSettingOverrides().ActivityURL;
  if (!override_url.empty()) {
    webview_debug_ = dynamic_cast<pux_comp::CefControlBase*>(FindControlByName(L"webview_debug"));
    if (webview_ && webview_debug_)
      webview_->ShowDevTools(webview_debug_);
  }
  LoadWebPanel();
}

void MainForm::LoadWebPanel() {
  std::string activity;
  std::string language;
  {
    pbase::AutoLock hold(store_->lock);
    activity = store_->activityAddress;
    language = store_->envConfig.language;
  }
  const std::string address = MainComponents::WebPanelAddress(
      store_->GetSettingOverrides().ActivityURL, activity, language);
  if (!webview_)
    return;
  if (address.empty()) {
    webview_->SetVisibleAnimated(false);
    return;
  }
  webview_->LoadURL(CefString(address));
}

void MainForm::OnWebPanelLoadEnd(int /*status*/) {
  if (webview_ && !webview_->IsVisible())
    webview_->SetVisibleAnimated(true);
}

bool MainForm::OnWebPanelPopup(const std::wstring& url) {
  // The runtime's thread: no control is touched and nothing waits here.
  if (url.empty() || !store_->GetMainWindow())
    return false;
  try {
    std::string utf8;
    ui::StringUtil::WideToMultiByte(url, &utf8, CP_UTF8);
    LauncherStore* store = store_;
    // OpenUrl drops anything but http and https and reaches the system
    // browser with the wide shell call, owned by the main window.
    pbase::ThreadRegistry::PostTask(
        kUiThread, pbase::WeakCallback<std::function<void()>>(
                       popup_flag_, [store, utf8] { store->OpenUrl(utf8, false); }));
  } catch (...) {
    // Out of memory on the runtime's thread: nothing may escape into it.
  }
  return false;
}
