// The common base of the two browser controls: the offscreen one (CefControl)
// and the windowed one (CefNativeControl).
//
// A framework control that owns one browser handler (one counted reference)
// and shows the handler's active browser. It keeps the main frame's URL as
// last reported, nineteen replaceable callbacks through which the owning
// window hears what the browser does, and its share of the browser-side
// JavaScript bridge. It is the handler's delegate: each delegate operation
// goes to its callback. LoadURL waits for the browser when there is none yet.
//
// Threads: made, initialised, used and destroyed on thread 0. The delegate
// operations marked "thread 0" in handler_delegate.h arrive as tasks bound to
// the control's weak flag; the questions (popup, navigation, resource load,
// protocol, downloads, file dialog, context-menu command, page calls) come on
// the runtime's thread, so their callbacks must not touch framework objects
// and must answer quickly. The handler keeps a control being destroyed from
// being entered.
//
// No skin attribute of its own; it raises no framework event.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/browser_handler.h"
#include "browser/cef_js_bridge.h"
#include "ui/control/control.h"

namespace pux_comp {

class CefControlBase : public ui::Control, public BrowserHandler::HandlerDelegate {
 public:
  using ContextMenuCallback =
      std::function<void(CefRefPtr<CefContextMenuParams>, CefRefPtr<CefMenuModel>)>;
  using ContextMenuCommandCallback =
      std::function<bool(CefRefPtr<CefContextMenuParams>, int, CefContextMenuHandler::EventFlags)>;
  using TitleChangeCallback = std::function<void(const std::wstring&)>;
  using ResourceLoadCallback =
      std::function<CefRequestHandler::ReturnValue(CefRefPtr<CefRequest>, bool)>;
  using UrlChangeCallback = std::function<void(const std::wstring&)>;
  using MainUrlChangeCallback = std::function<void(const CefString&, const CefString&)>;
  using PopupCallback = std::function<bool(const std::wstring&)>;
  using LoadingStateCallback = std::function<void(bool, bool, bool)>;
  using LoadStartCallback = std::function<void()>;
  using LoadEndCallback = std::function<void(int)>;
  using LoadErrorCallback =
      std::function<void(CefLoadHandler::ErrorCode, const CefString&, const CefString&)>;
  using AfterCreatedCallback = std::function<void(CefRefPtr<CefBrowser>)>;
  using BeforeCloseCallback = std::function<void(CefRefPtr<CefBrowser>)>;
  using BeforeBrowseCallback =
      std::function<bool(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest>, bool)>;
  using ProtocolExecutionCallback =
      std::function<void(CefRefPtr<CefBrowser>, const CefString&, bool&)>;
  using BeforeDownloadCallback = std::function<void(CefRefPtr<CefBrowser>,
                                                    CefRefPtr<CefDownloadItem>,
                                                    const CefString&,
                                                    CefRefPtr<CefBeforeDownloadCallback>)>;
  using DownloadUpdatedCallback = std::function<
      void(CefRefPtr<CefBrowser>, CefRefPtr<CefDownloadItem>, CefRefPtr<CefDownloadItemCallback>)>;
  using FileDialogCallback = std::function<bool(CefDialogHandler::FileDialogMode,
                                                const CefString&,
                                                const CefString&,
                                                const std::vector<CefString>&,
                                                int,
                                                CefRefPtr<CefFileDialogCallback>)>;
  using DevToolsStateCallback = std::function<void(bool)>;

  CefControlBase();
  ~CefControlBase() override;
  CefControlBase(const CefControlBase&) = delete;
  CefControlBase& operator=(const CefControlBase&) = delete;

  // Loads `url` in the main frame now, or right after the browser has been
  // created. Before Init there is no handler and the URL is dropped.
  void LoadURL(const CefString& url);

  virtual void RecreateBrowser() { CreateBrowserInstance(); }
  // Shows the developer tools of this control's browser (`view` is the
  // control that draws them, for the offscreen control). Always true.
  virtual bool ShowDevTools(ui::Control* view) = 0;
  virtual void CloseDevTools();
  virtual bool IsDevToolsOpen() const { return devtools_open_; }
  // Requests the browser unless the handler already has one.
  virtual void CreateBrowserInstance() = 0;

