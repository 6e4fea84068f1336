// The test runtime itself: what the browser tests rely on it for. Browsers
// come asynchronously on its own UI thread, loads play the callbacks in the
// runtime's order, frames have the view's size and a known pattern, closing
// lets go of the client, messages cross as read-only copies, and a page's
// script context has the page's JSON.
#include "test_runtime/test_runtime.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "include/cef_client.h"
#include "include/cef_task.h"

namespace {

// A client that writes down every callback it gets, with the thread it came on.
class RecordingClient : public CefClient,
                        public CefLifeSpanHandler,
                        public CefLoadHandler,
                        public CefDisplayHandler,
                        public CefRenderHandler {
 public:
  // The counter rises when the last reference to the client goes, so a test can tell whether the
  // runtime still holds one. It must outlive the client; null turns the counting off.
  explicit RecordingClient(int* deleted = nullptr) : deleted_(deleted) {}
  ~RecordingClient() override {
    if (deleted_)
      ++*deleted_;
  }

  // Each getter hands out this same object, so a handler reference held by the runtime counts on
  // the client's own reference count and keeps the whole client alive.
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefRenderHandler> GetRenderHandler() override { return this; }

  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override {
    Add("created " + std::to_string(browser->GetIdentifier()));
  }
  bool OnBeforePopup(CefRefPtr<CefBrowser>,
                     CefRefPtr<CefFrame>,
                     const CefString& url,
                     const CefString&,
                     WindowOpenDisposition,
                     bool,
                     const CefPopupFeatures&,
                     CefWindowInfo&,
                     CefRefPtr<CefClient>&,
                     CefBrowserSettings&,
                     bool*) override {
    Add("popup " + url.ToString());
    // True cancels the popup, false lets the runtime make a browser for it. The log entry is
    // written either way, so a refused popup still shows that the client was asked.
    return cancel_popups;
  }
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override {
    Add("close " + std::to_string(browser->GetIdentifier()));
  }
  void OnLoadingStateChange(CefRefPtr<CefBrowser>, bool loading, bool, bool) override {
    Add(loading ? "loading" : "loaded");
  }
  void OnLoadStart(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame) override {
    Add(std::string("start ") + (frame->IsMain() ? "main" : "sub"));
  }
  void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, int status) override {
    Add(std::string("end ") + (frame->IsMain() ? "main " : "sub ") + std::to_string(status));
  }
  void OnLoadError(CefRefPtr<CefBrowser>,
                   CefRefPtr<CefFrame>,
                   ErrorCode code,
                   const CefString& text,
                   const CefString& url) override {
    Add("error " + std::to_string(code) + " " + text.ToString() + " " + url.ToString());
  }
  void OnAddressChange(CefRefPtr<CefBrowser>,
                       CefRefPtr<CefFrame> frame,
                       const CefString& url) override {
    Add(std::string("address ") + (frame->IsMain() ? "main " : "sub ") + url.ToString());
  }
  void OnTitleChange(CefRefPtr<CefBrowser>, const CefString& title) override {
    Add("title " + title.ToString());
  }
  bool GetViewRect(CefRefPtr<CefBrowser>, CefRect& rect) override {
    // The size is read afresh each time the runtime asks, so a test changes view_width first and
    // then calls WasResized to get a frame of the new size.
    rect = CefRect(0, 0, view_width, view_height);
    return true;
  }
  void OnPaint(CefRefPtr<CefBrowser>,
               PaintElementType,
               const RectList&,
               const void* buffer,
               int width,
               int height) override {
    Add("paint " + std::to_string(width) + "x" + std::to_string(height));
    // The buffer belongs to the runtime and is good only during this call, so one pixel is copied
    // out: column 1 of row 2, which at width 40 is index 2 * 40 + 1 = 81. The guard keeps empty,
    // negative and tiny frames, which may have no such pixel, from being read.
    if (width > 2 && height > 2)
      last_pixel = static_cast<const uint32_t*>(buffer)[2 * width + 1];
    off_ui_thread = off_ui_thread || !CefCurrentlyOn(TID_UI);
  }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser>,
                                CefProcessId source,
                                CefRefPtr<CefProcessMessage> message) override {
    // The sender and the read-only state become part of the entry, so one string comparison checks
    // all three, as in "message CallCppFunction from render read-only".
    Add("message " + message->GetName().ToString() +
        (source == PID_RENDERER ? " from render" : "") +
        (message->IsReadOnly() ? " read-only" : ""));
    return true;
  }

  // Returns a copy made under the lock, since callbacks append on the runtime's thread while the
  // test reads on its own.
  std::vector<std::string> log() {
    std::lock_guard<std::mutex> hold(lock_);
    return log_;
  }

  // The lock does not cover these settings. The tests change them after a Flush and before the
  // call that makes the runtime ask again; a change while callbacks are running would race with
  // them.
  bool cancel_popups = true;
  int view_width = 40;
  int view_height = 30;
  uint32_t last_pixel = 0;
  bool off_ui_thread = false;

 private:
  void Add(const std::string& entry) {
    std::lock_guard<std::mutex> hold(lock_);
    log_.push_back(entry);
    // Checks the thread of the callback that is adding the entry. The flag latches: one callback
    // off the UI thread keeps it true, however many correct ones follow.
    off_ui_thread = off_ui_thread || !CefCurrentlyOn(TID_UI);
  }

  int* deleted_;
  std::mutex lock_;
  std::vector<std::string> log_;
  IMPLEMENT_REFCOUNTING(RecordingClient);
};

