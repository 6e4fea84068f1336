// The handler as the runtime's client: notifications reach thread 0 in the
// order raised and lapse once their control is gone, the getters, and the
// process messages from the render side (names exact, arguments checked).
#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "include/cef_process_message.h"
#include "include/cef_values.h"
#include "tests/browser/handler_fixture.h"

namespace test {
namespace {

using Entries = std::vector<std::string>;

class BrowserHandlerTest : public HandlerFixture {};

TEST_F(BrowserHandlerTest, LoadNotificationsReachThreadZeroInTheOrderRaised) {
  cef_test::TestPage page;
  page.title = "News";
  page.status_code = 203;
  page.sub_frames = {"http://panel.test/frame"};
  runtime_.AddPage("http://panel.test/", page);
  const int id = CreateBrowser("http://panel.test/");
  ASSERT_EQ(1, id);
  EXPECT_EQ((Entries{"created 1", "loading 1", "address 1 main http://panel.test/", "start 1 main",
                     "address 1 sub http://panel.test/frame", "start 1 sub", "title 1 News",
                     "paint 1 view 40x30 #1", "end 1 sub 200", "end 1 main 203", "loaded 1"}),
            [&] {
              Entries notices;
              for (const std::string& entry : log_->entries()) {
                if (entry.rfind("browse", 0) != 0 && entry.rfind("resource", 0) != 0)
                  notices.push_back(entry);
              }
              return notices;
            }());
  EXPECT_EQ(0, log_->wrong_thread());
}

TEST_F(BrowserHandlerTest, NotificationsForAControlThatIsGoneLapse) {
  const int id = CreateBrowser();
  const size_t before = log_->entries().size();
  // Thread 0 is busy while the page loads again; by the time the load's
  // notifications get their turn, the control has gone.
  OnUi([&] {
    runtime_.Navigate(id, "http://panel.test/next");
    ASSERT_TRUE(runtime_.Flush());
    handler_->SetHandlerDelegate(nullptr);
    delegate_.reset();
  });
  Settle();
  const Entries all = log_->entries();
  const Entries after(all.begin() + before, all.end());
  EXPECT_FALSE(after.empty());  // The questions were still asked.
  for (const std::string& entry : after)
    EXPECT_TRUE(entry.rfind("browse", 0) == 0 || entry.rfind("resource", 0) == 0) << entry;
  EXPECT_FALSE(runtime_.paints(id).empty());
}

// A control whose navigation question is still running on the runtime's
// thread when thread 0 destroys it.
class SlowToAnswer : public RecordingDelegate {
 public:
  using RecordingDelegate::RecordingDelegate;
  bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser,
                      CefRefPtr<CefFrame> frame,
                      CefRefPtr<CefRequest> request,
                      bool is_redirect) override {
    if (block) {
      block = false;
      entered.Signal();
      release.Wait();
      log->Add("answered");
    }
    return RecordingDelegate::OnBeforeBrowse(browser, frame, request, is_redirect);
  }
  std::atomic<bool> block{false};
  pbase::test::Event entered, release;
  std::shared_ptr<DelegateLog> log;
};

TEST_F(BrowserHandlerTest, AControlIsNotDestroyedWhileTheRuntimeIsStillAskingIt) {
  const int id = CreateBrowser();
  SlowToAnswer* slow = nullptr;
  OnUi([&] {
    auto control = std::make_unique<SlowToAnswer>(log_, ui_thread_id_);
    slow = control.get();
    slow->log = log_;
    handler_->SetHandlerDelegate(control.get());
    delegate_ = std::move(control);
  });
  slow->block = true;
  runtime_.Navigate(id, "http://panel.test/slow");
  ASSERT_TRUE(slow->entered.Wait());

  pbase::test::OneShotThread releaser([&] {
    ::Sleep(50);  // Lets thread 0 reach the wait first, most of the time.
    slow->release.Signal();
  });
  ASSERT_TRUE(releaser.Start());
  OnUi([&] {
    handler_->SetHandlerDelegate(nullptr);
    log_->Add("detached");
    delegate_.reset();
  });
  Settle();
  const Entries entries = log_->entries();
  const auto answered = std::find(entries.begin(), entries.end(), "answered");
  const auto detached = std::find(entries.begin(), entries.end(), "detached");
  ASSERT_NE(entries.end(), answered);
  ASSERT_NE(entries.end(), detached);
  EXPECT_LT(answered, detached);
}

// A control that notes its destruction in the log its questions go to, so a
// question reaching it afterwards shows behind that line.
class WatchedControl : public RecordingDelegate {
 public:
  WatchedControl(std::shared_ptr<DelegateLog> log, DWORD ui_thread_id)
      : RecordingDelegate(log, ui_thread_id), log_(log) {}
  ~WatchedControl() override { log_->Add("control destroyed"); }

