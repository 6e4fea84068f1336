// The handler's browsers: which one is active, closing, the manager's count,
// popups (only web addresses, into the active browser) and the tasks waiting
// for a browser.
#include <string>
#include <vector>

#include "browser/cef_manager.h"
#include "tests/browser/handler_fixture.h"

namespace test {
namespace {

using Entries = std::vector<std::string>;

// Looks for an exact entry anywhere in the list. It says nothing about order or about how often
// the call was made.
bool Called(const Entries& calls, const std::string& call) {
  for (const std::string& c : calls) {
    if (c == call)
      return true;
  }
  return false;
}

class BrowserLifeSpanTest : public HandlerFixture {
 protected:
  // The close is forced, so in CEF a page's unload handler cannot stop it. Settle then lets the
  // resulting notices arrive before the caller checks anything.
  void Close(int id) {
    OnUi([this, id] { runtime_.browser(id)->GetHost()->CloseBrowser(true); });
    Settle();
  }
};

// The second browser takes over as active and hides the first. Closing it must undo that: the
// first is shown again and reloaded.
TEST_F(BrowserLifeSpanTest, ClosingTheActiveOfTwoBrowsersBringsBackAndReloadsTheOther) {
  const int first = CreateBrowser();
  const int second = CreateBrowser();
  EXPECT_EQ(second, ActiveBrowserId());
  EXPECT_TRUE(Called(runtime_.host_calls(first), "WasHidden(true)"));
  // Counts are compared with the value at the start, because the manager's count need not begin at
  // zero in each test.
  EXPECT_EQ(browser_count_at_start_ + 2, BrowserCount());

  Close(second);
  EXPECT_EQ(first, ActiveBrowserId());
  const Entries calls = runtime_.host_calls(first);
  EXPECT_TRUE(Called(calls, "WasHidden(false)"));
  EXPECT_TRUE(Called(calls, "Reload()"));
  EXPECT_EQ(browser_count_at_start_ + 1, BrowserCount());
  // The two filtered lists are joined, created entries first, so this checks the order within each
  // kind but not between them.
  EXPECT_EQ((Entries{"created 1", "created 2", "closed 2"}), [&] {
    Entries life = log_->With("created");
    for (const std::string& e : log_->With("closed"))
      life.push_back(e);
    return life;
  }());

  // With no browser left the active id falls back to 0.
  Close(first);
  EXPECT_EQ(0, ActiveBrowserId());
  EXPECT_EQ(browser_count_at_start_, BrowserCount());
}

TEST_F(BrowserLifeSpanTest, ClosingTheOlderOfTwoKeepsTheActiveOneAsItIs) {
  const int first = CreateBrowser();
  const int second = CreateBrowser();
  // Comparing the number of host calls shows that the active browser is neither hidden, shown nor
  // reloaded when the other one closes.
  const size_t calls_before = runtime_.host_calls(second).size();
  Close(first);
  EXPECT_EQ(second, ActiveBrowserId());
  EXPECT_EQ(calls_before, runtime_.host_calls(second).size());
  OnUi([this] { EXPECT_EQ(1u, handler_->browser_list().size()); });
}

TEST_F(BrowserLifeSpanTest, CountDropsEvenWhenTheRuntimeLetGoOfTheHandlerFirst) {
  const int id = CreateBrowser();
  EXPECT_EQ(browser_count_at_start_ + 1, BrowserCount());
  // The control goes; while thread 0 is still busy with that, the runtime
  // closes the browser and lets go of its client. The handler's close task is
  // then the last thing holding it.
  OnUi([&] {
    // Closing has to come before handler_ is released, and the handler's raw delegate pointer has
    // to be cleared before delegate_ is destroyed.
    handler_->CloseAllBrowsers();
    handler_->SetHandlerDelegate(nullptr);
    handler_->SetHostWindow(nullptr);
    delegate_.reset();
    handler_ = nullptr;
    // Flushing inside this task lets the runtime finish closing while thread 0 is still occupied.
    // The handler's own close task stays queued until the lambda returns, and the Settle below
    // runs it.
    ASSERT_TRUE(runtime_.Flush());
    EXPECT_TRUE(runtime_.is_closed(id));
    EXPECT_TRUE(runtime_.client(id) == nullptr);
  });
  Settle();
  EXPECT_EQ(browser_count_at_start_, BrowserCount());
}

TEST_F(BrowserLifeSpanTest, ABrowserCreatedAfterItsControlIsGoneIsClosedAtOnce) {
  // Creation is requested and the control removed in one task on thread 0, so the handler can only
  // process the new browser there once the control is gone.
  OnUi([&] {
    CefWindowInfo info;
    info.SetAsWindowless(host_, false);
    CefBrowserHost::CreateBrowser(info, handler_.get(), "http://late.test/", CefBrowserSettings(),
                                  nullptr);
    handler_->SetHandlerDelegate(nullptr);
    handler_->SetHostWindow(nullptr);
    delegate_.reset();
    handler_ = nullptr;
  });
  Settle();
  // The browser did come into being and was then closed by a forced CloseBrowser call, so the
  // count must end where it began.
  ASSERT_EQ(1u, runtime_.browser_ids().size());
  EXPECT_TRUE(runtime_.is_closed(1));
  EXPECT_TRUE(Called(runtime_.host_calls(1), "CloseBrowser(true)"));
  EXPECT_EQ(browser_count_at_start_, BrowserCount());
}

TEST_F(BrowserLifeSpanTest, AHandlerThatNeverHadAControlKeepsItsBrowser) {
  // Like the developer tools' own handler of a windowed control: no host
  // window, no delegate, ever.
  CefRefPtr<pux_comp::BrowserHandler> tools;
  // Having no control must not by itself close a browser: this handler never had one, unlike the
  // handler in the test above, which lost its own.
  OnUi([&] {
    tools = new pux_comp::BrowserHandler();
    CefWindowInfo info;
    info.SetAsPopup(nullptr, "cef_devtools");
    CefBrowserHost::CreateBrowser(info, tools.get(), "http://tools.test/", CefBrowserSettings(),
                                  nullptr);
  });
  Settle();
  ASSERT_EQ(1u, runtime_.browser_ids().size());
  EXPECT_FALSE(runtime_.is_closed(1));
  OnUi([&] {
    ASSERT_TRUE(tools->GetBrowser() != nullptr);
    EXPECT_EQ(1, tools->GetBrowser()->GetIdentifier());
    // The browser is closed through the handler before the test drops its reference.
    tools->CloseAllBrowsers();
    tools = nullptr;
  });
  Settle();
  EXPECT_TRUE(runtime_.is_closed(1));
}

TEST_F(BrowserLifeSpanTest, WaitingTasksRunOnceInTheOrderAddedAfterTheControlHeard) {
  std::vector<std::string> order;
  OnUi([&] {
    // The task reads GetBrowser, so the result "load a 1" also shows that the new browser is
    // already the active one when waiting tasks run.
    handler_->AddAfterCreatedTask([&] {
      order.push_back("load a " + std::to_string(handler_->GetBrowser()->GetIdentifier()));
    });
    // Adding a task returns a function that withdraws it. It is called before any browser exists,
    // so "dropped" must never appear, and its neighbours keep their order.
    pux_comp::UnregisterCallback dropped =
        handler_->AddAfterCreatedTask([&] { order.push_back("dropped"); });
    handler_->AddAfterCreatedTask([&] { order.push_back("load b"); });
    dropped();
  });
  const int first = CreateBrowser();
  EXPECT_EQ((std::vector<std::string>{"load a 1", "load b"}), order);
  EXPECT_EQ(1, first);
  EXPECT_TRUE(log_->With("update-window-pos").empty());  // Offscreen: nothing to place.

  // A task added once a browser exists waits for the next one.
  OnUi([&] { handler_->AddAfterCreatedTask([&] { order.push_back("late"); }); });
  Settle();
  // Still two entries: a late task is not run at once for the browser that already exists. The
  // next creation adds only "late", so the first two tasks were not kept.
  EXPECT_EQ(2u, order.size());
  CreateBrowser();
  EXPECT_EQ((std::vector<std::string>{"load a 1", "load b", "late"}), order);
}

// One popup request and its expected outcome: asked tells whether the control hears of it, loaded
// whether the address is loaded into the active browser.
struct PopupCase {
  const char* label;
  bool with_control;
  bool answer;
  const char* url;
  bool asked;
  bool loaded;
};

const PopupCase kPopups[] = {
    {"control agrees", true, true, "https://news.test/a", true, true},
    {"control refuses", true, false, "http://news.test/b", true, false},
    {"no control", false, true, "http://news.test/c", false, true},
    {"scheme in capitals", true, true, "HTTP://NEWS.TEST/D", true, true},
    {"script", true, true, "javascript:alert(1)", false, false},
    {"local file", true, true, "file:///C:/windows/win.ini", false, false},
    {"no control, local file", false, true, "file:///C:/windows/win.ini", false, false},
    {"custom protocol", true, true, "steam://run/1", false, false},
    {"empty", true, true, "", false, false},
};

TEST_F(BrowserLifeSpanTest, PopupsLoadOnlyWebAddressesIntoTheActiveBrowserAndNeverOpenAWindow) {
  const int older = CreateBrowser();
  const int active = CreateBrowser();
  for (const PopupCase& c : kPopups) {
    delegate_->popup_answer = c.answer;
    if (!c.with_control)
      OnUi([this] { handler_->SetHandlerDelegate(nullptr); });
    // Both logs grow over the whole table, so each case is judged by what it adds to them.
    const size_t asked_before = log_->With("popup").size();
    const size_t calls_before = runtime_.host_calls(active).size();
    // The hidden, older browser asks: the target still goes to the active one.
    auto outcome = runtime_.OpenPopup(older, c.url);
    Settle();
    EXPECT_TRUE(outcome->asked) << c.label;
    EXPECT_TRUE(outcome->handled) << c.label;
    EXPECT_FALSE(outcome->runtime_default) << c.label;
    EXPECT_EQ(asked_before + (c.asked ? 1 : 0), log_->With("popup").size()) << c.label;
    const Entries calls = runtime_.host_calls(active);
    const Entries added(calls.begin() + calls_before, calls.end());
    EXPECT_EQ(c.loaded, Called(added, std::string("LoadURL(") + c.url + ")")) << c.label;
    // The check above only rules out this exact address; here a LoadURL call with any other text
    // fails too. rfind with position 0 returns 0 only if the call starts with "LoadURL".
    if (!c.loaded) {
      for (const std::string& call : added)
        EXPECT_NE(0u, call.rfind("LoadURL", 0)) << c.label << ": " << call;
    }
    // Puts the control back for the next row and for the fixture's tear-down.
    if (!c.with_control)
      OnUi([this] { handler_->SetHandlerDelegate(delegate_.get()); });
  }
  // Checked once for all rows: no popup window appeared, there are still just two browsers, and
  // the one that asked was never told to load anything.
  for (const std::string& event : runtime_.events())
    EXPECT_NE(0u, event.rfind("popup window created", 0)) << event;
  EXPECT_EQ(2u, runtime_.browser_ids().size());
  for (const std::string& call : runtime_.host_calls(older))
    EXPECT_NE(0u, call.rfind("LoadURL", 0)) << call;
  EXPECT_EQ(0, log_->wrong_thread());
}

}  // namespace
}  // namespace test
