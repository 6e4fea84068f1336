/*
 * Connects one browser handler to the callbacks that the owning window sets. InitCommon makes the
 * handler and requests the browser through the subclass's CreateBrowserInstance, and DetachHandler
 * breaks the link again. In between, browser events arrive in the On... methods, which pass them
 * to the matching callback or, where an answer is wanted, return a neutral one if none is set.
 * Address changes also update the stored main-frame URL. Page calls go to the JavaScript bridge,
 * and the thread they came on is remembered so that later answers can be posted back to it.
 */
#include "browser/cef_control_base.h"

#include <string>
#include <utility>

#include "base/thread_registry.h"
#include "ui/core/window.h"

namespace pux_comp {

CefControlBase::CefControlBase() = default;

// The subclasses have detached the handler already; the members go in the
// reverse of their order (callbacks, URL, bridge, handler), then the control,
// then the weak flag, which lapses every task still bound to this control.
CefControlBase::~CefControlBase() = default;

void CefControlBase::InitCommon() {
  // A control added to a box before the box is in a window is initialised
  // without one; the browser needs its window (its parent, its screen), so
  // the work waits until the control joins a window and is initialised again.
  if (!GetWindow())
    return;
  // Initialising again keeps the existing handler and requests no second browser; only OnInit
  // below runs again.
  if (!handler_) {
    handler_ = new BrowserHandler();
    handler_->SetHostWindow(HostWindow());
    handler_->SetHandlerDelegate(this);
    // Comes last in this block because the subclass works with handler_, which by now knows its
    // window and its delegate.
    CreateBrowserInstance();
  }
  if (!js_bridge_)
    js_bridge_ = std::make_shared<CefJSBridge>();
  OnInit();
}

HWND CefControlBase::HostWindow() const {
  ui::Window* window = GetWindow();
  return window ? window->GetHWND() : nullptr;
}

CefRefPtr<CefBrowser> CefControlBase::ActiveBrowser() const {
  return handler_ ? handler_->GetBrowser() : nullptr;
}

// The reference in handler_ is kept, so ActiveBrowser can still return the browser after this
// call.
void CefControlBase::DetachHandler() {
  if (!handler_)
    return;
  handler_->SetHostWindow(nullptr);
  handler_->SetHandlerDelegate(nullptr);
}

void CefControlBase::SetDevToolsOpened() {
  // Set before the callback runs, so an owner that asks IsDevToolsOpen from inside it gets true.
  devtools_open_ = true;
  if (cb_devtools_state_)
    cb_devtools_state_(true);
}

void CefControlBase::LoadURL(const CefString& url) {
  if (CefRefPtr<CefBrowser> browser = ActiveBrowser()) {
    if (CefRefPtr<CefFrame> frame = browser->GetMainFrame())
      frame->LoadURL(url);
    // Leaves even when the browser has no main frame: the URL is then dropped, not queued.
    return;
  }
  if (!handler_)
    return;
  // Runs on thread 0 once the browser exists; lapses with the control. The
  // list's remover is not needed: a lapsed task does nothing.
  CefString copy = url;
  // The task calls this method again, which looks the browser up afresh and then takes the branch
  // above. The URL is captured by value because the caller's reference may be gone by then.
  handler_->AddAfterCreatedTask(ToWeakCallback([this, copy] { LoadURL(copy); }));
}

void CefControlBase::CloseDevTools() {
  if (!devtools_open_)
    return;
  CefRefPtr<CefBrowser> browser = ActiveBrowser();
  // Without a browser the flag stays set and the owner is not told.
  if (!browser)
    return;
  browser->GetHost()->CloseDevTools();
  devtools_open_ = false;
  if (cb_devtools_state_)
    cb_devtools_state_(false);
}

// "page.html#part" gives "page.html", "a#b#c" gives "a", and a URL without "#" comes back
// unchanged. Searching the UTF-8 text is sound because the byte for "#" never occurs inside a
// multi-byte character.
CefString CefControlBase::UrlWithoutFragment(const CefString& url) {
  std::string text = url.ToString();
  const size_t hash = text.find('#');
  if (hash == std::string::npos)
    return url;
  return CefString(text.substr(0, hash));
}

// Passes the control its own rectangle again, so that the subclass's SetPos repeats its work
// although nothing has moved.
void CefControlBase::UpdateBrowserWindowPos() {
  // The stored rectangle as it is: no shadow offset taken off.
  SetPos(GetPos(true));
}

void CefControlBase::OnBeforeContextMenu(CefRefPtr<CefBrowser>,
                                         CefRefPtr<CefFrame>,
                                         CefRefPtr<CefContextMenuParams> params,
                                         CefRefPtr<CefMenuModel> model) {
  if (cb_context_menu_)
    cb_context_menu_(params, model);
}

// False leaves the command to the runtime's default handling.
bool CefControlBase::OnContextMenuCommand(CefRefPtr<CefBrowser>,
                                          CefRefPtr<CefFrame>,
                                          CefRefPtr<CefContextMenuParams> params,
                                          int command_id,
                                          CefContextMenuHandler::EventFlags event_flags) {
  return cb_context_menu_command_ ? cb_context_menu_command_(params, command_id, event_flags)
                                  : false;
}

void CefControlBase::OnAddressChange(CefRefPtr<CefBrowser>,
                                     CefRefPtr<CefFrame> frame,
                                     const CefString& url) {
  // Runs for subframes too, and before url_ is updated: GetUrl called from this callback still
  // returns the old main-frame URL.
  if (cb_url_change_)
    cb_url_change_(url.ToWString());
  if (!frame || !frame->IsMain())
    return;
  // Copied before the overwrite, since the callback below receives both URLs. Going from "a.html"
  // to "a.html#x" updates url_ but does not call it; going on to "b.html" calls it with "a.html#x"
  // and "b.html".
  const CefString previous = url_;
  url_ = frame->GetURL();
  // A jump to an anchor of the same page is no new page for the owner.
  if (cb_main_url_change_ &&
      UrlWithoutFragment(previous).ToWString() != UrlWithoutFragment(url_).ToWString())
    cb_main_url_change_(previous, url_);
}

void CefControlBase::OnTitleChange(CefRefPtr<CefBrowser>, const CefString& title) {
  if (cb_title_change_)
    cb_title_change_(title.ToWString());
}

void CefControlBase::OnLoadingStateChange(CefRefPtr<CefBrowser>,
                                          bool is_loading,
                                          bool can_go_back,
                                          bool can_go_forward) {
  if (cb_loading_state_)
    cb_loading_state_(is_loading, can_go_back, can_go_forward);
}

// The frame is neither checked nor passed on, so the owner cannot tell from this call which frame
// started loading.
void CefControlBase::OnLoadStart(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>) {
  if (cb_load_start_)
    cb_load_start_();
}

void CefControlBase::OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, int http_status_code) {
  if (cb_load_end_)
    cb_load_end_(http_status_code);
}

