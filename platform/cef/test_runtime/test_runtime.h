// The browser runtime tests run against: installed as the API layer's backend
// for the lifetime of a TestRuntime object (one at a time), it plays the
// runtime's part with threads and pages of its own.
//
// - Its UI thread (TID_UI) is a thread of its own, not the program's thread 0;
//   its IO thread (TID_IO) is another, where the runtime asks about popups,
//   resource loads and storage quota, so those questions overlap the UI
//   thread's callbacks as a runtime's do (a load waits for its resource
//   answer); its render thread (TID_RENDERER) stands for a render process.
//   Tasks for the other runtime threads (TID_FILE, ...) run on the UI thread.
// - CefInitialize records the settings, passes the browser process's command
//   line through the application object, registers its schemes and raises
//   OnContextInitialized on the UI thread; CefExecuteProcess answers -1 (the
//   browser process) unless told otherwise.
// - CefBrowserHost::CreateBrowser answers at once and creates the browser
//   later on the UI thread (OnAfterCreated), then loads its URL. A load plays
//   OnBeforeBrowse, OnBeforeResourceLoad, OnLoadingStateChange(true),
//   OnAddressChange and OnLoadStart per frame, OnTitleChange, one offscreen
//   frame at the view size (windowless browsers; pixels from PatternPixel),
//   OnLoadEnd per frame (sub-frames first), OnLoadingStateChange(false); then
//   the render side makes a script context per frame and the page plays its
//   actions (TestPage). A windowed browser gets a child window ("Static") of
//   its parent, owned by the UI thread.
// - CefShutdown stops the runtime: its threads are joined, what is still
//   queued is dropped, every client and application is let go and the
//   helper process (set_helper_processes) has ended when it returns.
// - CloseBrowser closes on the UI thread: DoClose (unless forced), the render
//   side releases the page contexts, OnBeforeClose, and then the runtime lets
//   go of the client.
// - Process messages cross as read-only copies, browser -> render on the
//   render thread (to the application's render-process handler), render ->
//   browser on the UI thread (to the client). Every message is logged.
// - Every host and frame call of the program is recorded per browser.
//
// Public members are safe on any thread. Waits (Flush*) carry a hang guard
// only. Destroying the runtime stops its threads, drops what is still queued
// and lets go of every client; browser objects the program still holds then
// do nothing.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/cef_backend.h"
#include "test_runtime/task_thread.h"
#include "test_runtime/test_outcome.h"
#include "test_runtime/test_page.h"
#include "test_runtime/test_v8.h"

namespace cef_test {

class RuntimeCore;

class TestRuntime : public cef_backend::Backend {
 public:
  TestRuntime();
  ~TestRuntime() override;

  // Process set-up
  // What CefExecuteProcess answers (default -1: the browser process; 0 or more
  // plays a sub-process start) and whether CefInitialize succeeds (default true).
  void set_execute_process_result(int exit_code);
  // What a sub-process runs when the runtime starts its render process, on
  // the render thread: the program's sub-process entry, which hands the
  // process's own application to CefExecuteProcess (answered 0 there). Without
  // it the render process uses the browser process's application.
  void set_sub_process_main(std::function<void()> main);
  // When set, a released mouse button repaints the browser's view (the next
  // frame number shows in its pixels); off by default.
  void set_repaint_on_click(bool repaint);
  // The runtime as the runtime library runs it: its render process is the
  // helper executable that the settings' browser_subprocess_path names
  // (started when the render process is first needed, ended by
  // CefShutdown), CefExecuteProcess in a process started with "--type=" runs
  // the helper's side, and the helper's start and end go to the settings'
  // log_file. Off by default: the render side then runs on the render thread
  // of this process alone.
  void set_helper_processes(bool on);
  // Called with every host or frame call of the program right after it is
  // recorded, on the program's calling thread, in the middle of what the
  // program is doing there (null: none).
  void set_host_call_observer(std::function<void(int id, const std::string& call)> observer);
  void set_initialize_result(bool result);
  int execute_process_calls() const;
  int initialize_calls() const;
  int shutdown_calls() const;
  bool high_dpi_support_enabled() const;
  // Initialised and not shut down.
  bool initialized() const;
  // OnContextInitialized has been raised.
  bool context_initialized() const;
  // The settings record of the last CefInitialize.
  CefSettings settings() const;
  CefRefPtr<CefApp> application() const;
  // The switches ("--name" or "--name=value") the application added to the
  // browser process's command line in CefInitialize, in order.
  std::vector<std::string> browser_process_switches() const;
  // Asks the application now for the command line of a process of
  // `process_type` ("renderer", "gpu-process", ...); the switches it added.
  std::vector<std::string> SwitchesForProcess(const std::string& process_type);
  // The schemes last given to the global cookie manager.
  std::vector<std::string> cookie_schemes() const;
  // Custom schemes the application registered, in every process.
  std::vector<std::string> custom_schemes() const;

