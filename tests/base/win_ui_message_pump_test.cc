/*
 * Checks the pump of a UI loop: tasks keep running inside foreign modal loops, those loops keep
 * their own input, WM_QUIT unwinds nested runs, repeated scheduling leaves one message, and a
 * Dispatcher can end a run. The fixture creates a host window on a UI thread registered as id 41.
 * Its tests post that window a message that starts a modal loop, wait for `entered`, and only then
 * post tasks. Events tell the test thread how far the UI thread has got.
 */
#include "base/win_ui_message_pump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "base/message_loop.h"
#include "base/message_loop_proxy.h"
#include "base/thread_registry.h"
#include "tests/base/thread_test_util.h"

namespace pbase {
namespace {

using test::Event;
using test::TestThread;
using Log = std::vector<std::string>;

constexpr UINT kMsgEnterModal = WM_APP + 1;
constexpr UINT kMsgEnterMessageBox = WM_APP + 2;
// A loop that ends on a message it must read itself, as a window move ends
// on the button's release.
constexpr UINT kMsgEnterMoveLoop = WM_APP + 3;
constexpr UINT kMsgRelease = WM_APP + 4;
constexpr wchar_t kHostClass[] = L"TvlPumpTestModalHost";
constexpr wchar_t kBoxTitle[] = L"TvlPumpTestBox";

// A window whose message handler runs a modal loop of its own, as a message
// box or a window drag would: the pump no longer dispatches while it runs.
struct ModalHost {
  // A window procedure is called without an object, so it reaches the host through this pointer.
  // It must be set before the window receives any of the messages above.
  static ModalHost* instance;
  HWND hwnd = nullptr;
  std::atomic<bool> in_modal{false};
  std::atomic<bool> leave_modal{false};
  std::atomic<bool> release_seen_by_loop{false};
  std::atomic<bool> release_dispatched{false};
  Event entered;
  Event left;

  static LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kMsgEnterModal) {
      instance->in_modal = true;
      // From here until the loop ends, messages for this thread are retrieved by the loop below
      // and not by the pump, so a test that has seen this event knows its next posts arrive inside
      // the modal loop.
      instance->entered.Signal();
      MSG msg;
      // leave_modal is looked at only between messages, so whoever sets it must also post a
      // message to wake GetMessageW. The comparison with 0 also ends the loop on WM_QUIT (0) and
      // on an error (-1).
      while (!instance->leave_modal && ::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
      }
      instance->in_modal = false;
      return 0;
    }
    if (message == kMsgEnterMoveLoop) {
      instance->in_modal = true;
      instance->entered.Signal();
      MSG msg;
      // Ends when it retrieves kMsgRelease itself. Had the pump taken that message and dispatched
      // it, it would land in the branch below and this loop would go on waiting.
      while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == kMsgRelease) {
          instance->release_seen_by_loop = true;
          break;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
      }
      instance->in_modal = false;
      instance->left.Signal();
      return 0;
    }
    if (message == kMsgRelease) {
      // Only reached when someone else took the loop's message.
      instance->release_dispatched = true;
      return 0;
    }
    if (message == kMsgEnterMessageBox) {
      instance->in_modal = true;
      // Signaled before the box exists, so a task that looks for the box may have to try more than
      // once.
      instance->entered.Signal();
      ::MessageBoxW(nullptr, L"modal", kBoxTitle, MB_OK);
      instance->in_modal = false;
      return 0;
    }
    return ::DefWindowProcW(hwnd, message, wparam, lparam);
  }

  // Called on the UI thread: a window's messages go to the thread that created it, and only that
  // thread can destroy it.
  void Create() {
    WNDCLASSEXW window_class = {};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = &WndProc;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.lpszClassName = kHostClass;
    ::RegisterClassExW(&window_class);
    hwnd = ::CreateWindowExW(0, kHostClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
  }
  void Destroy() {
    ::DestroyWindow(hwnd);
    ::UnregisterClassW(kHostClass, ::GetModuleHandleW(nullptr));
  }
};
ModalHost* ModalHost::instance = nullptr;

class UIPumpTest : public ::testing::Test {
 protected:
  static constexpr int kUiId = 41;

  void SetUp() override {
    ModalHost::instance = &host_;
    thread_ = std::make_unique<TestThread>(
        "ui",
        [this]() {
          ThreadRegistry::RegisterThread(kUiId);
          host_.Create();
        },
        [this]() {
          host_.Destroy();
          ThreadRegistry::UnregisterThread();
        });
    ASSERT_TRUE(thread_->StartWithLoop(MessageLoop::kUILoop));
    ASSERT_NE(nullptr, host_.hwnd);
  }
  void TearDown() override {
    // Stopping the thread runs the cleanup that destroys the window, so the instance pointer is
    // cleared only afterwards.
    thread_.reset();
    ModalHost::instance = nullptr;
  }

  ModalHost host_;
  std::unique_ptr<TestThread> thread_;
};

