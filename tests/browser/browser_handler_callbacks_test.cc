// The handler's other callbacks: fixed policies (no menu, no script dialogs,
// no console, the storage quota) with and without a control, questions put
// to the control with its answers passed back or the defaults without it,
// and load errors and ended render processes delivered on thread 0.
#include <string>
#include <vector>

#include "tests/browser/handler_fixture.h"

namespace test {
namespace {

using Entries = std::vector<std::string>;

// Each test runs twice, with the parameter true for a handler that keeps its control and false for
// one that loses it. In both runs delegate_ still owns the control object; only the handler's
// pointer to it differs.
class BrowserCallbacksTest : public HandlerFixture, public testing::WithParamInterface<bool> {
 protected:
  bool with_control() const { return GetParam(); }
  // Call this after CreateBrowser, as the tests here do, so that the browser is created while the
  // control is still attached.
  void DropControlUnlessWanted() {
    if (!with_control())
      OnUi([this] { handler_->SetHandlerDelegate(nullptr); });
  }
  // Restores the delegate for the fixture's tear-down checks.
  void TearDown() override {
    // The pointer is set on the same thread the tests clear it on, and before the base tear-down,
    // whose checks expect it. The guard covers a set-up that ended before both objects existed.
    OnUi([this] {
      if (handler_ && delegate_)
        handler_->SetHandlerDelegate(delegate_.get());
    });
    HandlerFixture::TearDown();
  }
};

TEST_P(BrowserCallbacksTest, FixedPoliciesHoldWhateverTheControl) {
  const int id = CreateBrowser();
  DropControlUnlessWanted();
  // Counted after the control may have been dropped, so the entries from creating the browser do
  // not disturb the comparison at the end.
  const size_t heard_before = log_->entries().size();

  auto menu = runtime_.OpenContextMenu(id);
  auto alert = runtime_.ShowJsDialog(id, JSDIALOGTYPE_ALERT, "hello");
  auto prompt = runtime_.ShowJsDialog(id, JSDIALOGTYPE_PROMPT, "name?");
  auto console = runtime_.WriteConsole(id, "secret");
  // The limit is 20 * 1024 * 1024 = 20971520 and is itself allowed; the next request is one above
  // it and must be refused. The pair pins the comparison as "up to and including".
  auto quota_at_limit = runtime_.RequestQuota(id, 20971520);
  auto quota_over = runtime_.RequestQuota(id, 20971521);
  Settle();

  EXPECT_EQ(0, menu->count);
  EXPECT_FALSE(menu->runtime_default);
  // Suppressing a script dialog in CEF means setting the suppress flag while returning false. So a
  // dialog counts as suppressed but not handled, and its callback is not continued.
  for (const auto& dialog : {alert, prompt}) {
    EXPECT_TRUE(dialog->suppressed);
    EXPECT_FALSE(dialog->handled);
    EXPECT_FALSE(dialog->runtime_default);
    EXPECT_EQ(0, dialog->continue_calls);
  }
  EXPECT_TRUE(console->handled);
  EXPECT_TRUE(runtime_.console_output().empty());
  // A refusal is an answer too: both requests are handled and their callbacks run exactly once,
  // with true at the limit and false above it.
  EXPECT_TRUE(quota_at_limit->handled);
  EXPECT_EQ(1, quota_at_limit->continue_calls);
  EXPECT_TRUE(quota_at_limit->allowed);
  EXPECT_TRUE(quota_over->handled);
  EXPECT_EQ(1, quota_over->continue_calls);
  EXPECT_FALSE(quota_over->allowed);
  EXPECT_TRUE(runtime_.events().empty()) << testing::PrintToString(runtime_.events());
  // The control hears of none of it.
  EXPECT_EQ(heard_before, log_->entries().size());
}

TEST_P(BrowserCallbacksTest, QuestionsGoToTheControlOrGetTheirDefaults) {
  const int id = CreateBrowser();
  // The answers are set after the browser exists, so its first page is not cancelled. They differ
  // from the defaults checked below, so a handler that still asked a dropped control would fail
  // the run without one.
  delegate_->cancel_navigation = true;
  delegate_->resource_answer = RV_CANCEL;
  delegate_->handle_file_dialogs = true;
  delegate_->continue_downloads = true;
  delegate_->allow_protocols = true;
  DropControlUnlessWanted();

  auto resource = runtime_.LoadResource(id, "http://panel.test/app.js");
  auto file_dialog = runtime_.OpenFileDialog(id);
  auto download = runtime_.Download(id, "http://panel.test/files/setup.exe");
  auto protocol = runtime_.ExecuteProtocol(id, "mailto:support@tarnvale.test");
  runtime_.Navigate(id, "http://panel.test/next");
  Settle();

  if (with_control()) {
    EXPECT_EQ(RV_CANCEL, resource->return_value);
    EXPECT_TRUE(file_dialog->handled);
    EXPECT_FALSE(file_dialog->runtime_default);
    EXPECT_EQ(1, download->continue_calls);
    EXPECT_EQ("C:\\downloads\\setup.exe", download->text);
    EXPECT_TRUE(protocol->allowed);
    EXPECT_EQ((Entries{"navigation cancelled: http://panel.test/next"}), runtime_.events());
    // The trailing space keeps the "download-updated" entries out of this match; they are counted
    // on the next line.
    EXPECT_EQ((Entries{"download 1 setup.exe"}), log_->With("download "));
    EXPECT_EQ(1u, log_->With("download-updated 1").size());
    EXPECT_EQ((Entries{"protocol 1 mailto:support@tarnvale.test"}), log_->With("protocol"));
  } else {
    // Without a control the resource and the navigation go ahead and the file dialog is left to
    // the runtime, while the download is never continued and the external protocol is refused.
    EXPECT_EQ(RV_CONTINUE, resource->return_value);
    EXPECT_FALSE(file_dialog->handled);
    EXPECT_TRUE(file_dialog->runtime_default);
    EXPECT_EQ(0, download->continue_calls);
    EXPECT_FALSE(protocol->allowed);
    // The whole event list is compared, so this also shows that the navigation was not cancelled.
    EXPECT_EQ((Entries{"file dialog shown"}), runtime_.events());
    EXPECT_EQ("http://panel.test/next", runtime_.url(id));
    EXPECT_TRUE(log_->With("download").empty());
  }
  EXPECT_EQ(0, log_->wrong_thread());
}

TEST_P(BrowserCallbacksTest, ContextMenuCommandsAreTheControlsToHandle) {
  const int id = CreateBrowser();
  DropControlUnlessWanted();
  // Starts as the opposite of the expected result, so the test fails if the posted task never
  // runs.
  bool handled = !with_control();
  // The handler is called directly on the runtime's UI thread. The lambda writes to a local by
  // reference, so the flush below has to finish before that local is read or goes out of scope.
  ASSERT_TRUE(runtime_.PostToUi([&] {
    handled =
        handler_->OnContextMenuCommand(runtime_.browser(id), nullptr, nullptr, 101, EVENTFLAG_NONE);
  }));
  ASSERT_TRUE(runtime_.FlushUi());
  EXPECT_EQ(with_control(), handled);
  EXPECT_EQ(with_control() ? 1u : 0u, log_->With("menu-command 1 101").size());
}

INSTANTIATE_TEST_SUITE_P(Control,
                         BrowserCallbacksTest,
                         testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "WithControl" : "WithoutControl";
                         });

// These notices are only tested with the control attached, so no parameter is needed.
class BrowserNoticesTest : public HandlerFixture {};

TEST_F(BrowserNoticesTest, LoadErrorsAndEndedRenderProcessesArriveOnThreadZeroAsGiven) {
  // The page is registered with an error instead of content, so creating the browser on its
  // address is enough to cause the load error.
  cef_test::TestPage gone;
  gone.error = ERR_NAME_NOT_RESOLVED;
  gone.error_text = "net::ERR_NAME_NOT_RESOLVED";
  runtime_.AddPage("http://gone.test/", gone);
  const int id = CreateBrowser("http://gone.test/");
  runtime_.TerminateRenderProcess(id);
  Settle();
  EXPECT_EQ((Entries{"error 1 main -105 net::ERR_NAME_NOT_RESOLVED http://gone.test/"}),
            log_->With("error"));
  // The status is written as its number, so the expected text is built from the enum value.
  EXPECT_EQ((Entries{"render-terminated 1 " + std::to_string(TS_PROCESS_CRASHED)}),
            log_->With("render-terminated"));
  // A failed load must not be reported as a finished one as well.
  EXPECT_TRUE(log_->With("end").empty());
  EXPECT_EQ(0, log_->wrong_thread());
}

}  // namespace
}  // namespace test