  // Threads
  // Waits until what is queued on the UI thread, the IO thread, the UI
  // thread, the render thread and again on the UI thread has run (so a
  // question, a message and their answers have crossed). False when the hang
  // guard ran out.
  bool Flush();
  bool FlushUi();
  bool FlushRender();
  bool PostToUi(std::function<void()> task, int64_t delay_ms = 0);
  bool PostToRender(std::function<void()> task);

  // Pages
  void AddPage(const std::string& url, const TestPage& page);

  // Browsers
  // Every browser created (also closed ones and popups), in creation order;
  // ids run from 1.
  std::vector<int> browser_ids() const;
  // The browser-process object (what the handlers were given); null for an
  // unknown id.
  CefRefPtr<CefBrowser> browser(int id) const;
  CefRefPtr<CefBrowser> render_browser(int id) const;
  // The client the runtime still holds; null once the browser has closed.
  CefRefPtr<CefClient> client(int id) const;
  CefWindowInfo window_info(int id) const;
  bool is_popup(int id) const;
  bool is_closed(int id) const;
  bool is_hidden(int id) const;
  // Browsers created and not yet closed.
  int open_browser_count() const;
  // The main frame's URL (empty before the first load).
  std::string url(int id) const;
  // Browser side, main frame first.
  std::vector<int64_t> frame_ids(int id) const;
  // The program's calls on the browser's host and frames, in order, as
  // "WasHidden(true)", "CloseBrowser(true)", "LoadURL(http://x/)",
  // "Invalidate(view)", "SendKeyEvent(type=0,mods=0,key=65,native=1,system=0)",
  // "SendMouseClickEvent(x=1,y=2,mods=0,button=0,up=false,count=1)", ...
  std::vector<std::string> host_calls(int id) const;
  std::vector<PaintRecord> paints(int id) const;

  // What a page does (played on the UI thread, in posting order)
  // The page navigates itself (not a host call).
  void Navigate(int id, const std::string& url);
  std::shared_ptr<Outcome> OpenPopup(int id, const std::string& url, bool user_gesture = true);
  std::shared_ptr<Outcome> ShowJsDialog(int id,
                                        cef_jsdialog_type_t type,
                                        const std::string& message);
  std::shared_ptr<Outcome> RequestQuota(int id, int64_t new_size);
  std::shared_ptr<Outcome> WriteConsole(int id, const std::string& message);
  std::shared_ptr<Outcome> Download(int id, const std::string& url);
  std::shared_ptr<Outcome> OpenContextMenu(int id);
  std::shared_ptr<Outcome> OpenFileDialog(int id);
  std::shared_ptr<Outcome> ExecuteProtocol(int id, const std::string& url);
  std::shared_ptr<Outcome> LoadResource(int id, const std::string& url);
  // An offscreen frame of exactly this size (0 x 0: the program's view size),
  // also sizes no real runtime paints, such as 0 x 50 or -3 x 4.
  void Paint(int id, cef_paint_element_type_t type, int width, int height);
  // The page opens or closes its own popup (a drop-down list).
  void ShowPagePopup(int id, const CefRect& rect);
  void HidePagePopup(int id);
  void ChangeCursor(int id, HCURSOR cursor);
  void TerminateRenderProcess(int id);
  // Things the runtime did by itself because the program let it: "popup
  // window created: URL", "dialog shown: TEXT", "context menu shown: N items",
  // "file dialog shown", "navigation cancelled: URL".
  std::vector<std::string> events() const;
  // Console lines the runtime printed because no handler consumed them.
  std::vector<std::string> console_output() const;