CefWindowInfo Windowless() {
  CefWindowInfo info;
  // Without a window of its own the browser delivers its frames through OnPaint, which is what the
  // paint entries and runtime.paints depend on.
  info.SetAsWindowless(nullptr, true);
  return info;
}

// Wraps a lambda as a task. The body runs later on another thread, so what it captures by
// reference must live until then; the test below waits on an event before it reads the results.
class ClosureTask : public CefTask {
 public:
  explicit ClosureTask(std::function<void()> body) : body_(std::move(body)) {}
  void Execute() override { body_(); }

 private:
  std::function<void()> body_;
  IMPLEMENT_REFCOUNTING(ClosureTask);
};

TEST(TestRuntime, RunsTasksOnItsOwnThreadsInDueOrder) {
  cef_test::TestRuntime runtime;
  const DWORD test_thread = ::GetCurrentThreadId();
  std::vector<std::string> ran;  // written on the UI thread only
  bool on_ui = false;
  DWORD ui_thread = 0;
  // Posted first but due after 50 ms, so it must run behind the undelayed task posted next. A
  // queue that ran tasks in posting order would put "later" ahead of "now".
  ASSERT_TRUE(CefPostDelayedTask(TID_UI, new ClosureTask([&] { ran.push_back("later"); }), 50));
  ASSERT_TRUE(CefPostTask(TID_UI, new ClosureTask([&] {
                            ran.push_back("now");
                            on_ui = CefCurrentlyOn(TID_UI) && !CefCurrentlyOn(TID_RENDERER);
                            ui_thread = ::GetCurrentThreadId();
                          })));
  ASSERT_TRUE(CefPostDelayedTask(TID_UI, new ClosureTask([&] { ran.push_back("last"); }), 100));
  EXPECT_FALSE(CefCurrentlyOn(TID_UI));
  // Wait for the last one through a task posted after it is due.
  std::shared_ptr<void> done(::CreateEventW(nullptr, TRUE, FALSE, nullptr), ::CloseHandle);
  // The event is captured by value, so the task shares ownership of the handle: if the wait below
  // gives up and the test returns, the handle stays open until the task is gone too.
  ASSERT_TRUE(CefPostDelayedTask(TID_UI, new ClosureTask([done] { ::SetEvent(done.get()); }), 150));
  ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(done.get(), 20000));
  // Reading the vector without a lock is sound here: the task that set the event ran on the same
  // thread after the three writers, and the wait orders their writes before this read.
  EXPECT_EQ((std::vector<std::string>{"now", "later", "last"}), ran);
  EXPECT_TRUE(on_ui);
  EXPECT_NE(test_thread, ui_thread);
}