  const CefString& GetUrl() const { return url_; }
  CefRefPtr<BrowserHandler> handler() const { return handler_; }
  const std::shared_ptr<CefJSBridge>& js_bridge() const { return js_bridge_; }

  // The callbacks; each setter replaces the previous one (empty clears it).
  void SetContextMenuCallback(ContextMenuCallback cb) { cb_context_menu_ = std::move(cb); }
  void SetContextMenuCommandCallback(ContextMenuCommandCallback cb) {
    cb_context_menu_command_ = std::move(cb);
  }
  void SetTitleChangeCallback(TitleChangeCallback cb) { cb_title_change_ = std::move(cb); }
  void SetResourceLoadCallback(ResourceLoadCallback cb) { cb_resource_load_ = std::move(cb); }
  void SetUrlChangeCallback(UrlChangeCallback cb) { cb_url_change_ = std::move(cb); }
  void SetMainUrlChangeCallback(MainUrlChangeCallback cb) { cb_main_url_change_ = std::move(cb); }
  void SetPopupCallback(PopupCallback cb) { cb_popup_ = std::move(cb); }
  void SetLoadingStateCallback(LoadingStateCallback cb) { cb_loading_state_ = std::move(cb); }
  void SetLoadStartCallback(LoadStartCallback cb) { cb_load_start_ = std::move(cb); }
  void SetLoadEndCallback(LoadEndCallback cb) { cb_load_end_ = std::move(cb); }
  void SetLoadErrorCallback(LoadErrorCallback cb) { cb_load_error_ = std::move(cb); }
  void SetAfterCreatedCallback(AfterCreatedCallback cb) { cb_after_created_ = std::move(cb); }
  void SetBeforeCloseCallback(BeforeCloseCallback cb) { cb_before_close_ = std::move(cb); }
  void SetBeforeBrowseCallback(BeforeBrowseCallback cb) { cb_before_browse_ = std::move(cb); }
  void SetProtocolExecutionCallback(ProtocolExecutionCallback cb) {
    cb_protocol_execution_ = std::move(cb);
  }
  void SetBeforeDownloadCallback(BeforeDownloadCallback cb) { cb_before_download_ = std::move(cb); }
  void SetDownloadUpdatedCallback(DownloadUpdatedCallback cb) {
    cb_download_updated_ = std::move(cb);
  }
  void SetFileDialogCallback(FileDialogCallback cb) { cb_file_dialog_ = std::move(cb); }
  void SetDevToolsStateCallback(DevToolsStateCallback cb) { cb_devtools_state_ = std::move(cb); }

  // `url` cut before its first "#".
  static CefString UrlWithoutFragment(const CefString& url);

