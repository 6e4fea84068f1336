// Box requests from either thread: what the box shows, the hop to thread 0 in
// posting order, the answer on thread 0, and the open-box count, which must
// fall back whenever a box closes, fails to open or is never built.
#include "app/msgbox_request.h"

#include <windows.h>

#include <string>
#include <vector>

#include "app/launcher_store.h"
#include "gtest/gtest.h"
#include "tests/app/store_threads.h"

namespace {

using Threads = test::StoreThreads;

// Answers collected from box callbacks, with the thread each ran on.
class Answers {
 public:
  // Gives a callback that records "box=result", for example "a=1". It holds a pointer to this
  // object, so the object must outlive each box that can still answer.
  BoxResultCallback Collect(const std::string& box) {
    return [this, box](int32_t result) {
      // Both lists grow under one lock, so the same index in each describes the same answer, and a
      // reader never sees one list ahead of the other.
      pbase::AutoLock hold(lock_);
      lines_.push_back(box + "=" + std::to_string(result));
      threads_.push_back(::GetCurrentThreadId());
    };
  }
  size_t size() const {
    pbase::AutoLock hold(lock_);
    return lines_.size();
  }
  // Returns a copy taken under the lock, so the test can compare it while further answers arrive.
  std::vector<std::string> lines() const {
    pbase::AutoLock hold(lock_);
    return lines_;
  }
  std::vector<DWORD> threads() const {
    pbase::AutoLock hold(lock_);
    return threads_;
  }