TEST(TestRuntime, CreatesAsynchronouslyAndPlaysALoadInTheRuntimesOrder) {
  cef_test::TestRuntime runtime;
  cef_test::TestPage page;
  page.title = "Tarnvale";
  // A status other than the usual 200 shows that the page's own code reaches OnLoadEnd: the main
  // frame ends with 203 while the sub-frame ends with 200.
  page.status_code = 203;
  page.sub_frames = {"http://news.test/frame"};
  runtime.AddPage("http://news.test/", page);
  CefRefPtr<RecordingClient> client = new RecordingClient();

  ASSERT_TRUE(CefBrowserHost::CreateBrowser(Windowless(), client.get(), "http://news.test/",
                                            CefBrowserSettings(), nullptr));
  // CreateBrowser returns before the browser exists, so the log and runtime.browser(1) may be
  // looked at only after the flush has let the UI thread work off the creation and the load.
  ASSERT_TRUE(runtime.Flush());
  // The sub-frame starts and ends inside the main frame's load, and "loaded" comes last, after
  // both frames have ended. The comparison is exact, so an extra or repeated callback fails it
  // too.
  EXPECT_EQ((std::vector<std::string>{"created 1", "loading", "address main http://news.test/",
                                      "start main", "address sub http://news.test/frame",
                                      "start sub", "title Tarnvale", "paint 40x30", "end sub 200",
                                      "end main 203", "loaded"}),
            client->log());
  EXPECT_FALSE(client->off_ui_thread);
  EXPECT_EQ(cef_test::PatternPixel(1, 1, 2), client->last_pixel);
  EXPECT_EQ("http://news.test/", runtime.url(1));
  EXPECT_EQ(2u, runtime.frame_ids(1).size());
  EXPECT_TRUE(runtime.frame_context(1, -1) != nullptr);
}

TEST(TestRuntime, AFailedLoadReportsItsErrorAndPaintsNothing) {
  cef_test::TestRuntime runtime;
  cef_test::TestPage page;
  page.error = ERR_NAME_NOT_RESOLVED;
  page.error_text = "net::ERR_NAME_NOT_RESOLVED";
  runtime.AddPage("http://gone.test/", page);
  CefRefPtr<RecordingClient> client = new RecordingClient();
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(Windowless(), client.get(), "http://gone.test/",
                                            CefBrowserSettings(), nullptr));
  ASSERT_TRUE(runtime.Flush());
  // The error stands where a good load has its title, paint and end entries. The loading state
  // still goes back to "loaded", so a client that waits for it is released after a failure as
  // well.
  EXPECT_EQ((std::vector<std::string>{
                "created 1", "loading", "address main http://gone.test/", "start main",
                "error -105 net::ERR_NAME_NOT_RESOLVED http://gone.test/", "loaded"}),
            client->log());
  EXPECT_TRUE(runtime.paints(1).empty());
}

TEST(TestRuntime, ResizingPaintsAtTheNewViewSizeAndTestsMayPaintAnySize) {
  cef_test::TestRuntime runtime;
  CefRefPtr<RecordingClient> client = new RecordingClient();
  // No page was added for this address, yet it loads and paints once; that first frame is
  // paints[0] below.
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(Windowless(), client.get(), "http://a.test/",
                                            CefBrowserSettings(), nullptr));
  ASSERT_TRUE(runtime.Flush());
  client->view_width = 64;
  runtime.browser(1)->GetHost()->WasResized();
  // Sizes a real view would not give. They are passed on unchanged, so a test can see how a client
  // copes with an empty or negative frame.
  runtime.Paint(1, PET_VIEW, 0, 50);
  runtime.Paint(1, PET_VIEW, -3, 4);
  ASSERT_TRUE(runtime.Flush());
  const auto paints = runtime.paints(1);
  // The four are the load at 40x30, the resize at 64x30, then 0x50 and -3x4 as asked for. The
  // resize is the second paint, hence its serial of 2.
  ASSERT_EQ(4u, paints.size());
  EXPECT_EQ(64, paints[1].width);
  EXPECT_EQ(2, paints[1].serial);
  EXPECT_EQ(0, paints[2].width);
  EXPECT_EQ(-3, paints[3].width);
  // Frames the test asks for with Paint do not appear among the host calls; the list holds what
  // was called on the browser host.
  EXPECT_EQ((std::vector<std::string>{"WasResized()"}), runtime.host_calls(1));
}

