// A browser control stand-in for the handler's tests: it writes down every
// delegate operation (with the thread it came on), answers the runtime's
// questions as the test sets, and checks each painted frame against the test
// runtime's pattern while it still holds the buffer.
//
// Made, used and destroyed on thread 0; its log is shared, so a test reads it
// after the delegate is gone. The answers are read on runtime threads: set
// them before the runtime asks.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "browser/handler_delegate.h"

namespace test {

class DelegateLog {
 public:
  void Add(const std::string& entry);
  std::vector<std::string> entries() const;
  // Entries that start with `prefix`, in order.
  std::vector<std::string> With(const std::string& prefix) const;
  // Operations that came on the wrong thread (notifications off thread 0,
  // questions on thread 0).
  int wrong_thread() const { return wrong_thread_.load(); }
  void CountWrongThread() { ++wrong_thread_; }

 private:
  mutable std::mutex lock_;
  std::vector<std::string> entries_;
  std::atomic<int> wrong_thread_{0};
};

class RecordingDelegate : public pux_comp::BrowserHandlerDelegate {
 public:
  // `ui_thread_id`: the system id of thread 0.
  RecordingDelegate(std::shared_ptr<DelegateLog> log, DWORD ui_thread_id);
  ~RecordingDelegate() override;

  // Answers to the runtime's questions.
  std::atomic<bool> popup_answer{true};
  std::atomic<bool> cancel_navigation{false};
  std::atomic<int> resource_answer{RV_CONTINUE};
  std::atomic<bool> allow_protocols{false};
  std::atomic<bool> handle_file_dialogs{false};
  std::atomic<bool> continue_downloads{false};

  void OnPaint(CefRefPtr<CefBrowser> browser,
               CefRenderHandler::PaintElementType type,
               const CefRenderHandler::RectList& dirty_rects,
               const void* buffer,
               int width,
               int height) override;
  void OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) override;
  void OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) override;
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
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                 CefRequestHandler::TerminationStatus status) override;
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

 private:
  // Records `entry`; `on_ui` tells on which side it is expected.
  void Notice(const std::string& entry);
  void Question(const std::string& entry);

  std::shared_ptr<DelegateLog> log_;
  DWORD ui_thread_id_;
};

}  // namespace test