  // BrowserHandlerDelegate
  void OnPaint(CefRefPtr<CefBrowser>,
               CefRenderHandler::PaintElementType,
               const CefRenderHandler::RectList&,
               const void*,
               int,
               int) override {}
  void OnPopupShow(CefRefPtr<CefBrowser>, bool) override {}
  void OnPopupSize(CefRefPtr<CefBrowser>, const CefRect&) override {}
  void UpdateBrowserWindowPos() override;
  void OnBeforeContextMenu(CefRefPtr<CefBrowser> browser,
                           CefRefPtr<CefFrame> frame,
                           CefRefPtr<CefContextMenuParams> params,
                           CefRefPtr<CefMenuModel> model) override;
  bool OnContextMenuCommand(CefRefPtr<CefBrowser> browser,
                            CefRefPtr<CefFrame> frame,
                            CefRefPtr<CefContextMenuParams> params,
                            int command_id,
                            CefContextMenuHandler::EventFlags event_flags) override;
  void OnAddressChange(CefRefPtr<CefBrowser> browser,
                       CefRefPtr<CefFrame> frame,
                       const CefString& url) override;
  void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) override;
  void OnLoadingStateChange(CefRefPtr<CefBrowser> browser,
                            bool is_loading,
                            bool can_go_back,
                            bool can_go_forward) override;
  void OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) override;
  void OnLoadEnd(CefRefPtr<CefBrowser> browser,
                 CefRefPtr<CefFrame> frame,
                 int http_status_code) override;
  void OnLoadError(CefRefPtr<CefBrowser> browser,
                   CefRefPtr<CefFrame> frame,
                   CefLoadHandler::ErrorCode error_code,
                   const CefString& error_text,
                   const CefString& failed_url) override;
  bool OnBeforePopup(CefRefPtr<CefBrowser> browser,
                     CefRefPtr<CefFrame> frame,
                     const CefString& target_url,
                     const CefString& target_frame_name,
                     CefLifeSpanHandler::WindowOpenDisposition target_disposition,
                     bool user_gesture,
                     const CefPopupFeatures& popup_features,
                     CefWindowInfo& window_info,
                     CefRefPtr<CefClient>& client,
                     CefBrowserSettings& settings,
                     bool* no_javascript_access) override;
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;
  bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser,
                      CefRefPtr<CefFrame> frame,
                      CefRefPtr<CefRequest> request,
                      bool is_redirect) override;
  void OnProtocolExecution(CefRefPtr<CefBrowser> browser,
                           const CefString& url,
                           bool& allow_os_execution) override;
  CefRequestHandler::ReturnValue OnBeforeResourceLoad(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request,
      CefRefPtr<CefRequestCallback> callback) override;
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser>,
                                 CefRequestHandler::TerminationStatus) override {}
  void OnBeforeDownload(CefRefPtr<CefBrowser> browser,
                        CefRefPtr<CefDownloadItem> download_item,
                        const CefString& suggested_name,
                        CefRefPtr<CefBeforeDownloadCallback> callback) override;
  void OnDownloadUpdated(CefRefPtr<CefBrowser> browser,
                         CefRefPtr<CefDownloadItem> download_item,
                         CefRefPtr<CefDownloadItemCallback> callback) override;
  bool OnFileDialog(CefRefPtr<CefBrowser> browser,
                    CefDialogHandler::FileDialogMode mode,
                    const CefString& title,
                    const CefString& default_file_path,
                    const std::vector<CefString>& accept_filters,
                    int selected_accept_filter,
                    CefRefPtr<CefFileDialogCallback> callback) override;
  bool OnCallCppFunction(const CefString& function_name,
                         const CefString& params,
                         int js_callback_id,
                         CefRefPtr<CefBrowser> browser) override;
  bool OnExecuteCppCallback(int cpp_callback_id, const CefString& json_result) override;

 protected:
  // The initialisation both controls share, after their own first steps:
  // handler (host window, delegate, browser request), bridge, OnInit.
  void InitCommon();
  // The native window of the control's framework window (null when unbound).
  HWND HostWindow() const;
  // The handler's active browser, null without handler or browser.
  CefRefPtr<CefBrowser> ActiveBrowser() const;
  // Tells the handler to forget this control (host window and delegate).
  void DetachHandler();
  // Sets the developer-tools flag and tells the owner.
  void SetDevToolsOpened();

  CefRefPtr<BrowserHandler> handler_;
  std::shared_ptr<CefJSBridge> js_bridge_;
  CefString url_;
  bool devtools_open_ = false;

 private:
  ContextMenuCallback cb_context_menu_;
  ContextMenuCommandCallback cb_context_menu_command_;
  TitleChangeCallback cb_title_change_;
  ResourceLoadCallback cb_resource_load_;
  UrlChangeCallback cb_url_change_;
  MainUrlChangeCallback cb_main_url_change_;
  PopupCallback cb_popup_;
  LoadingStateCallback cb_loading_state_;
  LoadStartCallback cb_load_start_;
  LoadEndCallback cb_load_end_;
  LoadErrorCallback cb_load_error_;
  AfterCreatedCallback cb_after_created_;
  BeforeCloseCallback cb_before_close_;
  BeforeBrowseCallback cb_before_browse_;
  ProtocolExecutionCallback cb_protocol_execution_;
  BeforeDownloadCallback cb_before_download_;
  DownloadUpdatedCallback cb_download_updated_;
  FileDialogCallback cb_file_dialog_;
  DevToolsStateCallback cb_devtools_state_;
  // The pbase id of the thread that delivered the last page call; -1 when
  // that thread is not a registered one (the runtime's threads never are).
  std::atomic<int> callback_thread_{-1};
};

}  // namespace pux_comp
