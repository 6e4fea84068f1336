/*
 * Plays a browser runtime inside one process: three task threads stand for its UI, IO and render
 * threads, and the program's handlers are called on them in the order a real load, paint, popup or
 * close would bring. Public calls mostly queue a task that looks the browser up again by id, so
 * they return before the work is done and do nothing if the browser is unknown by then. The core's
 * own records are guarded by lock_ and each browser's state by a lock of its own; both are
 * released before program code is called, because handlers call back in. The render side starts
 * lazily, with the first render task that needs it, and keeps its own frame list beside the
 * browser side's. Stop ends the threads first and only then lets go of browsers, applications and
 * the helper process.
 */
#include "test_runtime/runtime_core.h"

#include <atomic>

#include <sstream>
#include <utility>

#include "backend/cef_data.h"
#include "test_runtime/test_browser.h"

namespace cef_test {
namespace {

const char* SideText(Side side) {
  return side == Side::kBrowser ? "browser" : "render";
}

// "Name(arg, arg, ...)" with strings quoted, for the message log.
std::string Describe(CefRefPtr<CefProcessMessage> message) {
  // A message "ping" holding true, 3 and "a" is written as ping(true, 3, "a"). Quotes inside a
  // string are not escaped, and a message without an argument list gives just "ping()".
  std::ostringstream text;
  text << message->GetName().ToString() << "(";
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  const size_t size = args ? args->GetSize() : 0;
  for (size_t i = 0; i < size; ++i) {
    if (i)
      text << ", ";
    switch (args->GetType(i)) {
      case VTYPE_BOOL:
        text << (args->GetBool(i) ? "true" : "false");
        break;
      case VTYPE_INT:
        text << args->GetInt(i);
        break;
      case VTYPE_DOUBLE:
        text << args->GetDouble(i);
        break;
      case VTYPE_STRING:
        text << '"' << args->GetString(i).ToString() << '"';
        break;
      case VTYPE_LIST:
        text << "[list]";
        break;
      // Binary values and dictionaries end up here too, so "null" in the log does not prove that
      // the argument was null.
      default:
        text << "null";
        break;
    }
  }
  text << ")";
  return text.str();
}

// Only the URL is filled in; everything else about the request stays as CefRequest::Create leaves
// it.
CefRefPtr<CefRequest> MakeRequest(const std::string& url) {
  CefRefPtr<CefRequest> request = CefRequest::Create();
  request->SetURL(url);
  return request;
}

// The frame record `id` of `side` (-1: the main frame); false when absent.
bool FindFrame(BrowserState& state, Side side, int64_t id, FrameState* out) {
  // The record is copied out under the lock, so the caller can use it, and the context it refers
  // to, after the lock is released. When nothing matches, `out` is left untouched.
  std::lock_guard<std::mutex> hold(state.lock);
  const auto& frames = state.FramesOf(side);
  for (const FrameState& frame : frames) {
    if ((id < 0 && frame.main) || frame.id == id) {
      *out = frame;
      return true;
    }
  }
  return false;
}

}  // namespace

RuntimeCore::RuntimeCore()
    : cookie_manager_(new TestCookieManager()),
      registrar_(new TestSchemeRegistrar()),
      ui_("cef test UI"),
      io_("cef test IO"),
      render_("cef test render") {}

// A core that was shut down before comes through Stop a second time here, so Stop has to cope with
// lists it has already emptied.
RuntimeCore::~RuntimeCore() {
  Stop();
}

void RuntimeCore::Stop() {
  // The UI thread may be waiting for an answer from the IO thread: it stops
  // first, while the IO thread still runs.
  ui_.Stop();
  // The render thread goes last, since tasks of the UI thread post work to it. Once all three have
  // ended, nothing queued can touch the records taken apart below.
  io_.Stop();
  render_.Stop();
  // The records are swapped into locals and released after lock_ is dropped. Letting go of the
  // last reference to an application or handler runs program code, which may call into this class
  // and take the same lock.
  std::map<int, Record> browsers;
  CefRefPtr<CefApp> app;
  CefRefPtr<CefApp> render_app;
  std::vector<Extension> extensions;
  {
    std::lock_guard<std::mutex> hold(lock_);
    browsers.swap(browsers_);
    app.swap(app_);
    render_app.swap(render_app_);
    extensions.swap(extensions_);
  }
  for (auto& entry : browsers) {
    BrowserState& state = *entry.second.state;
    std::vector<FrameState> render_frames;
    HWND window = nullptr;
    {
      // The client goes first so that nothing still holding this state can reach the program
      // through it. The contexts are moved out and invalidated once the lock is free.
      std::lock_guard<std::mutex> hold(state.lock);
      state.client = nullptr;
      render_frames.swap(state.render_frames);
      window = state.window;
      state.window = nullptr;
    }
    for (FrameState& frame : render_frames) {
      if (frame.context)
        frame.context->Invalidate();
    }
    // A window can be destroyed only by the thread that created it, which was the UI thread, so
    // from here the close is posted as a message.
    if (window)
      ::PostMessageW(window, WM_CLOSE, 0, 0);
  }
  // The render thread, which starts the helper, has ended.
  if (helper_.running()) {
    // The pid is taken while the helper still runs, for the log line below. Log still finds its
    // file at this point, because Stop leaves setup_ and its settings in place.
    const DWORD pid = helper_.pid();
    const int exit_code = helper_.Stop();
    Log("sub-process ended: pid " + std::to_string(pid) + ", exit code " +
        std::to_string(exit_code));
  }
}

// Set-up

void RuntimeCore::set_execute_process_result(int code) {
  std::lock_guard<std::mutex> hold(lock_);
  execute_process_result_ = code;
}

void RuntimeCore::set_initialize_result(bool result) {
  std::lock_guard<std::mutex> hold(lock_);
  initialize_result_ = result;
}

// Answers for three kinds of caller. A real helper process runs its side and returns its exit
// code; the render start played on the render thread hands over its application and gets 0; anyone
// else is the browser process and gets the configured result. Only that last kind is counted in
// setup_.
int RuntimeCore::ExecuteProcess(CefRefPtr<CefApp> application) {
  bool helper_processes = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    helper_processes = helper_processes_;
  }
  // Both tests are needed: the browser process can have helper processes switched on as well, but
  // it has no process type.
  if (helper_processes && !ProcessTypeOfThisProcess().empty()) {
    // This process is the runtime's helper: it runs until the browser
    // process lets it go, and its runtime ends with it.
    const int exit_code = RunSubProcess();
    Stop();
    return exit_code;
  }
  std::lock_guard<std::mutex> hold(lock_);
  // EnsureRenderProcess raises render_starting_ around the sub-process entry. The thread test
  // keeps a call made on another thread at that moment from being taken for the render process's
  // own.
  if (render_starting_ && render_.IsCurrent()) {
    // The render process's own start: its application serves that process,
    // and the call answers as a sub-process's does.
    render_app_ = application;
    return 0;
  }
  ++setup_.execute_process_calls;
  return execute_process_result_;
}

// Has to be set before the render process starts. EnsureRenderProcess reads it once, so a later
// change has no effect.
void RuntimeCore::set_sub_process_main(std::function<void()> main) {
  std::lock_guard<std::mutex> hold(lock_);
  sub_process_main_ = std::move(main);
}

// Works on both ends: in the browser process it makes EnsureRenderProcess start a real helper, and
// in that helper it makes ExecuteProcess run the sub-process side. Like the entry function, it
// must be set before the render process starts.
void RuntimeCore::set_helper_processes(bool on) {
  std::lock_guard<std::mutex> hold(lock_);
  helper_processes_ = on;
}

