// The browser runtime's client for the browsers of one browser control.
//
// The runtime reports everything about those browsers here, on its own
// threads. The handler keeps the control's browsers (the newest open one is
// the active one), answers some questions with fixed policies (no context
// menu, no JavaScript dialogs, no console output, a 20 MiB storage quota, no
// popup windows, only web addresses loaded from popups) and hands the rest to
// its control through BrowserHandlerDelegate: notifications posted to thread
// 0 and bound to the control's weak flag, questions asked directly on the
// runtime thread.
//
// Ownership: reference counted like every runtime object. The control holds
// one reference for its lifetime, the runtime holds references while the
// handler serves a browser, and the handler's own life-span tasks and
// view-rect tasks hold one while they are queued, so a created or closed
// browser is always counted even when everything else has let go.
//
// Threads: the control-facing operations run on thread 0; the browser list
// and the after-created tasks live on thread 0; the view rect lives on the
// runtime's UI thread. The delegate, the host window and the active browser
// are shared and published under locks (or atomically).
//
// The callbacks are split by concern: life span in browser_handler_life_span.cc,
// offscreen rendering in browser_handler_render.cc, the other handlers in
// browser_handler_callbacks.cc.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "base/weak_callback.h"
#include "browser/delegate_slot.h"
#include "browser/frame_mailbox.h"
#include "browser/handler_delegate.h"
#include "browser/unregisted_callback_list.h"
#include "include/cef_client.h"
#include "include/cef_task.h"