 private:
  std::shared_ptr<DelegateLog> log_;
};

// The runtime's IO thread keeps asking (resource loads, popups) while its UI
// thread paints and closes the browser and thread 0 destroys the control:
// no question reaches the control once it is destroyed, and the browser count
// comes back down.
TEST_F(BrowserHandlerTest, IoQuestionsWhileTheBrowserClosesAndPaintsNeverReachAGoneControl) {
  OnUi([&] {
    auto control = std::make_unique<WatchedControl>(log_, ui_thread_id_);
    handler_->SetHandlerDelegate(control.get());
    delegate_ = std::move(control);
  });
  const int id = CreateBrowser();
  const int open = BrowserCount();
  std::vector<std::shared_ptr<cef_test::Outcome>> questions;
  for (int i = 0; i < 40; ++i) {
    questions.push_back(runtime_.LoadResource(id, "http://panel.test/r" + std::to_string(i)));
    if (i % 8 == 0)
      questions.push_back(runtime_.OpenPopup(id, "http://panel.test/p" + std::to_string(i)));
    runtime_.Paint(id, PET_VIEW, 30 + i, 20);
    // The first round is answered while the browser surely lives: on a busy
    // machine the IO thread may otherwise get its turn only after the close.
    if (i == 0)
      ASSERT_TRUE(runtime_.Flush());
    if (i == 10)
      OnUi([&] { handler_->CloseAllBrowsers(); });
    if (i == 20)
      DestroyControl();
  }
  Settle();
  const Entries entries = log_->entries();
  const auto destroyed = std::find(entries.begin(), entries.end(), "control destroyed");
  ASSERT_NE(entries.end(), destroyed);
  for (auto it = destroyed; it != entries.end(); ++it) {
    EXPECT_NE(0u, it->rfind("resource ", 0)) << *it;
    EXPECT_NE(0u, it->rfind("popup ", 0)) << *it;
  }
  EXPECT_TRUE(runtime_.is_closed(id));
  EXPECT_EQ(open - 1, BrowserCount());
  EXPECT_EQ(0, log_->wrong_thread());
  // The questions were asked (of the control or, once it was gone, of the
  // fixed defaults) for as long as the browser lived.
  EXPECT_TRUE(questions.front()->asked);
}

TEST_F(BrowserHandlerTest, HandsItselfOutForTwelveHandlersAndNullForFindAndFocus) {
  CefRefPtr<CefClient> client = handler_.get();
  auto same = [&](CefBaseRefCounted* handler) {
    // Every interface of the handler shares one counted base.
    return handler != nullptr && dynamic_cast<CefClient*>(handler) == client.get();
  };
  EXPECT_TRUE(same(client->GetContextMenuHandler().get()));
  EXPECT_TRUE(same(client->GetDialogHandler().get()));
  EXPECT_TRUE(same(client->GetDisplayHandler().get()));
  EXPECT_TRUE(same(client->GetDownloadHandler().get()));
  EXPECT_TRUE(same(client->GetDragHandler().get()));
  EXPECT_TRUE(same(client->GetGeolocationHandler().get()));
  EXPECT_TRUE(same(client->GetJSDialogHandler().get()));
  EXPECT_TRUE(same(client->GetKeyboardHandler().get()));
  EXPECT_TRUE(same(client->GetLifeSpanHandler().get()));
  EXPECT_TRUE(same(client->GetLoadHandler().get()));
  EXPECT_TRUE(same(client->GetRenderHandler().get()));
  EXPECT_TRUE(same(client->GetRequestHandler().get()));
  EXPECT_TRUE(client->GetFindHandler() == nullptr);
  EXPECT_TRUE(client->GetFocusHandler() == nullptr);
}

// One render-side message: its name and arguments.
struct MessageCase {
  const char* label;
  const char* name;
  std::function<void(CefRefPtr<CefListValue>)> fill;
  bool handled;
  // What the control hears ("" for nothing).
  const char* heard;
};

CefRefPtr<CefProcessMessage> Make(const MessageCase& c) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(c.name);
  if (c.fill)
    c.fill(message->GetArgumentList());
  return message;
}