// Records the call and its settings even when the configured result is false, so a test can look
// at a refused start. The application is kept only on success. The return value does not wait for
// the context: OnContextInitialized follows later on the UI thread.
bool RuntimeCore::Initialize(const CefSettings& settings, CefRefPtr<CefApp> application) {
  bool result = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    ++setup_.initialize_calls;
    setup_.settings = settings;
    result = initialize_result_;
    if (result)
      app_ = application;
  }
  if (!result)
    return false;
  // As a runtime starts: the browser process's command line goes through the
  // application first, then its schemes are registered, then the context
  // comes up on the UI thread.
  const std::vector<std::string> switches = SwitchesForProcess(std::string());
  if (application)
    application->OnRegisterCustomSchemes(registrar_.get());
  {
    // lock_ is taken again only now, because the application's command line and scheme hooks ran
    // in between and SwitchesForProcess takes the same lock.
    std::lock_guard<std::mutex> hold(lock_);
    setup_.switches = switches;
    setup_.initialized = true;
  }
  // Queued tasks hold a weak pointer here and throughout, so a waiting task does not keep the core
  // alive and does nothing once it is gone. The core must therefore be owned by a shared_ptr, or
  // shared_from_this throws.
  std::weak_ptr<RuntimeCore> weak = shared_from_this();
  PostUi([weak, application] {
    auto core = weak.lock();
    if (!core)
      return;
    if (application) {
      if (CefRefPtr<CefBrowserProcessHandler> handler = application->GetBrowserProcessHandler())
        handler->OnContextInitialized();
    }
    // Set after the handler has returned, so whoever sees context_initialized as true knows that
    // OnContextInitialized is over.
    std::lock_guard<std::mutex> hold(core->lock_);
    core->setup_.context_initialized = true;
  });
  return true;
}

void RuntimeCore::Shutdown() {
  {
    // The counters, switches and settings stay readable through setup() after the shutdown; only
    // `initialized` is taken back. The lock is released before Stop, which takes it again.
    std::lock_guard<std::mutex> hold(lock_);
    ++setup_.shutdown_calls;
    setup_.initialized = false;
  }
  // As a runtime's shutdown: its threads and its helper have ended when it
  // returns, so nothing of it is left running into the program's exit.
  Stop();
}

void RuntimeCore::EnableHighDpiSupport() {
  std::lock_guard<std::mutex> hold(lock_);
  setup_.high_dpi = true;
}

RuntimeCore::SetupRecord RuntimeCore::setup() const {
  std::lock_guard<std::mutex> hold(lock_);
  return setup_;
}

CefRefPtr<CefApp> RuntimeCore::application() const {
  std::lock_guard<std::mutex> hold(lock_);
  return app_;
}

// Builds a fresh command line, lets the application change it as it would for a process of this
// type, and returns the resulting switches as text. An empty type stands for the browser process.
// No process is started.
std::vector<std::string> RuntimeCore::SwitchesForProcess(const std::string& process_type) {
  CefRefPtr<CefApp> app;
  {
    // The application is copied out so that its hook runs without lock_ and can call back into the
    // core.
    std::lock_guard<std::mutex> hold(lock_);
    app = app_;
  }
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->SetProgram("launcher.exe");
  if (!process_type.empty())
    command_line->AppendSwitchWithValue("type", process_type);
  if (app)
    app->OnBeforeCommandLineProcessing(process_type, command_line);
  std::vector<CefString> argv;
  command_line->GetArgv(argv);
  std::vector<std::string> switches;
  // Without the program, and without the process type the runtime itself set.
  for (size_t i = 1; i < argv.size(); ++i) {
    // For type "renderer" the list starts with launcher.exe and --type=renderer, so indexes 0 and
    // 1 are dropped. For the browser process only index 0 is. This counts on the type being
    // appended before the application adds its own switches.
    if (process_type.empty() || i > 1)
      switches.push_back(argv[i].ToString());
  }
  return switches;
}

// A second page for the same URL replaces the first. Loads that already fetched their copy through
// FindPage are not affected.
void RuntimeCore::AddPage(const std::string& url, const TestPage& page) {
  std::lock_guard<std::mutex> hold(lock_);
  pages_[url] = page;
}

TestPage RuntimeCore::FindPage(const std::string& url) const {
  std::lock_guard<std::mutex> hold(lock_);
  // The URL must match exactly, including any query or trailing slash.
  auto it = pages_.find(url);
  if (it != pages_.end())
    return it->second;
  // An unknown URL is not an error in itself: it gets a default page titled with the URL, so tests
  // need to add only the pages whose behaviour matters.
  TestPage page;
  page.title = url;
  return page;
}

bool RuntimeCore::PostUi(std::function<void()> task) {
  return ui_.Post(std::move(task));
}

// Browsers

int RuntimeCore::CreateBrowser(const CefWindowInfo& window_info,
                               CefRefPtr<CefClient> client,
                               const std::string& url,
                               const CefBrowserSettings& settings,
                               bool popup) {
  // 0 is the answer for "no browser", here and when the UI thread takes no more tasks.
  if (!client)
    return 0;
  int id = 0;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // The id and the record exist as soon as this call returns, before DoCreate has run on the UI
    // thread. Lookups by id therefore work at once, while the frames and the window are still to
    // come.
    id = next_browser_id_++;
    auto state =
        std::make_shared<BrowserState>(shared_from_this(), id, window_info, settings, popup);
    state->client = client;
    // Frame ids are unique over the whole runtime: the browser's id times 1000.
    state->next_frame_id = static_cast<int64_t>(id) * 1000;
    Record record;
    record.state = state;
    // Two browser objects share one state: the first is handed to the client's handlers, the
    // second to the render process handler.
    record.browser = new TestBrowser(state, Side::kBrowser);
    record.render_browser = new TestBrowser(state, Side::kRender);
    browsers_[id] = record;
  }
  std::weak_ptr<RuntimeCore> weak = shared_from_this();
  // Creation is asynchronous, as the runtime's is.
  const bool posted = PostUi([weak, id, url] {
    if (auto core = weak.lock())
      core->DoCreate(id, url);
  });
  return posted ? id : 0;
}

// Closed browsers are listed too, because DoClose leaves their records in place and only Stop
// removes them. The ids come in ascending order, as the map keeps them.
std::vector<int> RuntimeCore::browser_ids() const {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<int> ids;
  for (const auto& entry : browsers_)
    ids.push_back(entry.first);
  return ids;
}

// The shared pointer keeps the state usable after lock_ is released, even if Stop drops the record
// meanwhile. The fields that change in it are guarded by the state's own lock.
std::shared_ptr<BrowserState> RuntimeCore::state(int id) const {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = browsers_.find(id);
  return it == browsers_.end() ? nullptr : it->second.state;
}

CefRefPtr<TestBrowser> RuntimeCore::browser(int id, Side side) const {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = browsers_.find(id);
  if (it == browsers_.end())
    return nullptr;
  return side == Side::kBrowser ? it->second.browser : it->second.render_browser;
}

// Runs on the UI thread, which then owns the window. The order matters: the main frame exists
// before OnAfterCreated, so the handler can ask for it, and the render side is told of the browser
// before the first load posts its frames there.
void RuntimeCore::DoCreate(int id, const std::string& url) {
  std::shared_ptr<BrowserState> state = this->state(id);
  CefRefPtr<TestBrowser> browser = this->browser(id, Side::kBrowser);
  if (!state || !browser)
    return;
  const CefWindowInfo& info = state->window_info;
  if (!info.windowless_rendering_enabled) {
    // A windowed browser is a window of the runtime's UI thread.
    HWND window = ::CreateWindowExW(info.ex_style, L"Static", info.window_name.c_str(), info.style,
                                    info.x, info.y, info.width, info.height, info.parent_window,
                                    nullptr, ::GetModuleHandleW(nullptr), nullptr);
    std::lock_guard<std::mutex> hold(state->lock);
    state->window = window;
  }
  {
    std::lock_guard<std::mutex> hold(state->lock);
    FrameState main;
    // Browser 2 gets main frame 2000, and its sub-frames count on from 2001.
    main.id = state->next_frame_id++;
    main.main = true;
    state->frames.push_back(main);
    // The render side starts with the same frame but no script context. Contexts are made by
    // RenderCreateContexts after a load has succeeded.
    state->render_frames.push_back(main);
  }
  if (CefRefPtr<CefClient> client = state->GetClient()) {
    if (CefRefPtr<CefLifeSpanHandler> handler = client->GetLifeSpanHandler())
      handler->OnAfterCreated(browser.get());
  }
  std::weak_ptr<RuntimeCore> weak = shared_from_this();
  // Queued before DoLoad queues its own render tasks, so the render handler hears OnBrowserCreated
  // before any context callback for this browser. This relies on the render thread running its
  // tasks in order.
  render_.Post([weak, id] {
    auto core = weak.lock();
    if (!core)
      return;
    // Must come before RenderHandler is asked: the start decides which application serves the
    // render side.
    core->EnsureRenderProcess();
    if (CefRefPtr<CefRenderProcessHandler> handler = core->RenderHandler())
      handler->OnBrowserCreated(core->browser(id, Side::kRender).get());
  });
  // Without a URL the browser stays on its empty main frame, with no load callbacks and no history
  // entry.
  if (!url.empty())
    DoLoad(id, url, true);
}