TEST(TestRuntime, ClosingLetsGoOfTheClientAfterOnBeforeClose) {
  cef_test::TestRuntime runtime;
  int deleted = 0;
  {
    CefRefPtr<RecordingClient> client = new RecordingClient(&deleted);
    // With an empty address no load is played, so the log holds nothing but the creation and the
    // close.
    ASSERT_TRUE(CefBrowserHost::CreateBrowser(Windowless(), client.get(), "", CefBrowserSettings(),
                                              nullptr));
    ASSERT_TRUE(runtime.Flush());
    runtime.browser(1)->GetHost()->CloseBrowser(true);
    ASSERT_TRUE(runtime.Flush());
    EXPECT_EQ((std::vector<std::string>{"created 1", "close 1"}), client->log());
  }
  // The test's own reference ended with the scope above, so a count of 1 means that the runtime
  // had let go of its references too. One left over would leave the count at 0.
  EXPECT_EQ(1, deleted);
  EXPECT_TRUE(runtime.is_closed(1));
  EXPECT_EQ(nullptr, runtime.client(1).get());
  EXPECT_EQ(0, runtime.open_browser_count());
  EXPECT_EQ((std::vector<std::string>{"CloseBrowser(true)"}), runtime.host_calls(1));
}

TEST(TestRuntime, APopupTheClientDoesNotCancelBecomesABrowserOfItsOwn) {
  cef_test::TestRuntime runtime;
  CefRefPtr<RecordingClient> client = new RecordingClient();
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(Windowless(), client.get(), "http://a.test/",
                                            CefBrowserSettings(), nullptr));
  ASSERT_TRUE(runtime.Flush());
  // The popup is asked for on the runtime's side, so the fields of the returned result mean
  // something only after the flush.
  auto cancelled = runtime.OpenPopup(1, "http://b.test/");
  ASSERT_TRUE(runtime.Flush());
  EXPECT_TRUE(cancelled->asked);
  EXPECT_FALSE(cancelled->runtime_default);
  EXPECT_EQ(1u, runtime.browser_ids().size());

  client->cancel_popups = false;
  auto created = runtime.OpenPopup(1, "http://c.test/");
  ASSERT_TRUE(runtime.Flush());
  EXPECT_TRUE(created->runtime_default);
  ASSERT_EQ(2u, runtime.browser_ids().size());
  EXPECT_TRUE(runtime.is_popup(2));
  EXPECT_EQ("http://c.test/", runtime.url(2));
}

TEST(TestRuntime, MessagesCrossAsReadOnlyCopiesOnTheReceiversThread) {
  cef_test::TestRuntime runtime;
  CefRefPtr<RecordingClient> client = new RecordingClient();
  ASSERT_TRUE(
      CefBrowserHost::CreateBrowser(Windowless(), client.get(), "", CefBrowserSettings(), nullptr));
  ASSERT_TRUE(runtime.Flush());
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("CallCppFunction");
  message->GetArgumentList()->SetString(0, "f");
  message->GetArgumentList()->SetInt(1, 7);
  ASSERT_TRUE(runtime.SendFromRender(1, message));
  // A browser-process browser cannot send to the browser process.
  EXPECT_FALSE(runtime.browser(1)->SendProcessMessage(PID_BROWSER, message));
  ASSERT_TRUE(runtime.Flush());
  EXPECT_EQ("message CallCppFunction from render read-only", client->log().back());
  // The log holds just the message from the render side, so the refused send above left no trace
  // in it.
  EXPECT_EQ((std::vector<std::string>{"render->browser 1 CallCppFunction(\"f\", 7)"}),
            runtime.message_log());
  EXPECT_FALSE(client->off_ui_thread);
}

TEST(TestRuntime, APageContextHasThePagesJson) {
  cef_test::TestRuntime runtime;
  CefRefPtr<RecordingClient> client = new RecordingClient();
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(Windowless(), client.get(), "http://a.test/",
                                            CefBrowserSettings(), nullptr));
  ASSERT_TRUE(runtime.Flush());
  std::string round_trip;
  bool threw = false;
  bool current = false;
  // The lambda fills the three locals by reference, so the flush below has to finish before they
  // are read.
  ASSERT_TRUE(runtime.RunInFrame(1, -1, [&](CefRefPtr<CefV8Context> context) {
    current = CefV8Context::GetCurrentContext()->IsSame(context);
    CefRefPtr<CefV8Value> json = context->GetGlobal()->GetValue("JSON");
    CefRefPtr<CefV8Value> parsed = json->GetValue("parse")->ExecuteFunction(
        nullptr,
        {CefV8Value::CreateString("{\"message\":\"Function does not exist.\",\"n\":[1,2.5]}")});
    CefRefPtr<CefV8Value> text = json->GetValue("stringify")->ExecuteFunction(nullptr, {parsed});
    round_trip = text->GetStringValue().ToString();
    CefRefPtr<CefV8Value> parse = json->GetValue("parse");
    // The function value is kept in a variable because a failed call leaves its exception there.
    // The order matters: the call must return null before HasException is asked on that same
    // value.
    threw = parse->ExecuteFunction(nullptr, {CefV8Value::CreateString("{oops")}) == nullptr &&
            parse->HasException();
  }));
  ASSERT_TRUE(runtime.Flush());
  EXPECT_TRUE(current);
  EXPECT_EQ("{\"message\":\"Function does not exist.\",\"n\":[1,2.5]}", round_trip);
  EXPECT_TRUE(threw);
}

