// The working part of the test runtime: its two threads, its browsers, the
// scripted pages, the play of loads and page actions on the UI thread, the
// render side with its script contexts, and the passing of process messages.
//
// Owned (shared) by TestRuntime; browser objects reach it weakly. Public
// members are safe on any thread unless they say otherwise; the handlers of
// the program are called only on the UI thread (TID_UI) or the render thread
// (TID_RENDERER), and the questions the runtime asks on its IO thread (popups,
// resource loads, storage quota) on that thread (TID_IO).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "include/cef_app.h"
#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "test_runtime/browser_state.h"
#include "test_runtime/sub_process.h"
#include "test_runtime/task_thread.h"
#include "test_runtime/test_objects.h"
#include "test_runtime/test_outcome.h"
#include "test_runtime/test_page.h"

namespace cef_test {

class TestBrowser;

class RuntimeCore : public std::enable_shared_from_this<RuntimeCore> {
 public:
  RuntimeCore();
  ~RuntimeCore();

  // Stops the threads (joined; queued tasks are dropped), lets go of every
  // browser's client and page contexts and of the applications, and ends the
  // helper process. Not on one of the runtime's own threads.
  void Stop();

  TaskThread& ui() { return ui_; }
  TaskThread& io() { return io_; }
  TaskThread& render() { return render_; }

  // Set-up (the backend's entries).
  void set_execute_process_result(int code);
  void set_initialize_result(bool result);
  int ExecuteProcess(CefRefPtr<CefApp> application);
  void set_sub_process_main(std::function<void()> main);
  // The runtime as the runtime library runs it: its render process is the
  // helper executable the settings name (SubProcess), CefExecuteProcess in a
  // process started with "--type=" runs that helper's side, and what happens
  // to the helper goes to the settings' log file. Off for tests in one
  // process, whose render side runs on the render thread alone.
  void set_helper_processes(bool on);
  bool Initialize(const CefSettings& settings, CefRefPtr<CefApp> application);
  // Stops the runtime (Stop): nothing of it runs once this has returned.
  void Shutdown();
  void EnableHighDpiSupport();

  struct SetupRecord {
    int execute_process_calls = 0;
    int initialize_calls = 0;
    int shutdown_calls = 0;
    bool high_dpi = false;
    bool initialized = false;
    bool context_initialized = false;
    CefSettings settings;
    std::vector<std::string> switches;
  };
  SetupRecord setup() const;
  CefRefPtr<CefApp> application() const;
  std::vector<std::string> SwitchesForProcess(const std::string& process_type);
  CefRefPtr<TestCookieManager> cookie_manager() const { return cookie_manager_; }
  std::vector<std::string> custom_schemes() const { return registrar_->schemes(); }

  // Pages.
  void AddPage(const std::string& url, const TestPage& page);

  // Browsers.
  // The new browser's id; 0 when refused.
  int CreateBrowser(const CefWindowInfo& window_info,
                    CefRefPtr<CefClient> client,
                    const std::string& url,
                    const CefBrowserSettings& settings,
                    bool popup);
  std::vector<int> browser_ids() const;
  std::shared_ptr<BrowserState> state(int id) const;
  CefRefPtr<TestBrowser> browser(int id, Side side) const;

  // Work the browser objects hand over (posted to the UI thread).
  void Load(int id, const std::string& url);
  void GoHistory(int id, int delta);
  void Close(int id, bool force);
  void Repaint(int id, cef_paint_element_type_t type);
  // A mouse button was released over the page: repaints the view when the
  // runtime answers clicks.
  void PageClicked(int id);
  void set_repaint_on_click(bool repaint);
  // See TestRuntime::set_host_call_observer.
  void set_host_call_observer(std::function<void(int id, const std::string& call)> observer);
  void ObserveHostCall(int id, const std::string& call);
  void ShowDevTools(int id,
                    const CefWindowInfo& window_info,
                    CefRefPtr<CefClient> client,
                    const CefBrowserSettings& settings);
  void CloseDevTools(int id);
  bool SendProcessMessage(int id, Side from, CefRefPtr<CefProcessMessage> message);