void RuntimeCore::Load(int id, const std::string& url) {
  std::weak_ptr<RuntimeCore> weak = shared_from_this();
  PostUi([weak, id, url] {
    if (auto core = weak.lock())
      core->DoLoad(id, url, true);
  });
}

// Moves within the history without adding to it. With three entries and the index at 2, a delta of
// -1 loads entry 1, while +1 would give 3 and is ignored. A delta of 0 loads the current entry
// again.
void RuntimeCore::GoHistory(int id, int delta) {
  std::weak_ptr<RuntimeCore> weak = shared_from_this();
  PostUi([weak, id, delta] {
    auto core = weak.lock();
    std::shared_ptr<BrowserState> state = core ? core->state(id) : nullptr;
    if (!state)
      return;
    std::string url;
    {
      std::lock_guard<std::mutex> hold(state->lock);
      const int index = state->history_index + delta;
      if (index < 0 || index >= static_cast<int>(state->history.size()))
        return;
      state->history_index = index;
      url = state->history[static_cast<size_t>(index)];
    }
    core->DoLoad(id, url, false);
  });
}

// Plays a whole load in one go on the UI thread: the program is asked, the frames and history are
// replaced, the handlers hear start, end or error, and the page's own actions are queued last.
// `push_history` is false for moves within the history, where GoHistory has already set the index.
void RuntimeCore::DoLoad(int id, const std::string& url, bool push_history) {
  std::shared_ptr<BrowserState> state = this->state(id);
  CefRefPtr<CefBrowser> browser = this->browser(id, Side::kBrowser).get();
  if (!state || !browser)
    return;
  CefRefPtr<CefClient> client;
  {
    std::lock_guard<std::mutex> hold(state->lock);
    // A browser that is on its way out takes no more loads, whether queued before or after the
    // close.
    if (state->closing || state->closed)
      return;
    client = state->client;
  }
  if (!client)
    return;
  const TestPage page = FindPage(url);
  CefRefPtr<CefFrame> main = browser->GetMainFrame();
  CefRefPtr<CefRequestHandler> requests = client->GetRequestHandler();
  cef_errorcode_t error = page.error;
  std::string error_text = page.error_text;
  if (requests) {
    // A refusal here comes before any state is touched: the old frames and history stay, and no
    // load callback is made.
    if (requests->OnBeforeBrowse(browser, main, MakeRequest(url), false)) {
      Event("navigation cancelled: " + url);
      return;
    }
    // The resource question is the IO thread's; the load waits for its
    // answer. An answer through the callback comes too late to matter here:
    // the test runtime loads or fails at once.
    auto answer = std::make_shared<std::atomic<int>>(RV_CONTINUE);
    // The answer lives in a shared atomic because the IO thread writes it and this thread reads
    // it. The callback's Outcome is a throwaway that no one looks at.
    io_.Post([requests, browser, main, url, answer] {
      CefRefPtr<CefRequestCallback> callback = new RecordingCallback(std::make_shared<Outcome>());
      *answer = requests->OnBeforeResourceLoad(browser, main, MakeRequest(url), callback);
    });
    // Waits for the IO thread, so DoLoad must not run on that thread: it would be waiting for
    // itself.
    io_.Flush();
    // A cancelled resource does not end the load quietly. It replaces the page's own error, and
    // the load goes on as a failed one, with its start and error callbacks. Any other answer,
    // including an asynchronous one, counts as "continue".
    if (*answer == RV_CANCEL) {
      error = ERR_ABORTED;
      error_text = "net::ERR_ABORTED";
    }
  }

  // The new page's frames: the main frame keeps its id, sub-frames are new.
  std::vector<FrameState> frames;
  bool can_back = false;
  bool can_forward = false;
  {
    std::lock_guard<std::mutex> hold(state->lock);
    // The main frame is at the front of the list: DoCreate puts it there first and each load does
    // so again. DoCreate must have run, or there would be no front element.
    FrameState main_state = state->frames.front();
    main_state.url = url;
    frames.push_back(main_state);
    for (size_t i = 0; i < page.sub_frames.size(); ++i) {
      FrameState sub;
      // Ids are not reused. A reload gives its sub-frames new numbers, so an object for an old
      // sub-frame no longer matches anything. The names do repeat: "frame1", "frame2" and so on
      // for each page.
      sub.id = state->next_frame_id++;
      sub.name = "frame" + std::to_string(i + 1);
      sub.url = page.sub_frames[i];
      frames.push_back(sub);
    }
    // This changes only the browser side's list. The render side swaps its own in
    // RenderSwapFrames, on its own thread and a little later.
    state->frames = frames;
    if (push_history) {
      // Cuts off the entries ahead of the current one. With A, B, C and the index at 1, loading D
      // resizes to A, B, appends D and sets the index to 2.
      state->history.resize(static_cast<size_t>(state->history_index + 1));
      state->history.push_back(url);
      state->history_index = static_cast<int>(state->history.size()) - 1;
    }
    // In that example 2 > 0 allows going back, and 3 < 3 rules out going forward. Both values are
    // taken under the lock and used for both loading state callbacks.
    can_back = state->history_index > 0;
    can_forward = state->history_index + 1 < static_cast<int>(state->history.size());
    state->loading = true;
  }
  std::weak_ptr<RuntimeCore> weak = shared_from_this();
  // Posted before the program hears of the new page, so the old contexts are queued for release
  // ahead of the task that makes the new ones.
  render_.Post([weak, id, frames] {
    if (auto core = weak.lock())
      core->RenderSwapFrames(id, frames);
  });

  CefRefPtr<CefLoadHandler> loads = client->GetLoadHandler();
  CefRefPtr<CefDisplayHandler> display = client->GetDisplayHandler();
  if (loads)
    loads->OnLoadingStateChange(browser, true, can_back, can_forward);
  std::vector<CefRefPtr<CefFrame>> frame_objects;
  // frame_objects[i] belongs to frames[i], with the main frame at index 0. The loops below depend
  // on that pairing.
  for (const FrameState& frame : frames)
    frame_objects.push_back(new TestFrame(state, Side::kBrowser, frame.id));
  for (size_t i = 0; i < frames.size(); ++i) {
    if (display)
      display->OnAddressChange(browser, frame_objects[i], frames[i].url);
    if (loads)
      loads->OnLoadStart(browser, frame_objects[i]);
  }
  // A failed load hears OnLoadError for the main frame and then the final state change, but gets
  // no title, paint, OnLoadEnd or script contexts.
  if (error != ERR_NONE) {
    if (loads)
      loads->OnLoadError(browser, main, error, error_text, url);
  } else {
    if (display)
      display->OnTitleChange(browser, page.title.empty() ? url : page.title);
    if (state->window_info.windowless_rendering_enabled)
      DoPaint(id, PET_VIEW, 0, 0);
    // Runs backwards and stops before index 0. With three frames it visits 2 and then 1; with the
    // main frame alone it visits none. The main frame's OnLoadEnd follows last, so a program may
    // take it as the end of the whole page.
    for (size_t i = frames.size(); i-- > 1;) {
      if (loads)
        loads->OnLoadEnd(browser, frame_objects[i], 200);
    }
    if (loads)
      loads->OnLoadEnd(browser, main, page.status_code);
  }
  {
    std::lock_guard<std::mutex> hold(state->lock);
    // Cleared before the last state change, so that a handler looking at the state from that
    // callback finds the load finished.
    state->loading = false;
  }
  if (loads)
    loads->OnLoadingStateChange(browser, false, can_back, can_forward);
  if (error == ERR_NONE) {
    // Contexts come after OnLoadEnd was called, and only for a page that loaded. The task looks
    // the browser up again, so a close in between leaves it without effect.
    render_.Post([weak, id] {
      if (auto core = weak.lock())
        core->RenderCreateContexts(id);
    });
    PlayPageActions(id, page);
  }
}