  // Process messages
  // "browser->render 1 Name(arg, ...)" and "render->browser 1 Name(...)".
  std::vector<std::string> message_log() const;
  // As if browser `id`'s render process (or its browser process) sent it: for
  // hostile and malformed messages.
  bool SendFromRender(int id, CefRefPtr<CefProcessMessage> message);
  bool SendFromBrowser(int id, CefRefPtr<CefProcessMessage> message);

  // Render side
  std::vector<std::string> extension_names() const;
  std::string extension_code(const std::string& name) const;
  // Runs `body` on the render thread inside the page context of the frame
  // (-1: the main frame). False when it could not be posted; the body does
  // not run when the frame has no page.
  bool RunInFrame(int id, int64_t frame_id, std::function<void(CefRefPtr<CefV8Context>)> body);
  // A page calls native function `function` of the last registered extension
  // (the page object's "call" or "register") with the arguments made on the
  // render thread. Outcome: handled, text = exception, value = return value.
  std::shared_ptr<Outcome> CallNative(int id,
                                      int64_t frame_id,
                                      const std::string& function,
                                      std::function<CefV8ValueList()> make_arguments);
  void FocusNode(int id, int64_t frame_id, FocusedNode node);
  CefRefPtr<CefV8Context> frame_context(int id, int64_t frame_id) const;
  // A page's own script function (for callbacks and registered functions).
  static CefRefPtr<CefV8Value> PageFunction(ScriptFunction function);

  // Backend
  int ExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application) override;
  bool Initialize(const CefMainArgs& args,
                  const CefSettings& settings,
                  CefRefPtr<CefApp> application) override;
  void Shutdown() override;
  void EnableHighDpiSupport() override;
  bool CurrentlyOn(CefThreadId thread_id) override;
  bool PostTask(CefThreadId thread_id, CefRefPtr<CefTask> task, int64_t delay_ms) override;
  bool CreateBrowser(const CefWindowInfo& window_info,
                     CefRefPtr<CefClient> client,
                     const CefString& url,
                     const CefBrowserSettings& settings,
                     CefRefPtr<CefRequestContext> request_context) override;
  CefRefPtr<CefCookieManager> GetGlobalCookieManager() override;
  bool RegisterExtension(const CefString& name,
                         const CefString& code,
                         CefRefPtr<CefV8Handler> handler) override;
  CefRefPtr<CefV8Context> GetCurrentContext() override;
  CefRefPtr<CefV8Context> GetEnteredContext() override;
  CefRefPtr<CefV8Value> CreateUndefined() override;
  CefRefPtr<CefV8Value> CreateNull() override;
  CefRefPtr<CefV8Value> CreateBool(bool value) override;
  CefRefPtr<CefV8Value> CreateInt(int32_t value) override;
  CefRefPtr<CefV8Value> CreateUInt(uint32_t value) override;
  CefRefPtr<CefV8Value> CreateDouble(double value) override;
  CefRefPtr<CefV8Value> CreateString(const CefString& value) override;
  CefRefPtr<CefV8Value> CreateObject(CefRefPtr<CefV8Accessor> accessor) override;
  CefRefPtr<CefV8Value> CreateArray(int length) override;
  CefRefPtr<CefV8Value> CreateFunction(const CefString& name,
                                       CefRefPtr<CefV8Handler> handler) override;

 private:
  TaskThread& ThreadFor(CefThreadId thread_id);

  std::shared_ptr<RuntimeCore> core_;
  cef_backend::Backend* previous_ = nullptr;
};

}  // namespace cef_test
