// The handler's remaining runtime callbacks: context menu, display, script
// dialogs, loading, requests, downloads and file dialogs.
//
// Most are posted to the control on thread 0 or asked of it directly (see
// BrowserHandlerDelegate); a few have fixed answers: no context menu, no
// script dialogs, no console output, and a 20 MiB storage quota. Without a
// control, navigation and resource loads proceed, downloads are not
// continued, and file dialogs are left to the runtime.
#include "browser/browser_handler.h"
#include "browser/handler_policies.h"

namespace pux_comp {

// Context menu

void BrowserHandler::OnBeforeContextMenu(CefRefPtr<CefBrowser> /*browser*/,
                                         CefRefPtr<CefFrame> /*frame*/,
                                         CefRefPtr<CefContextMenuParams> /*params*/,
                                         CefRefPtr<CefMenuModel> model) {
  // CEF shows no menu when the model comes back empty, so clearing it is enough. A null or already
  // empty model needs nothing.
  if (model && model->GetCount() > 0)
    model->Clear();
}

// True tells the runtime that the command has been dealt with; false leaves it to the runtime's
// own handling.
bool BrowserHandler::OnContextMenuCommand(CefRefPtr<CefBrowser> browser,
                                          CefRefPtr<CefFrame> frame,
                                          CefRefPtr<CefContextMenuParams> params,
                                          int command_id,
                                          EventFlags event_flags) {
  // The answer is this callback's return value, so the question has to finish before the call
  // returns. That is why capturing by reference works here; a lambda that was kept or posted would
  // need copies, as in OnAddressChange.
  return AskDelegate(false, [&](HandlerDelegate* delegate) {
    return delegate->OnContextMenuCommand(browser, frame, params, command_id, event_flags);
  });
}

// Display

void BrowserHandler::OnAddressChange(CefRefPtr<CefBrowser> browser,
                                     CefRefPtr<CefFrame> frame,
                                     const CefString& url) {
  // The posted lambda runs after this callback has returned, when the runtime's string may be
  // gone. It therefore carries its own copy of the text, while the CefRefPtr captures keep the
  // browser and frame alive until then.
  PostToDelegate([browser, frame, url = CefString(url)](HandlerDelegate* delegate) {
    delegate->OnAddressChange(browser, frame, url);
  });
}

void BrowserHandler::OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) {
  PostToDelegate([browser, title = CefString(title)](HandlerDelegate* delegate) {
    delegate->OnTitleChange(browser, title);
  });
}

bool BrowserHandler::OnConsoleMessage(CefRefPtr<CefBrowser> /*browser*/,
                                      const CefString& /*message*/,
                                      const CefString& /*source*/,
                                      int /*line*/) {
  // Consumed: pages' console output goes nowhere.
  return true;
}

// Script dialogs

bool BrowserHandler::OnJSDialog(CefRefPtr<CefBrowser> /*browser*/,
                                const CefString& /*origin_url*/,
                                const CefString& /*accept_lang*/,
                                JSDialogType /*dialog_type*/,
                                const CefString& /*message_text*/,
                                const CefString& /*default_prompt_text*/,
                                CefRefPtr<CefJSDialogCallback> /*callback*/,
                                bool& suppress_message) {
  // alert, confirm and prompt are suppressed; the page goes on.
  suppress_message = true;
  // False together with suppress_message set makes the runtime drop the dialog and answer the
  // script at once. True would promise a dialog of our own, and the page would wait for a callback
  // that nobody here runs.
  return false;
}

// Loading

void BrowserHandler::OnLoadingStateChange(CefRefPtr<CefBrowser> browser,
                                          bool is_loading,
                                          bool can_go_back,
                                          bool can_go_forward) {
  // Everything captured is a plain value or a counted reference, so the default copy capture is
  // enough. The lambda uses no handler member; touching one would silently capture a raw this that
  // the posted task does not keep alive.
  PostToDelegate([=](HandlerDelegate* delegate) {
    delegate->OnLoadingStateChange(browser, is_loading, can_go_back, can_go_forward);
  });
}

void BrowserHandler::OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) {
  PostToDelegate(
      [browser, frame](HandlerDelegate* delegate) { delegate->OnLoadStart(browser, frame); });
}

// CEF raises load events per frame, so a page with iframes produces several. The frame travels
// with the status code so that the control can tell the main frame's end from a subframe's.
void BrowserHandler::OnLoadEnd(CefRefPtr<CefBrowser> browser,
                               CefRefPtr<CefFrame> frame,
                               int http_status_code) {
  PostToDelegate([browser, frame, http_status_code](HandlerDelegate* delegate) {
    delegate->OnLoadEnd(browser, frame, http_status_code);
  });
}