// Each action is only queued here and runs after the load's own UI task. Popups and quota requests
// go to the IO thread and the others to the UI thread, so their order holds within each of these
// groups but not between them.
void RuntimeCore::PlayPageActions(int id, const TestPage& page) {
  for (const std::string& url : page.popups)
    OpenPopup(id, url, true);
  for (const std::string& text : page.alerts)
    ShowJsDialog(id, JSDIALOGTYPE_ALERT, text);
  for (int64_t size : page.quota_requests)
    RequestQuota(id, size);
  for (const std::string& text : page.console)
    WriteConsole(id, text);
  for (const std::string& url : page.downloads)
    Download(id, url);
}

// Size 0 by 0 asks DoPaint to use the size the program reports at the moment the task runs.
void RuntimeCore::Repaint(int id, cef_paint_element_type_t type) {
  std::weak_ptr<RuntimeCore> weak = shared_from_this();
  PostUi([weak, id, type] {
    if (auto core = weak.lock())
      core->DoPaint(id, type, 0, 0);
  });
}

void RuntimeCore::set_repaint_on_click(bool repaint) {
  std::lock_guard<std::mutex> hold(lock_);
  repaint_on_click_ = repaint;
}

void RuntimeCore::set_host_call_observer(
    std::function<void(int id, const std::string& call)> observer) {
  std::lock_guard<std::mutex> hold(lock_);
  host_call_observer_ = std::move(observer);
}

void RuntimeCore::ObserveHostCall(int id, const std::string& call) {
  std::function<void(int, const std::string&)> observer;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // The observer is copied and called without lock_, so it may call into the core or replace
    // itself. A replaced observer can still get a call that was already under way.
    observer = host_call_observer_;
  }
  if (observer)
    observer(id, call);
}

void BrowserState::Record(const std::string& call) {
  {
    // The call is stored before the observer hears of it, so an observer that looks at host_calls
    // finds the new entry. The lock is released first, as such a look needs it.
    std::lock_guard<std::mutex> hold(lock);
    host_calls.push_back(call);
  }
  if (auto runtime = core.lock())
    runtime->ObserveHostCall(id, call);
}

// A click paints the view again only when a test asked for it through set_repaint_on_click.
void RuntimeCore::PageClicked(int id) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!repaint_on_click_)
      return;
  }
  Repaint(id, PET_VIEW);
}

void RuntimeCore::Paint(int id, cef_paint_element_type_t type, int width, int height) {
  std::weak_ptr<RuntimeCore> weak = shared_from_this();
  PostUi([weak, id, type, width, height] {
    if (auto core = weak.lock())
      core->DoPaint(id, type, width, height);
  });
}

// Width and height 0 (both): the size the program reports (its view rect, or
// the page popup's rectangle). Anything else is painted as given, even a size
// no real runtime would paint, so tests can offer the program such frames.
void RuntimeCore::DoPaint(int id, cef_paint_element_type_t type, int width, int height) {
  std::shared_ptr<BrowserState> state = this->state(id);
  CefRefPtr<CefBrowser> browser = this->browser(id, Side::kBrowser).get();
  CefRefPtr<CefClient> client = state ? state->GetClient() : nullptr;
  CefRefPtr<CefRenderHandler> renderer = client ? client->GetRenderHandler() : nullptr;
  if (!renderer)
    return;
  // Both sizes must be 0 to get the reported size. A request of 0 by 50 is painted as given and
  // reaches the program.
  if (width == 0 && height == 0) {
    CefRect rect;
    // A page popup has the rectangle stored by ShowPagePopup. After HidePagePopup that rectangle
    // is empty, so a late popup repaint ends below without painting.
    if (type == PET_POPUP) {
      std::lock_guard<std::mutex> hold(state->lock);
      rect = state->popup_rect;
    } else if (!renderer->GetViewRect(browser, rect)) {
      return;
    }
    // Nothing to paint in an empty view.
    if (rect.width <= 0 || rect.height <= 0)
      return;
    width = rect.width;
    height = rect.height;
  }
  int serial = 0;
  {
    std::lock_guard<std::mutex> hold(state->lock);
    // Numbers start over for each browser, and a paint skipped above uses up none. The record is
    // stored before OnPaint, so a handler or a waiting test can match the frame it got with its
    // record.
    serial = ++state->paint_serial;
    PaintRecord record;
    record.type = type;
    record.width = width;
    record.height = height;
    record.serial = serial;
    state->paints.push_back(record);
  }
  std::vector<uint32_t> pixels;
  if (width > 0 && height > 0) {
    // One 32-bit value per pixel, row after row from the top. At width 4 the pixel at x 2, y 1 has
    // index 1 * 4 + 2 = 6. The pattern depends on the serial, so the contents show which paint
    // they came from.
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x)
        pixels[static_cast<size_t>(y) * width + x] = PatternPixel(serial, x, y);
    }
  } else {
    // With a zero or negative size there is still one pixel, so the buffer pointer handed to the
    // program is not null.
    pixels.resize(1, PatternPixel(serial, 0, 0));
  }
  CefRenderHandler::RectList dirty{CefRect(0, 0, width, height)};
  // The buffer belongs to this call and is freed on return, so the program has to copy what it
  // wants to keep.
  renderer->OnPaint(browser, type, dirty, pixels.data(), width, height);
}

void RuntimeCore::ShowPagePopup(int id, const CefRect& rect) {
  std::weak_ptr<RuntimeCore> weak = shared_from_this();
  PostUi([weak, id, rect] {
    auto core = weak.lock();
    std::shared_ptr<BrowserState> state = core ? core->state(id) : nullptr;
    CefRefPtr<CefClient> client = state ? state->GetClient() : nullptr;
    CefRefPtr<CefRenderHandler> renderer = client ? client->GetRenderHandler() : nullptr;
    if (!renderer)
      return;
    {
      std::lock_guard<std::mutex> hold(state->lock);
      // Stored before the handler is called, because DoPaint takes the popup's size from here. The
      // program hears show, then size, then gets the picture.
      state->popup_rect = rect;
    }
    CefRefPtr<CefBrowser> browser = core->browser(id, Side::kBrowser).get();
    renderer->OnPopupShow(browser, true);
    renderer->OnPopupSize(browser, rect);
    core->DoPaint(id, PET_POPUP, 0, 0);
  });
}

void RuntimeCore::HidePagePopup(int id) {
  std::weak_ptr<RuntimeCore> weak = shared_from_this();
  PostUi([weak, id] {
    auto core = weak.lock();
    std::shared_ptr<BrowserState> state = core ? core->state(id) : nullptr;
    CefRefPtr<CefClient> client = state ? state->GetClient() : nullptr;
    CefRefPtr<CefRenderHandler> renderer = client ? client->GetRenderHandler() : nullptr;
    if (!renderer)
      return;
    {
      std::lock_guard<std::mutex> hold(state->lock);
      // An empty rectangle marks the popup as gone for any popup paint still in the queue.
      state->popup_rect = CefRect();
    }
    renderer->OnPopupShow(core->browser(id, Side::kBrowser).get(), false);
  });
}