TEST(TestRuntime, AWindowedBrowserIsAChildWindowOverItsRectangleUntilItCloses) {
  cef_test::TestRuntime runtime;
  // The parent belongs to this thread; the browser's window to the runtime's
  // UI thread, which sends this thread messages while it makes it.
  HWND parent = ::CreateWindowExW(0, L"Static", L"host", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(nullptr, parent);
  CefWindowInfo info;
  // The rectangle is given by its edges, not by its size: from 10 to 110 is 100 wide and from 20
  // to 70 is 50 high, as checked below.
  info.SetAsChild(parent, RECT{10, 20, 110, 70});
  CefRefPtr<RecordingClient> client = new RecordingClient();
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, client.get(), "http://a.test/",
                                            CefBrowserSettings(), nullptr));
  ASSERT_TRUE(runtime.Flush());
  HWND window = runtime.browser(1)->GetHost()->GetWindowHandle();
  ASSERT_NE(nullptr, window);
  EXPECT_EQ(parent, ::GetParent(window));
  RECT rect = {};
  ::GetWindowRect(window, &rect);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  // The window's rectangle was mapped from screen to parent coordinates, so the position matches
  // the one given to SetAsChild wherever the parent stands.
  EXPECT_EQ(10, rect.left);
  EXPECT_EQ(20, rect.top);
  EXPECT_EQ(100, rect.right - rect.left);
  EXPECT_EQ(50, rect.bottom - rect.top);
  EXPECT_TRUE(runtime.paints(1).empty());  // a windowed browser paints itself

  runtime.browser(1)->GetHost()->CloseBrowser(true);
  ASSERT_TRUE(runtime.Flush());
  EXPECT_FALSE(::IsWindow(window));
  // The browser object can still be asked after its close; its host then reports no window instead
  // of the destroyed handle.
  EXPECT_EQ(nullptr, runtime.browser(1)->GetHost()->GetWindowHandle());
  ::DestroyWindow(parent);
}

TEST(TestRuntime, DeveloperToolsAreABrowserOfTheClientGivenUntilClosed) {
  cef_test::TestRuntime runtime;
  CefRefPtr<RecordingClient> page = new RecordingClient();
  CefRefPtr<RecordingClient> tools = new RecordingClient();
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(Windowless(), page.get(), "http://a.test/",
                                            CefBrowserSettings(), nullptr));
  ASSERT_TRUE(runtime.Flush());
  CefRefPtr<CefBrowserHost> host = runtime.browser(1)->GetHost();
  host->ShowDevTools(Windowless(), tools.get(), CefBrowserSettings(), CefPoint());
  // A second request while the tools are open or on their way makes no further browser, so the
  // count below stays at two: the page and its tools.
  host->ShowDevTools(Windowless(), tools.get(), CefBrowserSettings(), CefPoint());
  ASSERT_TRUE(runtime.Flush());
  ASSERT_EQ(2u, runtime.browser_ids().size());
  EXPECT_EQ("created 2", tools->log().front());
  EXPECT_EQ(tools.get(), runtime.client(2).get());

  // Asked of the page's host, but it closes the tools browser, number 2; the page itself stays
  // open.
  host->CloseDevTools();
  ASSERT_TRUE(runtime.Flush());
  EXPECT_TRUE(runtime.is_closed(2));
  EXPECT_FALSE(runtime.is_closed(1));
  EXPECT_EQ("close 2", tools->log().back());
}

}  // namespace
