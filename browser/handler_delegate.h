// What a browser control hears from its browser handler.
//
// The browser controls implement this interface; the handler holds a pointer
// to its control (not owned) and reaches it two ways:
// - notifications (paint, popup, address, title, loading, load start, end and
//   error, render process ended) are posted to thread 0, bound to the
//   control's weak flag, so they lapse once the control is gone;
// - questions the runtime waits for (context-menu command, popup, navigation,
//   protocol, resource load, downloads, file dialog, page calls) are put to
//   the control directly on the runtime thread that asks. They must answer
//   quickly and never wait for thread 0: the handler keeps the control from
//   being destroyed until such a call has returned.
// OnAfterCreated, OnBeforeClose and UpdateBrowserWindowPos run on thread 0
// inside the handler's own life-span tasks.
#pragma once

#include <vector>

#include "base/weak_callback.h"
#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_context_menu_handler.h"
#include "include/cef_dialog_handler.h"
#include "include/cef_download_handler.h"
#include "include/cef_frame.h"
#include "include/cef_life_span_handler.h"
#include "include/cef_load_handler.h"
#include "include/cef_render_handler.h"
#include "include/cef_request.h"
#include "include/cef_request_handler.h"
#include "include/cef_string.h"

namespace pux_comp {

class BrowserHandlerDelegate : public virtual pbase::SupportWeakCallback {
 public:
  // Thread 0. `buffer` holds width x height 32-bit pixels, rows top-down; it
  // belongs to this call alone and is valid until the call returns.
  virtual void OnPaint(CefRefPtr<CefBrowser> browser,
                       CefRenderHandler::PaintElementType type,
                       const CefRenderHandler::RectList& dirty_rects,
                       const void* buffer,
                       int width,
                       int height) = 0;
  virtual void OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) = 0;
  virtual void OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) = 0;
  // Thread 0, windowed browsers only: place the new browser window.
  virtual void UpdateBrowserWindowPos() = 0;
  // Never called: the handler empties every context menu.
  virtual void OnBeforeContextMenu(CefRefPtr<CefBrowser> browser,
                                   CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefContextMenuParams> params,
                                   CefRefPtr<CefMenuModel> model) = 0;
  // Runtime thread.
  virtual bool OnContextMenuCommand(CefRefPtr<CefBrowser> browser,
                                    CefRefPtr<CefFrame> frame,
                                    CefRefPtr<CefContextMenuParams> params,
                                    int command_id,
                                    CefContextMenuHandler::EventFlags event_flags) = 0;
  // Thread 0.
  virtual void OnAddressChange(CefRefPtr<CefBrowser> browser,
                               CefRefPtr<CefFrame> frame,
                               const CefString& url) = 0;
  virtual void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) = 0;
  virtual void OnLoadingStateChange(CefRefPtr<CefBrowser> browser,
                                    bool is_loading,
                                    bool can_go_back,
                                    bool can_go_forward) = 0;
  virtual void OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) = 0;
  virtual void OnLoadEnd(CefRefPtr<CefBrowser> browser,
                         CefRefPtr<CefFrame> frame,
                         int http_status_code) = 0;
  virtual void OnLoadError(CefRefPtr<CefBrowser> browser,
                           CefRefPtr<CefFrame> frame,
                           CefLoadHandler::ErrorCode error_code,
                           const CefString& error_text,
                           const CefString& failed_url) = 0;
  // Runtime thread. True loads `target_url` in the control's active browser
  // (only http and https targets are asked about); no popup window is made.
  virtual bool OnBeforePopup(CefRefPtr<CefBrowser> browser,
                             CefRefPtr<CefFrame> frame,
                             const CefString& target_url,
                             const CefString& target_frame_name,
                             CefLifeSpanHandler::WindowOpenDisposition target_disposition,
                             bool user_gesture,
                             const CefPopupFeatures& popup_features,
                             CefWindowInfo& window_info,
                             CefRefPtr<CefClient>& client,
                             CefBrowserSettings& settings,
                             bool* no_javascript_access) = 0;
  // Thread 0.
  virtual void OnAfterCreated(CefRefPtr<CefBrowser> browser) = 0;
  virtual void OnBeforeClose(CefRefPtr<CefBrowser> browser) = 0;
  // Runtime thread. True cancels the navigation.
  virtual bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser,
                              CefRefPtr<CefFrame> frame,
                              CefRefPtr<CefRequest> request,
                              bool is_redirect) = 0;
  virtual void OnProtocolExecution(CefRefPtr<CefBrowser> browser,
                                   const CefString& url,
                                   bool& allow_os_execution) = 0;
  virtual CefRequestHandler::ReturnValue OnBeforeResourceLoad(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request,
      CefRefPtr<CefRequestCallback> callback) = 0;
  // Thread 0.
  virtual void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                         CefRequestHandler::TerminationStatus status) = 0;
  // Runtime thread.
  virtual void OnBeforeDownload(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefDownloadItem> download_item,
                                const CefString& suggested_name,
                                CefRefPtr<CefBeforeDownloadCallback> callback) = 0;
  virtual void OnDownloadUpdated(CefRefPtr<CefBrowser> browser,
                                 CefRefPtr<CefDownloadItem> download_item,
                                 CefRefPtr<CefDownloadItemCallback> callback) = 0;
  // True when the control shows the dialog itself.
  virtual bool OnFileDialog(CefRefPtr<CefBrowser> browser,
                            CefDialogHandler::FileDialogMode mode,
                            const CefString& title,
                            const CefString& default_file_path,
                            const std::vector<CefString>& accept_filters,
                            int selected_accept_filter,
                            CefRefPtr<CefFileDialogCallback> callback) = 0;
  // Runtime thread: a page called a program function (a "CallCppFunction"
  // message), and a page function answered the program ("ExecuteCppCallback").
  virtual bool OnCallCppFunction(const CefString& function_name,
                                 const CefString& params,
                                 int js_callback_id,
                                 CefRefPtr<CefBrowser> browser) = 0;
  virtual bool OnExecuteCppCallback(int cpp_callback_id, const CefString& json_result) = 0;

 protected:
  ~BrowserHandlerDelegate() override = default;
};

}  // namespace pux_comp