void RuntimeCore::ChangeCursor(int id, HCURSOR cursor) {
  PostAction(id, [cursor](CefRefPtr<CefBrowser> browser, CefRefPtr<CefClient> client,
                          const std::shared_ptr<Outcome>& outcome) {
    if (CefRefPtr<CefRenderHandler> renderer = client->GetRenderHandler()) {
      outcome->asked = true;
      renderer->OnCursorChange(browser, cursor, CT_POINTER, CefCursorInfo());
    }
  });
}

// Only tells the program that its render process crashed. The render thread, the contexts and a
// started helper all go on as before.
void RuntimeCore::TerminateRenderProcess(int id) {
  PostAction(id, [](CefRefPtr<CefBrowser> browser, CefRefPtr<CefClient> client,
                    const std::shared_ptr<Outcome>& outcome) {
    if (CefRefPtr<CefRequestHandler> requests = client->GetRequestHandler()) {
      outcome->asked = true;
      requests->OnRenderProcessTerminated(browser, TS_PROCESS_CRASHED);
    }
  });
}

void RuntimeCore::Close(int id, bool force) {
  std::weak_ptr<RuntimeCore> weak = shared_from_this();
  PostUi([weak, id, force] {
    if (auto core = weak.lock())
      core->DoClose(id, force);
  });
}

// Runs on the UI thread, which the window needs, and works through the close in a fixed order:
// mark as closing, close the developer tools, release the render side, send OnBeforeClose, then
// drop the client and the window. The record stays in browsers_, so later calls with this id still
// find a closed state.
void RuntimeCore::DoClose(int id, bool force) {
  std::shared_ptr<BrowserState> state = this->state(id);
  CefRefPtr<CefBrowser> browser = this->browser(id, Side::kBrowser).get();
  if (!state || !browser)
    return;
  CefRefPtr<CefClient> client;
  HWND window = nullptr;
  int devtools = 0;
  {
    std::lock_guard<std::mutex> hold(state->lock);
    // A second close, queued or nested, ends here, so OnBeforeClose comes once per browser. The
    // closing flag also keeps DoLoad and RenderCreateContexts from starting anything new.
    if (state->closing || state->closed)
      return;
    state->closing = true;
    client = state->client;
    devtools = state->devtools_open ? state->devtools_browser : 0;
  }
  CefRefPtr<CefLifeSpanHandler> life_span = client ? client->GetLifeSpanHandler() : nullptr;
  // A page may keep itself open when the close is not forced.
  if (!force && life_span && life_span->DoClose(browser))
    Event("close deferred by DoClose: " + std::to_string(id));
  // The tools are a browser with a state and lock of their own, and they are closed fully before
  // the browser they belong to.
  if (devtools)
    DoClose(devtools, true);
  std::weak_ptr<RuntimeCore> weak = shared_from_this();
  // Not waited for: OnBeforeClose may come before the render side has released its contexts or
  // sent OnBrowserDestroyed.
  render_.Post([weak, id] {
    if (auto core = weak.lock())
      core->RenderReleaseContexts(id, true);
  });
  if (life_span)
    life_span->OnBeforeClose(browser);
  {
    std::lock_guard<std::mutex> hold(state->lock);
    // Marked closed only after OnBeforeClose, so during that callback the state still has its
    // client and window.
    state->closed = true;
    window = state->window;
    state->window = nullptr;
    // The runtime lets go of the program's client with its last callback.
    state->client = nullptr;
  }
  if (window)
    ::DestroyWindow(window);
  // These are this method's last references. If the client ends with them, its destructor runs
  // here with no lock held. A popup may share its opener's client, which then lives on.
  client = nullptr;
  life_span = nullptr;
}

void RuntimeCore::ShowDevTools(int id,
                               const CefWindowInfo& window_info,
                               CefRefPtr<CefClient> client,
                               const CefBrowserSettings& settings) {
  std::shared_ptr<BrowserState> state = this->state(id);
  if (!state || !client)
    return;
  {
    std::lock_guard<std::mutex> hold(state->lock);
    if (state->devtools_open)
      return;
    // Set before the tools exist, so a second request arriving meanwhile does not open a second
    // set. The lock is dropped for CreateBrowser and taken again to store the id.
    state->devtools_open = true;
  }
  // The tools are a browser of their own, served by the client given.
  const int devtools_id =
      CreateBrowser(window_info, client, "devtools://devtools/inspector.html", settings, false);
  std::lock_guard<std::mutex> hold(state->lock);
  state->devtools_browser = devtools_id;
}

void RuntimeCore::CloseDevTools(int id) {
  std::shared_ptr<BrowserState> state = this->state(id);
  if (!state)
    return;
  int devtools = 0;
  {
    std::lock_guard<std::mutex> hold(state->lock);
    // Both fields are cleared under the lock, so the tools can be opened again at once and a
    // second call finds nothing to close. The close itself is queued to the UI thread.
    devtools = state->devtools_open ? state->devtools_browser : 0;
    state->devtools_open = false;
    state->devtools_browser = 0;
  }
  if (devtools)
    Close(devtools, true);
}

// Page actions

std::shared_ptr<Outcome> RuntimeCore::PostAction(
    int id,
    std::function<void(CefRefPtr<CefBrowser>,
                       CefRefPtr<CefClient>,
                       const std::shared_ptr<Outcome>&)> action,
    TaskThread* thread) {
  // The common path of the page actions: `action` runs on the given thread, or the UI thread if
  // none is given, and fills in the Outcome returned here. The caller has that object before
  // anything is in it and must let the thread do its work before reading. If the browser is
  // unknown or its client is gone, the Outcome keeps its initial values.
  auto outcome = std::make_shared<Outcome>();
  std::weak_ptr<RuntimeCore> weak = shared_from_this();
  (thread ? thread : &ui_)->Post([weak, id, action, outcome] {
    auto core = weak.lock();
    std::shared_ptr<BrowserState> state = core ? core->state(id) : nullptr;
    CefRefPtr<CefClient> client = state ? state->GetClient() : nullptr;
    if (!client)
      return;
    action(core->browser(id, Side::kBrowser).get(), client, outcome);
  });
  return outcome;
}

std::shared_ptr<Outcome> RuntimeCore::OpenPopup(int id, const std::string& url, bool user_gesture) {
  std::weak_ptr<RuntimeCore> weak = shared_from_this();
  return PostAction(id, [weak, url, user_gesture](CefRefPtr<CefBrowser> browser,
                                                  CefRefPtr<CefClient> client,
                                                  const std::shared_ptr<Outcome>& outcome) {
    CefRefPtr<CefLifeSpanHandler> life_span = client->GetLifeSpanHandler();
    CefWindowInfo window_info;
    window_info.SetAsPopup(nullptr, CefString());
    // Starts as the opener's client. The handler gets it by reference, together with the window
    // info and settings, and may put another in its place, which then serves the new browser.
    CefRefPtr<CefClient> popup_client = client;
    CefBrowserSettings settings;
    bool no_javascript_access = false;
    bool cancelled = false;
    // Without a life span handler there is no one to object: `asked` stays as it was and the popup
    // is made.
    if (life_span) {
      outcome->asked = true;
      cancelled = life_span->OnBeforePopup(
          browser, browser->GetMainFrame(), url, CefString(), WOD_NEW_FOREGROUND_TAB, user_gesture,
          CefPopupFeatures(), window_info, popup_client, settings, &no_javascript_access);
      outcome->handled = cancelled;
    }
    if (!cancelled) {
      // The runtime makes the popup window itself.
      outcome->runtime_default = true;
      auto core = weak.lock();
      // A handler that sets the client to null without cancelling gets no browser, although the
      // outcome still shows the runtime's default.
      if (core && popup_client) {
        core->Event("popup window created: " + url);
        core->CreateBrowser(window_info, popup_client, url, settings, true);
      }
    }
  }, &io_);
}