void BrowserHandler::OnLoadError(CefRefPtr<CefBrowser> browser,
                                 CefRefPtr<CefFrame> frame,
                                 ErrorCode error_code,
                                 const CefString& error_text,
                                 const CefString& failed_url) {
  // Both strings are copied for the posted task; the error code is an enum and is captured as it
  // is.
  PostToDelegate([browser, frame, error_code, error_text = CefString(error_text),
                  failed_url = CefString(failed_url)](HandlerDelegate* delegate) {
    delegate->OnLoadError(browser, frame, error_code, error_text, failed_url);
  });
}

// Requests

bool BrowserHandler::OnBeforeBrowse(CefRefPtr<CefBrowser> browser,
                                    CefRefPtr<CefFrame> frame,
                                    CefRefPtr<CefRequest> request,
                                    bool is_redirect) {
  // False lets the navigation go ahead and true cancels it. The runtime waits for this answer, so
  // the control has to be asked directly and a posted task would come too late.
  return AskDelegate(false, [&](HandlerDelegate* delegate) {
    return delegate->OnBeforeBrowse(browser, frame, request, is_redirect);
  });
}

CefRequestHandler::ReturnValue BrowserHandler::OnBeforeResourceLoad(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefRefPtr<CefRequest> request,
    CefRefPtr<CefRequestCallback> callback) {
  // RV_CONTINUE lets the request go on at once. A delegate that needs more time can return
  // RV_CONTINUE_ASYNC, keep the callback and finish the request through it later, which is why the
  // callback is handed on.
  return AskDelegate(RV_CONTINUE, [&](HandlerDelegate* delegate) {
    return delegate->OnBeforeResourceLoad(browser, frame, request, callback);
  });
}

bool BrowserHandler::OnQuotaRequest(CefRefPtr<CefBrowser> /*browser*/,
                                    const CefString& /*origin_url*/,
                                    int64_t new_size,
                                    CefRefPtr<CefRequestCallback> callback) {
  // The verdict goes through the callback: Continue(true) grants the new size, in bytes, and
  // Continue(false) refuses it. The control is not asked.
  if (callback)
    callback->Continue(IsQuotaAllowed(new_size));
  // True says that the request is answered through the callback. False would make the runtime
  // cancel it, whatever the size.
  return true;
}

void BrowserHandler::OnProtocolExecution(CefRefPtr<CefBrowser> browser,
                                         const CefString& url,
                                         bool& allow_os_execution) {
  // The real answer is allow_os_execution, which the delegate writes through the captured
  // reference. The lambda's true only gives AskDelegate a value to return and is discarded here.
  // This function never assigns the flag itself, so if the delegate is not asked it keeps the
  // value the runtime passed in.
  AskDelegate(false, [&](HandlerDelegate* delegate) {
    delegate->OnProtocolExecution(browser, url, allow_os_execution);
    return true;
  });
}

void BrowserHandler::OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                               TerminationStatus status) {
  // The runtime expects no answer to this notice, so it can be posted like the loading events.
  PostToDelegate([browser, status](HandlerDelegate* delegate) {
    delegate->OnRenderProcessTerminated(browser, status);
  });
}

// Downloads and file dialogs

void BrowserHandler::OnBeforeDownload(CefRefPtr<CefBrowser> browser,
                                      CefRefPtr<CefDownloadItem> download_item,
                                      const CefString& suggested_name,
                                      CefRefPtr<CefBeforeDownloadCallback> callback) {
  // The download starts only when someone calls Continue on the callback, and nothing here does;
  // that is left to the delegate. The call returns no value to the runtime, so the lambda's result
  // is again only a filler.
  AskDelegate(false, [&](HandlerDelegate* delegate) {
    delegate->OnBeforeDownload(browser, download_item, suggested_name, callback);
    return true;
  });
}

void BrowserHandler::OnDownloadUpdated(CefRefPtr<CefBrowser> browser,
                                       CefRefPtr<CefDownloadItem> download_item,
                                       CefRefPtr<CefDownloadItemCallback> callback) {
  // Asked directly although no answer is needed: CEF allows the download item to be used only
  // during this callback, so a posted task would reach it too late. The delegate can pause, resume
  // or cancel through the callback.
  AskDelegate(false, [&](HandlerDelegate* delegate) {
    delegate->OnDownloadUpdated(browser, download_item, callback);
    return true;
  });
}

bool BrowserHandler::OnFileDialog(CefRefPtr<CefBrowser> browser,
                                  FileDialogMode mode,
                                  const CefString& title,
                                  const CefString& default_file_path,
                                  const std::vector<CefString>& accept_filters,
                                  int selected_accept_filter,
                                  CefRefPtr<CefFileDialogCallback> callback) {
  // False makes the runtime show its own file dialog. A delegate that returns true takes the
  // dialog over and must finish it through the callback, with the chosen paths or a cancel;
  // otherwise the page goes on waiting. The title, path and filters are passed uncopied, so a
  // delegate that shows its dialog later has to copy them.
  return AskDelegate(false, [&](HandlerDelegate* delegate) {
    return delegate->OnFileDialog(browser, mode, title, default_file_path, accept_filters,
                                  selected_accept_filter, callback);
  });
}

}  // namespace pux_comp