TEST_F(UIPumpTest, TasksKeepRunningInsideAForeignModalLoop) {
  ASSERT_TRUE(::PostMessageW(host_.hwnd, kMsgEnterModal, 0, 0));
  ASSERT_TRUE(host_.entered.Wait());

  Log log;
  Event done;
  ThreadRegistry::PostTask(kUiId, [&]() { log.push_back(host_.in_modal ? "modal" : "outside"); });
  ThreadRegistry::PostDelayedTask(
      kUiId,
      [&]() {
        // Reached through the pump's timer, since the modal loop owns the
        // message retrieval.
        log.push_back(host_.in_modal ? "delayed modal" : "delayed outside");
        // Takes effect at the modal loop's next check, which the WM_NULL posted below brings
        // about. The task due at 60 ms thus leaves the loop about 30 ms to unwind and expects to
        // run outside it.
        host_.leave_modal = true;
        ::PostMessageW(host_.hwnd, WM_NULL, 0, 0);
      },
      TimeDelta::FromMilliseconds(30));
  ThreadRegistry::PostDelayedTask(
      kUiId,
      [&]() {
        log.push_back(host_.in_modal ? "last modal" : "last outside");
        done.Signal();
      },
      TimeDelta::FromMilliseconds(60));
  ASSERT_TRUE(done.Wait());
  EXPECT_EQ((Log{"modal", "delayed modal", "last outside"}), log);
}

// A task arriving while a foreign loop waits for its own input (a window
// move waiting for the button's release) runs, and the message behind it is
// left to that loop, which would otherwise never end.
TEST_F(UIPumpTest, ATaskInsideAForeignLoopLeavesThatLoopItsInput) {
  ASSERT_TRUE(::PostMessageW(host_.hwnd, kMsgEnterMoveLoop, 0, 0));
  ASSERT_TRUE(host_.entered.Wait());
  Event ran;
  // The task's work message is queued first, the release right behind it.
  ThreadRegistry::PostTask(kUiId, [&]() { ran.Signal(); });
  ASSERT_TRUE(::PostMessageW(host_.hwnd, kMsgRelease, 0, 0));
  ASSERT_TRUE(ran.Wait());
  ASSERT_TRUE(host_.left.Wait());
  // `left` alone does not tell why the loop ended, as GetMessageW returning 0 or less would end it
  // too; these flags show who received the release.
  EXPECT_TRUE(host_.release_seen_by_loop);
  EXPECT_FALSE(host_.release_dispatched);
}

// Called for each window of the thread: stores the one titled kBoxTitle through `found` and
// returns FALSE to end the enumeration, or returns TRUE to go on to the next.
BOOL CALLBACK FindBox(HWND hwnd, LPARAM found) {
  wchar_t title[64] = {};
  ::GetWindowTextW(hwnd, title, 64);
  if (std::wstring(title) == kBoxTitle) {
    *reinterpret_cast<HWND*>(found) = hwnd;
    return FALSE;
  }
  return TRUE;
}

// Returns null while no window of that thread has the box's title.
HWND FindBoxOfThread(DWORD thread_id) {
  HWND box = nullptr;
  ::EnumThreadWindows(thread_id, &FindBox, reinterpret_cast<LPARAM>(&box));
  return box;
}

TEST_F(UIPumpTest, TaskRunsInsideAMessageBoxAndClosesIt) {
  ASSERT_TRUE(::PostMessageW(host_.hwnd, kMsgEnterMessageBox, 0, 0));
  ASSERT_TRUE(host_.entered.Wait());

  Event closed;
  bool ran_in_modal = false;
  // Declared before it is assigned because the lambda names it in order to post itself again while
  // the box is not up.
  std::function<void()> close_box;
  close_box = [&]() {
    HWND box = FindBoxOfThread(::GetCurrentThreadId());
    if (!box) {
      // Not shown yet: try again shortly.
      ThreadRegistry::PostDelayedTask(kUiId, close_box, TimeDelta::FromMilliseconds(10));
      return;
    }
    // Read before the box is told to close, while the window procedure is still inside
    // MessageBoxW.
    ran_in_modal = host_.in_modal;
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    ThreadRegistry::PostTask(kUiId, [&]() { closed.Signal(); });
  };
  ThreadRegistry::PostTask(kUiId, close_box);
  // Kept in a variable instead of asserted at once: a failed ASSERT would leave the test before
  // the box is closed below, and TearDown would then wait for a stuck thread.
  bool box_closed = closed.Wait();
  if (!box_closed) {
    // Do not leave the thread stuck in the box.
    if (HWND box = FindBoxOfThread(thread_->thread_id()))
      ::PostMessageW(box, WM_COMMAND, IDOK, 0);
  }
  ASSERT_TRUE(box_closed);
  EXPECT_TRUE(ran_in_modal);
}