namespace pux_comp {

class BrowserHandler : public virtual pbase::SupportWeakCallback,
                       public CefClient,
                       public CefLifeSpanHandler,
                       public CefRenderHandler,
                       public CefContextMenuHandler,
                       public CefDisplayHandler,
                       public CefDragHandler,
                       public CefGeolocationHandler,
                       public CefJSDialogHandler,
                       public CefKeyboardHandler,
                       public CefLoadHandler,
                       public CefRequestHandler,
                       public CefDownloadHandler,
                       public CefDialogHandler {
 public:
  using HandlerDelegate = BrowserHandlerDelegate;

  // Runs once on the runtime's UI thread: closes every browser of its copy of
  // a browser list, with force.
  class CloseAllBrowsersTask : public CefTask {
   public:
    explicit CloseAllBrowsersTask(std::vector<CefRefPtr<CefBrowser>> browsers)
        : browsers_(std::move(browsers)) {}
    void Execute() override;

   private:
    std::vector<CefRefPtr<CefBrowser>> browsers_;
    IMPLEMENT_REFCOUNTING(CloseAllBrowsersTask);
  };

  BrowserHandler();
  BrowserHandler(const BrowserHandler&) = delete;
  BrowserHandler& operator=(const BrowserHandler&) = delete;

  // Control-facing, thread 0
  void SetHostWindow(HWND host_window) { host_window_.store(host_window); }
  HWND GetHostWindow() const { return host_window_.load(); }
  // Setting null waits until every direct question to the previous delegate
  // has returned; from then on notifications are dropped and questions get
  // their defaults.
  void SetHandlerDelegate(HandlerDelegate* delegate) { delegate_.Set(delegate); }
  HandlerDelegate* GetHandlerDelegate() const { return delegate_.Get().delegate; }
  // The active browser (null before the first one exists). Any thread.
  CefRefPtr<CefBrowser> GetBrowser() const;
  // The control's rectangle in the host window's client area. Any thread; it
  // takes effect on the runtime's UI thread, which then resizes the view.
  void SetViewRect(RECT rect);
  // Stores `task` to run on thread 0 right after the next browser of this
  // handler has been created; tasks run in the order they were added.
  UnregisterCallback AddAfterCreatedTask(const std::function<void()>& task);
  // Force-closes every browser of the list, on the runtime's UI thread.
  void CloseAllBrowsers();
  // The browsers created and not yet closed, oldest first. Thread 0.
  const std::vector<CefRefPtr<CefBrowser>>& browser_list() const { return browser_list_; }
  // What the page last reported about its focused node. Any thread.
  bool IsFocusedNodeEditable() const { return focused_node_editable_.load(); }

  // CefClient
  CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() override { return this; }
  CefRefPtr<CefDialogHandler> GetDialogHandler() override { return this; }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefDownloadHandler> GetDownloadHandler() override { return this; }
  CefRefPtr<CefDragHandler> GetDragHandler() override { return this; }
  CefRefPtr<CefGeolocationHandler> GetGeolocationHandler() override { return this; }
  CefRefPtr<CefJSDialogHandler> GetJSDialogHandler() override { return this; }
  CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() override { return this; }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefRenderHandler> GetRenderHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

  // CefLifeSpanHandler (browser_handler_life_span.cc)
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

  // CefRenderHandler (browser_handler_render.cc)
  bool GetRootScreenRect(CefRefPtr<CefBrowser> browser, CefRect& rect) override;
  bool GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) override;
  bool GetScreenPoint(CefRefPtr<CefBrowser> browser,
                      int view_x,
                      int view_y,
                      int& screen_x,
                      int& screen_y) override;
  void OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) override;
  void OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) override;
  void OnPaint(CefRefPtr<CefBrowser> browser,
               PaintElementType type,
               const RectList& dirty_rects,
               const void* buffer,
               int width,
               int height) override;
  void OnCursorChange(CefRefPtr<CefBrowser> browser,
                      CefCursorHandle cursor,
                      CursorType type,
                      const CefCursorInfo& custom_cursor_info) override;

  // The other handlers (browser_handler_callbacks.cc)
  void OnBeforeContextMenu(CefRefPtr<CefBrowser> browser,
                           CefRefPtr<CefFrame> frame,
                           CefRefPtr<CefContextMenuParams> params,
                           CefRefPtr<CefMenuModel> model) override;
  bool OnContextMenuCommand(CefRefPtr<CefBrowser> browser,
                            CefRefPtr<CefFrame> frame,
                            CefRefPtr<CefContextMenuParams> params,
                            int command_id,
                            EventFlags event_flags) override;
  void OnAddressChange(CefRefPtr<CefBrowser> browser,
                       CefRefPtr<CefFrame> frame,
                       const CefString& url) override;
  void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) override;
  bool OnConsoleMessage(CefRefPtr<CefBrowser> browser,
                        const CefString& message,
                        const CefString& source,
                        int line) override;
  bool OnJSDialog(CefRefPtr<CefBrowser> browser,
                  const CefString& origin_url,
                  const CefString& accept_lang,
                  JSDialogType dialog_type,
                  const CefString& message_text,
                  const CefString& default_prompt_text,
                  CefRefPtr<CefJSDialogCallback> callback,
                  bool& suppress_message) override;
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
                   ErrorCode error_code,
                   const CefString& error_text,
                   const CefString& failed_url) override;
  bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser,
                      CefRefPtr<CefFrame> frame,
                      CefRefPtr<CefRequest> request,
                      bool is_redirect) override;
  ReturnValue OnBeforeResourceLoad(CefRefPtr<CefBrowser> browser,
                                   CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefRequest> request,
                                   CefRefPtr<CefRequestCallback> callback) override;
  bool OnQuotaRequest(CefRefPtr<CefBrowser> browser,
                      const CefString& origin_url,
                      int64_t new_size,
                      CefRefPtr<CefRequestCallback> callback) override;
  void OnProtocolExecution(CefRefPtr<CefBrowser> browser,
                           const CefString& url,
                           bool& allow_os_execution) override;
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser, TerminationStatus status) override;
  void OnBeforeDownload(CefRefPtr<CefBrowser> browser,
                        CefRefPtr<CefDownloadItem> download_item,
                        const CefString& suggested_name,
                        CefRefPtr<CefBeforeDownloadCallback> callback) override;
  void OnDownloadUpdated(CefRefPtr<CefBrowser> browser,
                         CefRefPtr<CefDownloadItem> download_item,
                         CefRefPtr<CefDownloadItemCallback> callback) override;
  bool OnFileDialog(CefRefPtr<CefBrowser> browser,
                    FileDialogMode mode,
                    const CefString& title,
                    const CefString& default_file_path,
                    const std::vector<CefString>& accept_filters,
                    int selected_accept_filter,
                    CefRefPtr<CefFileDialogCallback> callback) override;

 protected:
  ~BrowserHandler() override;

 private:
  struct FrameMeta {
    CefRefPtr<CefBrowser> browser;
    PaintElementType type = PET_VIEW;
    RectList dirty_rects;
  };
  using Frames = FrameMailbox<FrameMeta>;

  // Posts `call` to thread 0, to run there with the delegate while it lives.
  // Nothing when no delegate is set.
  void PostToDelegate(std::function<void(HandlerDelegate*)> call);
  // Asks the delegate on this thread; `fallback` without a delegate (or when
  // the delegate fails).
  template <typename Result, typename Question>
  Result AskDelegate(Result fallback, Question&& question);

  bool DispatchProcessMessage(CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message);
  // Posts a life-span task to thread 0; the task holds the handler.
  void PostLifeSpanTask(void (BrowserHandler::*task)(CefRefPtr<CefBrowser>),
                        CefRefPtr<CefBrowser> browser);
  void SetActiveBrowser(CefRefPtr<CefBrowser> browser);
  // The life-span tasks on thread 0.
  void AfterCreatedOnUi(CefRefPtr<CefBrowser> browser);
  void BeforeCloseOnUi(CefRefPtr<CefBrowser> browser);
  // Thread 0: takes the waiting frame of `key` and hands it to `delegate`
  // (null when the control is gone: the frame is only taken out).
  static void DeliverFrame(const std::shared_ptr<Frames>& frames,
                           Frames::Key key,
                           uint64_t ticket,
                           HandlerDelegate* delegate);

  // Guarded by active_lock_: read on the runtime's threads, replaced on thread 0.
  mutable std::mutex active_lock_;
  CefRefPtr<CefBrowser> active_browser_;
  // Thread 0.
  std::vector<CefRefPtr<CefBrowser>> browser_list_;
  std::atomic<HWND> host_window_{nullptr};
  DelegateSlot<HandlerDelegate> delegate_;
  // The runtime's UI thread.
  RECT view_rect_ = {0, 0, 0, 0};
  std::shared_ptr<Frames> frames_;
  std::atomic<bool> focused_node_editable_{false};
  // Thread 0.
  UnregistedCallbackList<std::function<void()>> after_created_tasks_;

  IMPLEMENT_REFCOUNTING(BrowserHandler);
};

template <typename Result, typename Question>
Result BrowserHandler::AskDelegate(Result fallback, Question&& question) {
  // Nothing may escape into the runtime: a delegate that fails gets the
  // default answer.
  try {
    return delegate_.Call(fallback, std::forward<Question>(question));
  } catch (...) {
    return fallback;
  }
}

}  // namespace pux_comp