std::shared_ptr<Outcome> RuntimeCore::ShowJsDialog(int id,
                                                   cef_jsdialog_type_t type,
                                                   const std::string& message) {
  std::weak_ptr<RuntimeCore> weak = shared_from_this();
  return PostAction(
      id, [weak, type, message](CefRefPtr<CefBrowser> browser, CefRefPtr<CefClient> client,
                                const std::shared_ptr<Outcome>& outcome) {
        bool handled = false;
        bool suppress = false;
        if (CefRefPtr<CefJSDialogHandler> dialogs = client->GetJSDialogHandler()) {
          outcome->asked = true;
          // The callback shares the outcome, so an answer the program gives later, after
          // OnJSDialog has returned, has a place to be recorded.
          CefRefPtr<RecordingCallback> callback = new RecordingCallback(outcome);
          CefRefPtr<CefFrame> main = browser->GetMainFrame();
          handled = dialogs->OnJSDialog(browser, main ? main->GetURL() : CefString(), CefString(),
                                        type, message, CefString(), callback.get(), suppress);
        }
        outcome->handled = handled;
        outcome->suppressed = suppress;
        // Three endings: the program handled the dialog, the program suppressed it, or neither,
        // and only then does the runtime show its own. A handler that returns false with suppress
        // set to true gets no dialog at all.
        if (!handled && !suppress) {
          outcome->runtime_default = true;
          if (auto core = weak.lock())
            core->Event("dialog shown: " + message);
        }
      });
}

std::shared_ptr<Outcome> RuntimeCore::RequestQuota(int id, int64_t new_size) {
  return PostAction(id, [new_size](CefRefPtr<CefBrowser> browser, CefRefPtr<CefClient> client,
                                   const std::shared_ptr<Outcome>& outcome) {
    CefRefPtr<CefRequestHandler> requests = client->GetRequestHandler();
    // There is no runtime default for quota: without a request handler the outcome stays as it was
    // created.
    if (!requests)
      return;
    outcome->asked = true;
    CefRefPtr<RecordingCallback> callback = new RecordingCallback(outcome);
    CefRefPtr<CefFrame> main = browser->GetMainFrame();
    outcome->handled = requests->OnQuotaRequest(browser, main ? main->GetURL() : CefString(),
                                                new_size, callback.get());
  }, &io_);
}

std::shared_ptr<Outcome> RuntimeCore::WriteConsole(int id, const std::string& message) {
  std::weak_ptr<RuntimeCore> weak = shared_from_this();
  return PostAction(id, [weak, message](CefRefPtr<CefBrowser> browser, CefRefPtr<CefClient> client,
                                        const std::shared_ptr<Outcome>& outcome) {
    bool consumed = false;
    if (CefRefPtr<CefDisplayHandler> display = client->GetDisplayHandler()) {
      outcome->asked = true;
      // The source name and line number are fixed, so the program can tell messages apart only by
      // their text.
      consumed = display->OnConsoleMessage(browser, message, "page.js", 1);
    }
    outcome->handled = consumed;
    // Only messages the program did not consume reach console_output(), as a runtime writes those
    // to its own log.
    if (!consumed) {
      outcome->runtime_default = true;
      if (auto core = weak.lock()) {
        std::lock_guard<std::mutex> hold(core->lock_);
        core->console_output_.push_back(message);
      }
    }
  });
}

std::shared_ptr<Outcome> RuntimeCore::Download(int id, const std::string& url) {
  return PostAction(id, [url](CefRefPtr<CefBrowser> browser, CefRefPtr<CefClient> client,
                              const std::shared_ptr<Outcome>& outcome) {
    CefRefPtr<CefDownloadHandler> downloads = client->GetDownloadHandler();
    if (!downloads)
      return;
    outcome->asked = true;
    CefRefPtr<RecordingCallback> callback = new RecordingCallback(outcome);
    // "files/a.zip" gives "a.zip". Without a slash find_last_of returns npos, and adding 1 wraps
    // to 0, so the whole text is the name. A trailing slash gives an empty name.
    const std::string name = url.substr(url.find_last_of('/') + 1);
    CefRefPtr<CefDownloadItem> item = new TestDownloadItem(1, url, name);
    downloads->OnBeforeDownload(browser, item, name, callback.get());
    // One update follows at once, with the same item and callback, whatever the program answered
    // in OnBeforeDownload.
    downloads->OnDownloadUpdated(browser, item, callback.get());
  });
}

std::shared_ptr<Outcome> RuntimeCore::OpenContextMenu(int id) {
  std::weak_ptr<RuntimeCore> weak = shared_from_this();
  return PostAction(id, [weak](CefRefPtr<CefBrowser> browser, CefRefPtr<CefClient> client,
                               const std::shared_ptr<Outcome>& outcome) {
    CefRefPtr<TestMenuModel> model = new TestMenuModel();
    model->AddItem(100, "Back");
    model->AddItem(101, "Forward");
    model->AddSeparator();
    model->AddItem(102, "Reload");
    CefRefPtr<CefFrame> main = browser->GetMainFrame();
    CefRefPtr<CefContextMenuParams> params =
        new TestContextMenuParams(main ? main->GetURL() : CefString());
    bool run_by_program = false;
    if (CefRefPtr<CefContextMenuHandler> menus = client->GetContextMenuHandler()) {
      outcome->asked = true;
      // The program may change the model here. What it leaves is what RunContextMenu gets and what
      // is counted below.
      menus->OnBeforeContextMenu(browser, main, params, model.get());
      run_by_program =
          menus->RunContextMenu(browser, main, params, model.get(), new RecordingCallback(outcome));
      outcome->handled = run_by_program;
    }
    // Counted after both handler calls. A program that clears the model gets count 0, and then the
    // runtime shows no menu even though no one handled it.
    outcome->count = model->GetCount();
    if (!run_by_program && model->GetCount() > 0) {
      outcome->runtime_default = true;
      if (auto core = weak.lock())
        core->Event("context menu shown: " + std::to_string(model->GetCount()) + " items");
    }
  });
}

std::shared_ptr<Outcome> RuntimeCore::OpenFileDialog(int id) {
  std::weak_ptr<RuntimeCore> weak = shared_from_this();
  return PostAction(id, [weak](CefRefPtr<CefBrowser> browser, CefRefPtr<CefClient> client,
                               const std::shared_ptr<Outcome>& outcome) {
    bool handled = false;
    if (CefRefPtr<CefDialogHandler> dialogs = client->GetDialogHandler()) {
      outcome->asked = true;
      // The program gets the callback with the shared outcome and may answer through it later. A
      // false return means that the runtime shows its own dialog, which here is just an event.
      handled = dialogs->OnFileDialog(browser, FILE_DIALOG_OPEN, "Open", "", {"image/*"}, 0,
                                      new RecordingCallback(outcome));
    }
    outcome->handled = handled;
    if (!handled) {
      outcome->runtime_default = true;
      if (auto core = weak.lock())
        core->Event("file dialog shown");
    }
  });
}

std::shared_ptr<Outcome> RuntimeCore::ExecuteProtocol(int id, const std::string& url) {
  return PostAction(id, [url](CefRefPtr<CefBrowser> browser, CefRefPtr<CefClient> client,
                              const std::shared_ptr<Outcome>& outcome) {
    // Stays false without a request handler or when the handler leaves it alone. The answer is
    // only recorded; no outside program is started.
    bool allow = false;
    if (CefRefPtr<CefRequestHandler> requests = client->GetRequestHandler()) {
      outcome->asked = true;
      requests->OnProtocolExecution(browser, url, allow);
    }
    outcome->allowed = allow;
  });
}