TEST_F(UIPumpTest, WMQuitInANestedRunEndsItAndTheEnclosingRun) {
  Log log;
  Event cleaned;
  WPARAM exit_code_seen = 0;
  // Stops the fixture's thread and replaces it with one that has no host window and whose cleanup
  // looks for the quit message.
  thread_.reset();
  thread_ = std::make_unique<TestThread>("ui-quit", nullptr, [&]() {
    // The quit is handed on once more, for a loop outside this one.
    MSG msg;
    // Runs on the UI thread after its loop has ended. The wParam of WM_QUIT carries the code given
    // to PostQuitMessage, here 3.
    if (::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
      exit_code_seen = msg.wParam;
    log.push_back("cleanup");
    cleaned.Signal();
  });
  ASSERT_TRUE(thread_->StartWithLoop(MessageLoop::kUILoop));
  thread_->message_loop_proxy()->PostTask([&]() {
    log.push_back("outer task");
    MessageLoop* loop = MessageLoop::current();
    // Queued while the outer task is still running, so it is the nested Run below that executes it
    // and meets the quit.
    loop->PostTask([&]() {
      log.push_back("nested task");
      ::PostQuitMessage(3);
    });
    loop->Run();
    log.push_back("nested run ended");
  });
  // Nothing has called Stop yet, so the cleanup can run only if the quit ended the enclosing run
  // as well.
  ASSERT_TRUE(cleaned.Wait());
  EXPECT_EQ((Log{"outer task", "nested task", "nested run ended", "cleanup"}), log);
  EXPECT_EQ(3u, exit_code_seen);
}

TEST_F(UIPumpTest, StrayMessagesToThePumpWindowAreIgnored) {
  HWND pump_window = nullptr;
  Event found;
  ThreadRegistry::PostTask(kUiId, [&]() {
    pump_window =
        ::FindWindowExW(HWND_MESSAGE, nullptr, WinUIMessagePump::kWindowClassName, nullptr);
    found.Signal();
  });
  ASSERT_TRUE(found.Wait());
  ASSERT_NE(nullptr, pump_window);
  // wParam does not name the pump: must not be taken for one.
  ::PostMessageW(pump_window, WinUIMessagePump::kMsgHaveWork, 0x1234, 0);
  ::PostMessageW(pump_window, WM_TIMER, 0x5678, 0);
  ::SendMessageW(pump_window, WinUIMessagePump::kMsgHaveWork, 0x4321, 0);
  // Posted after the stray messages; its run shows that the loop still serves tasks.
  Event alive;
  ThreadRegistry::PostTask(kUiId, [&]() { alive.Signal(); });
  EXPECT_TRUE(alive.Wait());
}

TEST(WinUIMessagePump, ManyThreadsSchedulingLeaveOneWorkMessage) {
  // Created on the test's own thread and never run, so its work messages stay in this thread's
  // queue until they are counted.
  WinUIMessagePump pump;
  Event go;
  std::vector<std::unique_ptr<test::OneShotThread>> threads;
  for (int i = 0; i < 10; ++i) {
    threads.push_back(std::make_unique<test::OneShotThread>([&]() {
      // Holds the threads back until all ten have started, so that their calls overlap. Event is
      // manual-reset by default, so one Signal releases them all.
      go.Wait();
      for (int j = 0; j < 100; ++j)
        pump.ScheduleWork();
    }));
    ASSERT_TRUE(threads.back()->Start());
  }
  go.Signal();
  threads.clear();  // joins

  int work_messages = 0;
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, WinUIMessagePump::kMsgHaveWork,
                        WinUIMessagePump::kMsgHaveWork, PM_REMOVE)) {
    EXPECT_EQ(pump.message_window(), msg.hwnd);
    ++work_messages;
  }
  // Ten threads with 100 calls each make 1000 requests. Nothing handled the first message in the
  // meantime, so no later call may add another.
  EXPECT_EQ(1, work_messages);
}

// Receives the messages of the run and ends it by returning false. The first WM_APP + 7 makes
// `seen` 1 and returns true, the second makes it 2 and returns false; other messages leave the
// count alone.
class QuitOnSecondMessage : public WinMessagePump::Dispatcher {
 public:
  bool Dispatch(const MSG& message) override {
    if (message.message == WM_APP + 7)
      ++seen;
    return seen < 2;
  }
  int seen = 0;
};

TEST(WinUIMessagePump, DispatcherTakesMessagesAndEndsTheRun) {
  QuitOnSecondMessage dispatcher;
  // Both messages are queued from the init callback, on the thread itself, before its loop runs.
  // They belong to no window, so ordinary dispatching would reach no window procedure.
  TestThread thread("dispatch", []() {
    ::PostThreadMessageW(::GetCurrentThreadId(), WM_APP + 7, 0, 0);
    ::PostThreadMessageW(::GetCurrentThreadId(), WM_APP + 7, 0, 0);
  });
  ASSERT_TRUE(thread.StartWithLoop(MessageLoop::kUILoop, &dispatcher));
  // The run ends by itself once the dispatcher says so; Stop only joins.
  EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(thread.thread_handle(), test::kHangGuardMs));
  // The thread has exited by now, so the plain int can be read without a lock.
  EXPECT_EQ(2, dispatcher.seen);
}

}  // namespace
}  // namespace pbase