void CefControlBase::OnLoadError(CefRefPtr<CefBrowser>,
                                 CefRefPtr<CefFrame>,
                                 CefLoadHandler::ErrorCode error_code,
                                 const CefString& error_text,
                                 const CefString& failed_url) {
  if (cb_load_error_)
    cb_load_error_(error_code, error_text, failed_url);
}

// True cancels the popup and false lets the runtime open it. The owner sees only the target URL;
// the window settings and the client stay as they came.
bool CefControlBase::OnBeforePopup(CefRefPtr<CefBrowser>,
                                   CefRefPtr<CefFrame>,
                                   const CefString& target_url,
                                   const CefString&,
                                   CefLifeSpanHandler::WindowOpenDisposition,
                                   bool,
                                   const CefPopupFeatures&,
                                   CefWindowInfo&,
                                   CefRefPtr<CefClient>&,
                                   CefBrowserSettings&,
                                   bool*) {
  if (!cb_popup_ || target_url.empty())
    return false;
  return cb_popup_(target_url.ToWString());
}

void CefControlBase::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  if (cb_after_created_)
    cb_after_created_(browser);
}

void CefControlBase::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  if (cb_before_close_)
    cb_before_close_(browser);
}

// True cancels the navigation, so without a callback every one goes ahead.
bool CefControlBase::OnBeforeBrowse(CefRefPtr<CefBrowser> browser,
                                    CefRefPtr<CefFrame> frame,
                                    CefRefPtr<CefRequest> request,
                                    bool is_redirect) {
  return cb_before_browse_ ? cb_before_browse_(browser, frame, request, is_redirect) : false;
}