 private:
  // Mutable so that the const readers can take it.
  mutable pbase::CriticalSection lock_;
  std::vector<std::string> lines_;
  std::vector<DWORD> threads_;
};

// One table row: the request as posted and the content the box should get from it.
struct ContentCase {
  const char* name;
  MsgBoxRequest request;
  MsgBoxContent content;
};

// Both button ids come before both button texts, and cancel comes before confirm in each pair. All
// parameters have the same type, so a swapped pair still compiles and only shows up as a wrong
// expectation.
MsgBoxRequest Request(const wchar_t* title_id,
                      const wchar_t* title_text,
                      const wchar_t* content_id,
                      const wchar_t* content_text,
                      const wchar_t* cancel_id,
                      const wchar_t* confirm_id,
                      const wchar_t* cancel_text,
                      const wchar_t* confirm_text) {
  MsgBoxRequest request;
  request.titleId = title_id;
  request.titleText = title_text;
  request.contentId = content_id;
  request.contentText = content_text;
  request.cancelButtonId = cancel_id;
  request.confirmButtonId = confirm_id;
  request.cancelButtonText = cancel_text;
  request.confirmButtonText = confirm_text;
  return request;
}

class MsgBoxContentTable : public testing::TestWithParam<ContentCase> {};

TEST_P(MsgBoxContentTable, PicksIdsOverLiteralTexts) {
  const ContentCase& c = GetParam();
  // Built directly from the request, with no store, thread or window involved.
  const MsgBoxContent content = MakeMsgBoxContent(c.request, BoxText{});
  EXPECT_EQ(c.content.title, content.title);
  EXPECT_EQ(c.content.content, content.content);
  EXPECT_EQ(c.content.cancelButton, content.cancelButton);
  EXPECT_EQ(c.content.confirmButton, content.confirmButton);
  EXPECT_EQ(c.content.buttonsAreIds, content.buttonsAreIds);
}

// Title and content each choose between id and text on their own, but the buttons choose together:
// one button id is enough to make both captions ids. In "IdWinsOverText" only the confirm id is
// set, so the cancel caption stays empty and its text "ignored" is not used.
const ContentCase kContentCases[] = {
    {"OnlyCancelIdGivesOneButton",
     Request(L"STRING_ERROR_NOTICE", L"", L"STRING_X", L"", L"STRING_CONFIRM", L"", L"", L""),
     {{L"STRING_ERROR_NOTICE", true}, {L"STRING_X", true}, {}, L"STRING_CONFIRM", L"", true}},
    {"LiteralCaptionsWhenBothIdsAreEmpty",
     Request(L"", L"Title", L"", L"Body", L"", L"", L"No", L"Yes"),
     {{L"Title", false}, {L"Body", false}, {}, L"No", L"Yes", false}},
    {"IdWinsOverText",
     Request(L"STRING_T",
             L"literal title",
             L"STRING_C",
             L"literal body",
             L"",
             L"STRING_OK",
             L"ignored",
             L"ignored"),
     {{L"STRING_T", true}, {L"STRING_C", true}, {}, L"", L"STRING_OK", true}},
    {"EmptyTextsStayEmpty",
     Request(L"", L"", L"", L"", L"", L"", L"", L""),
     {{L"", false}, {L"", false}, {}, L"", L"", false}},
};

INSTANTIATE_TEST_SUITE_P(MsgBoxRequest,
                         MsgBoxContentTable,
                         testing::ValuesIn(kContentCases),
                         [](const testing::TestParamInfo<ContentCase>& info) {
                           // The name becomes part of the test's name, so it must be unique in the
                           // table and hold only letters, digits and underscores.
                           return std::string(info.param.name);
                         });

TEST(BoxRequests, ReachThreadZeroInPostingOrderAndAnswerThere) {
  LauncherStore store;
  Threads threads(&store, Threads::MainWindow::kPlainWindow);
  // The scripted answers are used up in opening order: 1 for "a", 0 for "b", 1 for "c".
  threads.box().ScriptAnswers({1, 0, 1});
  Answers answers;
  // Posted from the worker, as the update states do.
  ASSERT_TRUE(threads.RunOn(1, [&] {
    store.ShowMsgBox(nullptr, L"STRING_A_TITLE", L"STRING_A", L"STRING_CANCEL", L"STRING_OK",
                     answers.Collect("a"), true);
    // Both button ids are empty here, so the literal captions "No" and "Yes" apply.
    store.PostMsgBoxRequest(nullptr, L"", L"Title B", L"", L"Body B", L"", L"", L"No", L"Yes",
                            answers.Collect("b"), false);
    store.ShowOptionsBox(L"STRING_SHUT_OPTION_NOTICE", L"shutdown_options",
                         {L"STRING_SHUT_OPTION_TRAYICON", L"STRING_SHUT_OPTION_EXIT"},
                         L"STRING_CONFIRM", answers.Collect("c"));
  }));
  // Read before the wait for the answers: the flag belongs to the request, not to a box that has
  // opened or closed.
  EXPECT_TRUE(store.msgBoxShown.load());
  // The last callback is the only signal waited for, so the open count checked at the end must
  // have fallen by the time that answer is recorded.
  ASSERT_TRUE(test::WaitUntil([&] { return answers.size() == 3; }));

  // The order shows that message boxes and options boxes share one queue and do not overtake each
  // other.
  EXPECT_EQ((std::vector<std::string>{"a=1", "b=0", "c=1"}), answers.lines());
  for (DWORD thread : answers.threads())
    EXPECT_EQ(threads.ui_thread_id(), thread);

  std::vector<RecordingBox::Record> records = threads.box().records();
  ASSERT_EQ(3u, records.size());
  for (const RecordingBox::Record& record : records) {
    EXPECT_EQ(threads.ui_thread_id(), record.threadId);
    // The message boxes were posted with a null owner and the options box names none, so all three
    // fall back to the main window.
    EXPECT_EQ(threads.main_window(), record.owner);
  }
  EXPECT_EQ((BoxText{L"STRING_A", true}), records[0].msgBox.content);
  EXPECT_TRUE(records[0].msgBox.swapStyles);
  EXPECT_EQ((BoxText{L"Body B", false}), records[1].msgBox.content);
  EXPECT_EQ(L"Yes", records[1].msgBox.confirmButton);

  ASSERT_TRUE(records[2].optionsBox);
  const OptionsBoxContent& options = records[2].optionsBoxContent;
  EXPECT_EQ((BoxText{L"STRING_SHUT_OPTION_NOTICE", true}), options.content);
  EXPECT_EQ(L"shutdown_options", options.groupName);
  EXPECT_EQ((std::vector<BoxText>{{L"STRING_SHUT_OPTION_TRAYICON", true},
                                  {L"STRING_SHUT_OPTION_EXIT", true}}),
            options.options);
  // The request names no preselected option; the first one is taken.
  EXPECT_EQ(0, options.preselected);
  EXPECT_EQ((BoxText{L"STRING_CONFIRM", true}), options.button);

  // Every counted box has closed.
  EXPECT_EQ(0, store.msgBoxOpen.load());
}

TEST(BoxRequests, CountOpenBoxesUntilEachCloses) {
  LauncherStore store;
  Threads threads(&store, Threads::MainWindow::kPlainWindow);
  // Only two entries are scripted, and "one" and "two" take them. The third box finds the script
  // used up and is answered with 0 at once.
  threads.box().ScriptAnswers({RecordingBox::kStayOpen, RecordingBox::kStayOpen});
  Answers answers;
  store.ShowMsgBox(nullptr, L"T", L"C", L"", L"STRING_CONFIRM", answers.Collect("one"), false);
  store.ShowMsgBox(nullptr, L"T", L"C", L"", L"STRING_CONFIRM", answers.Collect("two"), false);
  // An uncounted box beside them changes nothing.
  store.PostMsgBoxRequest(nullptr, L"T", L"", L"C", L"", L"", L"STRING_CONFIRM", L"", L"",
                          answers.Collect("plain"), false);
  ASSERT_TRUE(threads.Drain(0));
  ASSERT_TRUE(test::WaitUntil([&] { return answers.size() == 1; }));
  // "plain" has opened and closed by now. Had its closing lowered the count without its opening
  // raising it, this would read 1.
  EXPECT_EQ(2, store.msgBoxOpen.load());

  // Runs on thread 0, where the boxes live, and answers both open boxes with 1 in the order they
  // opened.
  ASSERT_TRUE(threads.RunOn(0, [&] { threads.box().AnswerOpenBoxes(1); }));
  EXPECT_EQ(0, store.msgBoxOpen.load());
  EXPECT_EQ((std::vector<std::string>{"plain=0", "one=1", "two=1"}), answers.lines());
}

// An update error tells the player something went wrong, as any box does: it
// is shown and open until answered, so nothing restarts the failed work.
TEST(BoxRequests, AnErrorBoxCountsAsShownAndOpenUntilAnswered) {
  LauncherStore store;
  Threads threads(&store, Threads::MainWindow::kPlainWindow);
  threads.box().ScriptAnswers({RecordingBox::kStayOpen});
  Answers answers;
  ErrorBoxRequest error;
  error.titleId = L"STRING_ERROR_NOTICE";
  error.contentText = L"failed";
  error.confirmButtonId = L"STRING_CONFIRM";
  error.callback = answers.Collect("error");
  // Making the task already raises the shown flag, but the box opens only when the caller posts
  // the task to thread 0.
  std::function<void()> task = store.MakeErrorBoxTask(error);
  EXPECT_TRUE(store.msgBoxShown.load()) << "shown from the moment the error is raised";
  ASSERT_TRUE(pbase::ThreadRegistry::PostTask(0, task));
  ASSERT_TRUE(threads.Drain(0));
  ASSERT_EQ(1u, threads.box().records().size());
  EXPECT_EQ(1, store.msgBoxOpen.load());
  ASSERT_TRUE(threads.RunOn(0, [&] { threads.box().AnswerOpenBoxes(0); }));
  EXPECT_EQ(0, store.msgBoxOpen.load());
  EXPECT_EQ(std::vector<std::string>{"error=0"}, answers.lines());
  // Answering lowers the open count but leaves this flag set, so the two must not be used for one
  // another.
  EXPECT_TRUE(store.msgBoxShown.load());
}

TEST(BoxRequests, WithoutMainWindowAreDroppedAndLeaveNoOpenCount) {
  LauncherStore store;
  // The threads run but there is no main window, so a request without an owner finds nothing to
  // open over.
  Threads threads(&store, Threads::MainWindow::kNone);
  Answers answers;
  store.ShowMsgBox(nullptr, L"T", L"C", L"", L"STRING_CONFIRM", answers.Collect("msg"), false);
  store.ShowOptionsBox(L"C", L"g", {L"A"}, L"STRING_CONFIRM", answers.Collect("options"));
  ErrorBoxRequest error;
  error.callback = answers.Collect("error");
  ASSERT_TRUE(pbase::ThreadRegistry::PostTask(0, store.MakeErrorBoxTask(error)));
  ASSERT_TRUE(threads.Drain(0));
  // The second drain gives anything posted to thread 0 during the first one its turn as well.
  ASSERT_TRUE(threads.Drain(0));
  // A dropped request never calls its callback, so no caller may wait for an answer that is bound
  // to come.
  EXPECT_EQ(0u, answers.size());
  EXPECT_EQ(0, store.msgBoxOpen.load());
  // The request was made, so the main window no longer acts by itself.
  EXPECT_TRUE(store.msgBoxShown.load());
}

TEST(BoxRequests, ThatFailToOpenLeaveNoOpenCount) {
  LauncherStore store;
  Threads threads(&store, Threads::MainWindow::kPlainWindow);
  // The main window exists here, so the request gets as far as opening its box and fails only
  // there.
  threads.box().FailNextOpen();
  Answers answers;
  store.ShowMsgBox(nullptr, L"T", L"C", L"", L"STRING_CONFIRM", answers.Collect("msg"), false);
  ASSERT_TRUE(threads.Drain(0));
  ASSERT_TRUE(threads.Drain(0));
  EXPECT_EQ(0u, answers.size());
  EXPECT_EQ(0, store.msgBoxOpen.load());
  EXPECT_TRUE(threads.box().records().empty());
}

TEST(BoxRequests, AnOwnerThatIsGoneDropsTheRequest) {
  LauncherStore store;
  Threads threads(&store, Threads::MainWindow::kPlainWindow);
  // A real window, created and then destroyed, gives a handle that is not null but no longer names
  // a window. That differs from a null owner, which would select the main window.
  HWND gone =
      ::CreateWindowExW(0, L"STATIC", L"gone", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ::DestroyWindow(gone);
  Answers answers;
  store.ShowMsgBox(gone, L"T", L"C", L"", L"STRING_CONFIRM", answers.Collect("msg"), false);
  ASSERT_TRUE(threads.Drain(0));
  ASSERT_TRUE(threads.Drain(0));
  // A fallback to the main window would have shown here as one answer, since a box without a
  // script answers by itself.
  EXPECT_EQ(0u, answers.size());
  EXPECT_EQ(0, store.msgBoxOpen.load());
}

TEST(BoxRequests, WithoutThreadZeroLeaveNoOpenCount) {
  // No Threads object is made, so nothing is registered as thread 0 and the box's task never runs.
  // The open count must come out at zero all the same, while the shown flag still records that a
  // request was made.
  LauncherStore store;
  // No thread 0 at all (shut-down): the post is dropped.
  store.ShowMsgBox(nullptr, L"T", L"C", L"", L"STRING_CONFIRM", nullptr, false);
  EXPECT_EQ(0, store.msgBoxOpen.load());
  EXPECT_TRUE(store.msgBoxShown.load());
}

}  // namespace