const MessageCase kMessages[] = {
    {"call", "CallCppFunction",
     [](CefRefPtr<CefListValue> a) {
       a->SetString(0, "getVersion");
       a->SetString(1, "{\"a\":1}");
       a->SetInt(2, 7);
     },
     true, "call 1 [getVersion] [{\"a\":1}] 7"},
    {"call in lower case", "callcppfunction",
     [](CefRefPtr<CefListValue> a) {
       a->SetString(0, "getVersion");
       a->SetString(1, "{}");
       a->SetInt(2, 7);
     },
     false, ""},
    {"call with a longer name", "CallCppFunctionX", nullptr, false, ""},
    {"call without arguments", "CallCppFunction", nullptr, true, ""},
    {"call with a number for a name", "CallCppFunction",
     [](CefRefPtr<CefListValue> a) {
       a->SetInt(0, 5);
       a->SetString(1, "{}");
       a->SetInt(2, 8);
     },
     true, "call 1 [] [] 8"},
    {"call with an extra argument", "CallCppFunction",
     [](CefRefPtr<CefListValue> a) {
       a->SetString(0, "getVersion");
       a->SetString(1, "{}");
       a->SetInt(2, 9);
       a->SetString(3, "more");
     },
     true, "call 1 [] [] 9"},
    {"call with a negative id", "CallCppFunction",
     [](CefRefPtr<CefListValue> a) {
       a->SetString(0, "getVersion");
       a->SetString(1, "{}");
       a->SetInt(2, -4);
     },
     true, ""},
    {"call with a fractional id", "CallCppFunction",
     [](CefRefPtr<CefListValue> a) {
       a->SetString(0, "getVersion");
       a->SetString(1, "{}");
       a->SetDouble(2, 1e300);
     },
     true, ""},
    {"callback", "ExecuteCppCallback",
     [](CefRefPtr<CefListValue> a) {
       a->SetString(0, "{\"ok\":true}");
       a->SetInt(1, 3);
     },
     false, "cpp-callback 3 {\"ok\":true}"},
    {"callback with swapped arguments", "ExecuteCppCallback",
     [](CefRefPtr<CefListValue> a) {
       a->SetInt(0, 3);
       a->SetString(1, "{}");
     },
     false, ""},
    {"focus", "FocusedNodeChanged", [](CefRefPtr<CefListValue> a) { a->SetBool(0, true); }, true,
     ""},
    {"unknown", "Hello", nullptr, false, ""},
    {"empty name", "", nullptr, false, ""},
};

const MessageCase& Case(const std::string& label) {
  for (const MessageCase& c : kMessages) {
    if (label == c.label)
      return c;
  }
  ADD_FAILURE() << "no message case " << label;
  return kMessages[0];
}

TEST_F(BrowserHandlerTest, ProcessMessagesAreMatchedExactlyAndCheckedBeforeUse) {
  const int id = CreateBrowser();
  CefRefPtr<CefBrowser> browser = runtime_.browser(id);
  for (const MessageCase& c : kMessages) {
    const size_t before = log_->With("call").size() + log_->With("cpp-callback").size();
    bool handled = false;
    ASSERT_TRUE(runtime_.PostToUi(
        [&] { handled = handler_->OnProcessMessageReceived(browser, PID_RENDERER, Make(c)); }));
    ASSERT_TRUE(runtime_.Flush());
    EXPECT_EQ(c.handled, handled) << c.label;
    Entries heard = log_->With("call");
    for (const std::string& entry : log_->With("cpp-callback"))
      heard.push_back(entry);
    if (*c.heard) {
      ASSERT_EQ(before + 1, heard.size()) << c.label;
      EXPECT_TRUE(std::find(heard.begin(), heard.end(), c.heard) != heard.end()) << c.label;
    } else {
      EXPECT_EQ(before, heard.size()) << c.label;
    }
  }
  EXPECT_TRUE(handler_->IsFocusedNodeEditable());
  EXPECT_EQ(0, log_->wrong_thread());
}

TEST_F(BrowserHandlerTest, MessagesWithoutAControlAreReadButNotForwarded) {
  const int id = CreateBrowser();
  CefRefPtr<CefBrowser> browser = runtime_.browser(id);
  DestroyControl();
  OnUi([] {});
  // The fixture's reference is gone; the runtime still holds the handler.
  CefRefPtr<CefClient> client = runtime_.client(id);
  ASSERT_TRUE(client != nullptr);
  bool call_handled = false, callback_handled = true;
  ASSERT_TRUE(runtime_.PostToUi([&] {
    call_handled = client->OnProcessMessageReceived(browser, PID_RENDERER, Make(Case("call")));
    callback_handled =
        client->OnProcessMessageReceived(browser, PID_RENDERER, Make(Case("callback")));
    client->OnProcessMessageReceived(browser, PID_RENDERER, Make(Case("focus")));
  }));
  ASSERT_TRUE(runtime_.Flush());
  EXPECT_TRUE(call_handled);
  EXPECT_FALSE(callback_handled);
  EXPECT_TRUE(log_->With("call").empty());
  EXPECT_TRUE(log_->With("cpp-callback").empty());
  EXPECT_TRUE(static_cast<pux_comp::BrowserHandler*>(client.get())->IsFocusedNodeEditable());
  client = nullptr;
  OnUi([&] { runtime_.browser(id)->GetHost()->CloseBrowser(true); });
  Settle();
}

}  // namespace
}  // namespace test