// Without a callback, allow_os_execution keeps the value the caller gave it.
void CefControlBase::OnProtocolExecution(CefRefPtr<CefBrowser> browser,
                                         const CefString& url,
                                         bool& allow_os_execution) {
  if (cb_protocol_execution_)
    cb_protocol_execution_(browser, url, allow_os_execution);
}

// The request callback is not handed on, so the owner has to decide at once: with
// RV_CONTINUE_ASYNC it would have nothing to resume the request with.
CefRequestHandler::ReturnValue CefControlBase::OnBeforeResourceLoad(CefRefPtr<CefBrowser>,
                                                                    CefRefPtr<CefFrame>,
                                                                    CefRefPtr<CefRequest> request,
                                                                    CefRefPtr<CefRequestCallback>) {
  return cb_resource_load_ ? cb_resource_load_(request, false) : RV_CONTINUE;
}

// The runtime starts a download only when `callback` is continued, so with no owner callback it
// does not proceed.
void CefControlBase::OnBeforeDownload(CefRefPtr<CefBrowser> browser,
                                      CefRefPtr<CefDownloadItem> download_item,
                                      const CefString& suggested_name,
                                      CefRefPtr<CefBeforeDownloadCallback> callback) {
  if (cb_before_download_)
    cb_before_download_(browser, download_item, suggested_name, callback);
}

void CefControlBase::OnDownloadUpdated(CefRefPtr<CefBrowser> browser,
                                       CefRefPtr<CefDownloadItem> download_item,
                                       CefRefPtr<CefDownloadItemCallback> callback) {
  if (cb_download_updated_)
    cb_download_updated_(browser, download_item, callback);
}

// True means the owner shows its own dialog and answers through `callback`; false brings up the
// runtime's default one.
bool CefControlBase::OnFileDialog(CefRefPtr<CefBrowser>,
                                  CefDialogHandler::FileDialogMode mode,
                                  const CefString& title,
                                  const CefString& default_file_path,
                                  const std::vector<CefString>& accept_filters,
                                  int selected_accept_filter,
                                  CefRefPtr<CefFileDialogCallback> callback) {
  return cb_file_dialog_ ? cb_file_dialog_(mode, title, default_file_path, accept_filters,
                                           selected_accept_filter, callback)
                         : false;
}

bool CefControlBase::OnCallCppFunction(const CefString& function_name,
                                       const CefString& params,
                                       int js_callback_id,
                                       CefRefPtr<CefBrowser> browser) {
  if (!js_bridge_)
    return false;
  // Stored before the function runs, because the call may itself lead to OnExecuteCppCallback,
  // which reads it. A later page call overwrites it.
  callback_thread_ = pbase::ThreadRegistry::CurrentManagedThreadId();
  return js_bridge_->ExecuteCppFunction(function_name, params, js_callback_id, browser);
}

bool CefControlBase::OnExecuteCppCallback(int cpp_callback_id, const CefString& json_result) {
  if (!js_bridge_)
    return false;
  // Read once into a local: another thread may store a new id between the test and the post. The
  // test is for -1 exactly, as 0 is a real thread's id.
  const int thread = callback_thread_;
  if (thread == -1)
    return js_bridge_->ExecuteCppCallback(cpp_callback_id, json_result);
  // The native side waits on the thread that made the call; answer it there.
  CefString copy = json_result;
  // Posted even if the caller is already on that thread. The bridge is tested again when the task
  // runs, and the task lapses with the control.
  pbase::ThreadRegistry::PostTask(thread, ToWeakCallback([this, cpp_callback_id, copy] {
                                    if (js_bridge_)
                                      js_bridge_->ExecuteCppCallback(cpp_callback_id, copy);
                                  }));
  // The posted answer has not run yet, so false here says nothing about whether the callback will
  // succeed.
  return false;
}

}  // namespace pux_comp