std::shared_ptr<Outcome> RuntimeCore::LoadResource(int id, const std::string& url) {
  return PostAction(id, [url](CefRefPtr<CefBrowser> browser, CefRefPtr<CefClient> client,
                              const std::shared_ptr<Outcome>& outcome) {
    CefRefPtr<CefRequestHandler> requests = client->GetRequestHandler();
    // Set before the handler is looked up, so a client without a request handler reads as
    // "continue". Unlike DoLoad, this does not wait for the IO thread, and it keeps the callback's
    // answer in the returned outcome.
    outcome->return_value = RV_CONTINUE;
    if (!requests)
      return;
    outcome->asked = true;
    outcome->return_value = requests->OnBeforeResourceLoad(
        browser, browser->GetMainFrame(), MakeRequest(url), new RecordingCallback(outcome));
  }, &io_);
}

// Process messages

bool RuntimeCore::SendProcessMessage(int id, Side from, CefRefPtr<CefProcessMessage> message) {
  // Copied before the task is queued, so the receiver and the log work from the message as it was
  // when sent.
  CefRefPtr<CefProcessMessage> copy = cef_backend::ReadOnlyCopy(message);
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Only an unknown id is refused. A closed browser still has its record, so its messages are
    // accepted and logged; on the way to the browser side they are then dropped for want of a
    // client.
    if (browsers_.find(id) == browsers_.end())
      return false;
    // Sending "ping" with true and 3 from the browser side of browser 2 logs "browser->render 2
    // ping(true, 3)". The entry is made on sending, so it does not show that a handler got the
    // message.
    message_log_.push_back(std::string(SideText(from)) + "->" +
                           SideText(from == Side::kBrowser ? Side::kRender : Side::kBrowser) + " " +
                           std::to_string(id) + " " + Describe(copy));
  }
  std::weak_ptr<RuntimeCore> weak = shared_from_this();
  if (from == Side::kBrowser) {
    return render_.Post([weak, id, copy] {
      auto core = weak.lock();
      if (!core)
        return;
      // A message can be the first thing the render side has to do, so the start may happen here.
      core->EnsureRenderProcess();
      if (CefRefPtr<CefRenderProcessHandler> handler = core->RenderHandler())
        handler->OnProcessMessageReceived(core->browser(id, Side::kRender).get(), PID_BROWSER,
                                          copy);
    });
  }
  // True means that the message was queued, not that it was received.
  return PostUi([weak, id, copy] {
    auto core = weak.lock();
    std::shared_ptr<BrowserState> state = core ? core->state(id) : nullptr;
    CefRefPtr<CefClient> client = state ? state->GetClient() : nullptr;
    if (client)
      client->OnProcessMessageReceived(core->browser(id, Side::kBrowser).get(), PID_RENDERER, copy);
  });
}

// Render side

CefRefPtr<CefRenderProcessHandler> RuntimeCore::RenderHandler() const {
  CefRefPtr<CefApp> app;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // After a failed helper start no handler is returned, so the callers skip their render
    // callbacks as if there were no render process.
    if (render_failed_)
      return nullptr;
    // The application handed over by the sub-process entry comes first; the browser process's own
    // stands in when there is none.
    app = render_app_ ? render_app_ : app_;
  }
  return app ? app->GetRenderProcessHandler() : nullptr;
}

// Appends one line to the log file named in the settings, and gives up silently without a path or
// when the file cannot be opened. It takes lock_ itself, so callers must not hold it.
void RuntimeCore::Log(const std::string& line) {
  std::wstring path;
  {
    std::lock_guard<std::mutex> hold(lock_);
    const cef_string_t& file = setup_.settings.log_file;
    path.assign(file.str ? file.str : L"", file.length);
  }
  if (path.empty())
    return;
  // Opened anew for each line, for appending and with write sharing, so several writers can add to
  // the same file without cutting it short or shutting each other out.
  HANDLE log = ::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE)
    return;
  const std::string text = line + "\r\n";
  DWORD written = 0;
  ::WriteFile(log, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  ::CloseHandle(log);
}

// Starts the render side once, and is called at the head of the render tasks that need it.
// render_started_ is read and written without a lock because this method runs on the render thread
// alone; calling it from another thread would break that.
void RuntimeCore::EnsureRenderProcess() {
  if (render_started_)
    return;
  // Without an application (not initialised yet) there is nothing to start.
  if (!application())
    return;
  // Set before the work begins, so a nested call returns at once. It also means that a failed
  // helper start is not tried again.
  render_started_ = true;
  std::function<void()> main;
  bool helper_processes = false;
  std::wstring helper_path;
  {
    std::lock_guard<std::mutex> hold(lock_);
    main = sub_process_main_;
    helper_processes = helper_processes_;
    const cef_string_t& path = setup_.settings.browser_subprocess_path;
    helper_path.assign(path.str ? path.str : L"", path.length);
  }
  if (helper_processes) {
    // The render process is the helper the settings name. Without a name
    // this runtime starts none (a runtime would start its own executable
    // again, which for a test program would run its tests once more).
    std::string error = "no sub-process path in the settings";
    // With an empty path Start is not called, so the message prepared above is the one that gets
    // logged. Otherwise Start can replace it with its own.
    if (helper_path.empty() || !helper_.Start(helper_path, &error)) {
      Log("sub-process not started: " + error);
      std::lock_guard<std::mutex> hold(lock_);
      render_failed_ = true;
      return;
    }
    std::string command;
    // Narrows the command line for the log: characters from 0x80 up become '?', so a path with an
    // accented letter stays readable but not exact.
    for (wchar_t c : helper_.command_line())
      command.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    Log("sub-process ready: pid " + std::to_string(helper_.pid()) + ", " + command);
  }
  CefRefPtr<CefApp> app;
  if (main) {
    // The sub-process's entry runs on this thread and hands its own
    // application to CefExecuteProcess.
    {
      std::lock_guard<std::mutex> hold(lock_);
      render_starting_ = true;
    }
    // Called without lock_, because the entry comes back through ExecuteProcess, which takes the
    // lock and stores render_app_.
    main();
    std::lock_guard<std::mutex> hold(lock_);
    render_starting_ = false;
    app = render_app_;
  } else {
    // Without an entry function the browser process's application serves the render side too. Its
    // handlers are then called on this thread, even when a helper process was started above.
    app = application();
  }
  if (!app)
    return;
  // A render process starts as the browser process did: schemes, then its
  // handler hears that the script engine is ready.
  app->OnRegisterCustomSchemes(registrar_.get());
  if (CefRefPtr<CefRenderProcessHandler> handler = app->GetRenderProcessHandler()) {
    // These two callbacks run on the render thread, which is where RegisterExtension accepts
    // extensions.
    handler->OnRenderThreadCreated(CefListValue::Create());
    handler->OnWebKitInitialized();
  }
}

void RuntimeCore::RenderSwapFrames(int id, std::vector<FrameState> frames) {
  // The old contexts are released first, while the old frames are still in the list, so that the
  // handler can look at them during OnContextReleased.
  RenderReleaseContexts(id, false);
  std::shared_ptr<BrowserState> state = this->state(id);
  if (!state)
    return;
  std::lock_guard<std::mutex> hold(state->lock);
  state->render_frames = std::move(frames);
  // Contexts belong to the render side alone. The new frames start without one until
  // RenderCreateContexts runs.
  for (FrameState& frame : state->render_frames)
    frame.context = nullptr;
}

void RuntimeCore::RenderCreateContexts(int id) {
  EnsureRenderProcess();
  std::shared_ptr<BrowserState> state = this->state(id);
  CefRefPtr<CefBrowser> browser = this->browser(id, Side::kRender).get();
  if (!state || !browser)
    return;
  // The contexts are made under the lock but announced after it is released, since
  // OnContextCreated usually asks about the frame and so needs the lock again.
  std::vector<std::pair<CefRefPtr<CefFrame>, CefRefPtr<TestV8Context>>> made;
  {
    std::lock_guard<std::mutex> hold(state->lock);
    if (state->closing || state->closed)
      return;
    for (FrameState& frame : state->render_frames) {
      // A frame that already has a context keeps it and is not announced twice.
      if (frame.context)
        continue;
      CefRefPtr<CefFrame> frame_object = new TestFrame(state, Side::kRender, frame.id);
      frame.context = new TestV8Context(browser, frame_object);
      made.emplace_back(frame_object, frame.context);
    }
  }
  CefRefPtr<CefRenderProcessHandler> handler = RenderHandler();
  for (auto& entry : made) {
    if (handler)
      handler->OnContextCreated(browser, entry.first, entry.second.get());
  }
}