  // Page actions (posted to the UI thread).
  std::shared_ptr<Outcome> OpenPopup(int id, const std::string& url, bool user_gesture);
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
  void Paint(int id, cef_paint_element_type_t type, int width, int height);
  void ShowPagePopup(int id, const CefRect& rect);
  void HidePagePopup(int id);
  void ChangeCursor(int id, HCURSOR cursor);
  void TerminateRenderProcess(int id);

  // Render side.
  bool RegisterExtension(const CefString& name,
                         const CefString& code,
                         CefRefPtr<CefV8Handler> handler);
  std::vector<std::string> extension_names() const;
  std::string extension_code(const std::string& name) const;
  bool RunInFrame(int id, int64_t frame_id, std::function<void(CefRefPtr<CefV8Context>)> body);
  std::shared_ptr<Outcome> CallNative(int id,
                                      int64_t frame_id,
                                      const std::string& function,
                                      std::function<CefV8ValueList()> make_arguments);
  void FocusNode(int id, int64_t frame_id, FocusedNode node);
  CefRefPtr<CefV8Context> frame_context(int id, int64_t frame_id) const;

  // Logs.
  std::vector<std::string> message_log() const;
  std::vector<std::string> events() const;
  std::vector<std::string> console_output() const;
  void Event(const std::string& text);

 private:
  struct Extension {
    std::string name;
    std::string code;
    CefRefPtr<CefV8Handler> handler;
  };

  // UI thread.
  void DoCreate(int id, const std::string& url);
  void DoLoad(int id, const std::string& url, bool push_history);
  void DoPaint(int id, cef_paint_element_type_t type, int width, int height);
  void DoClose(int id, bool force);
  void PlayPageActions(int id, const TestPage& page);
  // Render thread.
  void EnsureRenderProcess();
  void RenderSwapFrames(int id, std::vector<FrameState> frames);
  void RenderCreateContexts(int id);
  void RenderReleaseContexts(int id, bool destroyed);

  CefRefPtr<CefRenderProcessHandler> RenderHandler() const;
  // Appends a line to the log file of the settings (none before CefInitialize).
  void Log(const std::string& line);
  bool PostUi(std::function<void()> task);
  // Posts `action` for browser `id` to the UI thread with its browser and
  // client; the outcome says what happened.
  std::shared_ptr<Outcome> PostAction(int id,
                                      std::function<void(CefRefPtr<CefBrowser>,
                                                         CefRefPtr<CefClient>,
                                                         const std::shared_ptr<Outcome>&)> action,
                                      TaskThread* thread = nullptr);
  TestPage FindPage(const std::string& url) const;

  mutable std::mutex lock_;
  int execute_process_result_ = -1;
  bool initialize_result_ = true;
  bool repaint_on_click_ = false;
  std::function<void(int id, const std::string& call)> host_call_observer_;
  SetupRecord setup_;
  CefRefPtr<CefApp> app_;
  // The render process's own application (from its sub-process start); null
  // when the test gives no sub-process entry and both share app_.
  CefRefPtr<CefApp> render_app_;
  std::function<void()> sub_process_main_;
  bool render_starting_ = false;
  bool helper_processes_ = false;
  // The render process's helper could not be started: no render side runs.
  bool render_failed_ = false;
  // Started and stopped with the lock not held: on the render thread, then
  // by Stop once that thread has ended.
  SubProcess helper_;
  CefRefPtr<TestCookieManager> cookie_manager_;
  CefRefPtr<TestSchemeRegistrar> registrar_;
  std::map<std::string, TestPage> pages_;
  struct Record {
    std::shared_ptr<BrowserState> state;
    CefRefPtr<TestBrowser> browser;
    CefRefPtr<TestBrowser> render_browser;
  };
  std::map<int, Record> browsers_;
  int next_browser_id_ = 1;
  std::vector<Extension> extensions_;
  bool render_started_ = false;  // render thread only
  std::vector<std::string> message_log_;
  std::vector<std::string> events_;
  std::vector<std::string> console_output_;

  TaskThread ui_;
  TaskThread io_;
  TaskThread render_;
};

}  // namespace cef_test