// Used with `destroyed` false when a page is replaced and true when the browser closes; the latter
// also empties the frame list and ends with OnBrowserDestroyed. The handler hears of each context
// before it is cleared or invalidated.
void RuntimeCore::RenderReleaseContexts(int id, bool destroyed) {
  std::shared_ptr<BrowserState> state = this->state(id);
  CefRefPtr<CefBrowser> browser = this->browser(id, Side::kRender).get();
  if (!state || !browser)
    return;
  std::vector<FrameState> frames;
  {
    std::lock_guard<std::mutex> hold(state->lock);
    // The copy holds references to the contexts, so they outlive the clearing below and can be
    // invalidated at the end.
    frames = state->render_frames;
  }
  CefRefPtr<CefRenderProcessHandler> handler = RenderHandler();
  // The frames still exist while their contexts are released.
  for (const FrameState& frame : frames) {
    if (frame.context && handler)
      handler->OnContextReleased(browser, new TestFrame(state, Side::kRender, frame.id),
                                 frame.context.get());
  }
  {
    std::lock_guard<std::mutex> hold(state->lock);
    for (FrameState& frame : state->render_frames)
      frame.context = nullptr;
    if (destroyed)
      state->render_frames.clear();
  }
  for (const FrameState& frame : frames) {
    // Invalidated only after the handler has returned for all of them, so it can still work with a
    // context inside OnContextReleased.
    if (frame.context)
      frame.context->Invalidate();
  }
  if (destroyed && handler)
    handler->OnBrowserDestroyed(browser);
}

bool RuntimeCore::RegisterExtension(const CefString& name,
                                    const CefString& code,
                                    CefRefPtr<CefV8Handler> handler) {
  // Extensions exist only in a render process, registered while it starts.
  if (!render_.IsCurrent())
    return false;
  std::lock_guard<std::mutex> hold(lock_);
  // Names are unique: a second registration is refused and the first one stays.
  for (const Extension& extension : extensions_) {
    if (extension.name == name.ToString())
      return false;
  }
  extensions_.push_back({name.ToString(), code.ToString(), handler});
  return true;
}

std::vector<std::string> RuntimeCore::extension_names() const {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<std::string> names;
  for (const Extension& extension : extensions_)
    names.push_back(extension.name);
  return names;
}

// Gives an empty text for an unknown name, which looks the same as an extension registered without
// code.
std::string RuntimeCore::extension_code(const std::string& name) const {
  std::lock_guard<std::mutex> hold(lock_);
  for (const Extension& extension : extensions_) {
    if (extension.name == name)
      return extension.code;
  }
  return std::string();
}

// Queues `body` to run inside the frame's script context; a frame id below 0 picks the main frame.
// True says only that the task was queued: if the frame or its context is missing when it runs, as
// before the first load or after a failed one, `body` is skipped without notice.
bool RuntimeCore::RunInFrame(int id,
                             int64_t frame_id,
                             std::function<void(CefRefPtr<CefV8Context>)> body) {
  std::weak_ptr<RuntimeCore> weak = shared_from_this();
  return render_.Post([weak, id, frame_id, body] {
    auto core = weak.lock();
    std::shared_ptr<BrowserState> state = core ? core->state(id) : nullptr;
    FrameState frame;
    if (!state || !FindFrame(*state, Side::kRender, frame_id, &frame) || !frame.context)
      return;
    CefRefPtr<CefV8Context> context = frame.context.get();
    // Script values belong to an entered context, so `body` runs strictly between Enter and Exit.
    if (!context->Enter())
      return;
    body(context);
    context->Exit();
  });
}

// Calls an extension's native function as a script in the frame would. The arguments come as a
// function, because they have to be made on the render thread inside the entered context. `asked`
// tells a call that reached a handler from one that found no context or extension.
std::shared_ptr<Outcome> RuntimeCore::CallNative(int id,
                                                 int64_t frame_id,
                                                 const std::string& function,
                                                 std::function<CefV8ValueList()> make_arguments) {
  auto outcome = std::make_shared<Outcome>();
  std::weak_ptr<RuntimeCore> weak = shared_from_this();
  RunInFrame(
      id, frame_id, [weak, outcome, function, make_arguments](CefRefPtr<CefV8Context> context) {
        auto core = weak.lock();
        if (!core)
          return;
        CefRefPtr<CefV8Handler> handler;
        {
          std::lock_guard<std::mutex> hold(core->lock_);
          // The extension registered last gets the call, whatever function is named. A test with
          // several extensions has to register the one it wants to call at the end.
          if (!core->extensions_.empty())
            handler = core->extensions_.back().handler;
        }
        if (!handler)
          return;
        outcome->asked = true;
        CefRefPtr<CefV8Value> retval;
        CefString exception;
        outcome->handled = handler->Execute(function, context->GetGlobal(),
                                            make_arguments ? make_arguments() : CefV8ValueList(),
                                            retval, exception);
        // The exception text is stored whether or not the handler said it handled the call, so a
        // test can check both.
        outcome->text = exception.ToString();
        outcome->value = retval;
      });
  return outcome;
}

void RuntimeCore::FocusNode(int id, int64_t frame_id, FocusedNode node) {
  std::weak_ptr<RuntimeCore> weak = shared_from_this();
  render_.Post([weak, id, frame_id, node] {
    auto core = weak.lock();
    std::shared_ptr<BrowserState> state = core ? core->state(id) : nullptr;
    FrameState frame;
    // Unlike RunInFrame this needs only the frame, not a script context.
    if (!state || !FindFrame(*state, Side::kRender, frame_id, &frame))
      return;
    core->EnsureRenderProcess();
    CefRefPtr<CefRenderProcessHandler> handler = core->RenderHandler();
    if (!handler)
      return;
    // Stays null for FocusedNode::kNone, which tells the handler that nothing has the focus any
    // more.
    CefRefPtr<CefDOMNode> dom_node;
    if (node != FocusedNode::kNone)
      dom_node = new TestDOMNode(node == FocusedNode::kEditable);
    handler->OnFocusedNodeChanged(core->browser(id, Side::kRender).get(),
                                  new TestFrame(state, Side::kRender, frame.id), dom_node);
  });
}

// May be called from any thread, as the frame is copied out under the state's lock. Null means an
// unknown browser or frame, or a frame without a context at that moment; a later load invalidates
// a context returned here.
CefRefPtr<CefV8Context> RuntimeCore::frame_context(int id, int64_t frame_id) const {
  std::shared_ptr<BrowserState> state = this->state(id);
  FrameState frame;
  if (!state || !FindFrame(*state, Side::kRender, frame_id, &frame))
    return nullptr;
  return frame.context.get();
}

// Logs

std::vector<std::string> RuntimeCore::message_log() const {
  // Returns a copy, as the other logs do, so a test can walk through it while the threads go on
  // adding entries.
  std::lock_guard<std::mutex> hold(lock_);
  return message_log_;
}

std::vector<std::string> RuntimeCore::events() const {
  std::lock_guard<std::mutex> hold(lock_);
  return events_;
}

std::vector<std::string> RuntimeCore::console_output() const {
  std::lock_guard<std::mutex> hold(lock_);
  return console_output_;
}

void RuntimeCore::Event(const std::string& text) {
  // Taken here for each entry, so Event must not be called with lock_ already held.
  std::lock_guard<std::mutex> hold(lock_);
  events_.push_back(text);
}

}  // namespace cef_test
