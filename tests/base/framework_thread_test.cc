/*
 * Follows a FrameworkThread through its life: start, init, running tasks, cleanup and join.
 * TestThread takes an init and a cleanup closure, which run on the thread itself and record what
 * they see. The test reads those records after Start, Stop or an event has synchronised the two
 * threads, so the plain variables need no lock. Other tests run the loop on the calling thread,
 * end it from inside with WM_QUIT, or have a factory supply it.
 */
#include "base/framework_thread.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/io_message_loop.h"
#include "base/message_loop.h"
#include "base/message_loop_proxy.h"
#include "base/thread_registry.h"
#include "tests/base/thread_test_util.h"

namespace pbase {
namespace {

using test::Event;
using test::TestThread;
using Log = std::vector<std::string>;

TEST(FrameworkThread, StartReturnsAfterInitHasFinished) {
  bool init_done = false;
  DWORD init_thread = 0;
  TestThread thread("starter", [&]() {
    ::Sleep(50);  // a starter that did not wait would see init_done false
    init_thread = ::GetCurrentThreadId();
    init_done = true;
  });
  ASSERT_TRUE(thread.Start());
  EXPECT_TRUE(init_done);
  EXPECT_TRUE(thread.IsRunning());
  EXPECT_NE(::GetCurrentThreadId(), init_thread);
  EXPECT_EQ(thread.thread_id(), init_thread);
  EXPECT_FALSE(thread.Start());  // already running
}

TEST(FrameworkThread, StopRunsQueuedTasksThenCleanupAndJoins) {
  Log log;
  auto token = std::make_shared<int>(0);
  bool quit_properly = false;
  TestThread thread("stopper", nullptr, [&]() {
    log.push_back("cleanup");
    quit_properly = FrameworkThread::GetTlsData()->quit_properly;
  });
  ASSERT_TRUE(thread.Start());
  auto proxy = thread.message_loop_proxy();
  // Holds the loop inside its first task until the other tasks are queued, so they pile up behind
  // it before Stop is called.
  Event gate;
  proxy->PostTask([&]() {
    gate.Wait();
    log.push_back("a");
  });
  proxy->PostTask([&]() { log.push_back("b"); });
  // The closure holds a copy of token, so the use count shows when the task is destroyed. Thirty
  // seconds is far beyond the time Stop should take.
  proxy->PostDelayedTask([&, token]() { log.push_back("later"); }, TimeDelta::FromSeconds(30));
  proxy->PostTask([&]() { log.push_back("c"); });
  gate.Signal();
  thread.Stop();

  EXPECT_FALSE(thread.IsRunning());
  EXPECT_FALSE(thread.has_thread());
  EXPECT_EQ((Log{"a", "b", "c", "cleanup"}), log);
  EXPECT_TRUE(quit_properly);
  EXPECT_EQ(1, token.use_count());  // the later task was dropped with the loop
  EXPECT_FALSE(proxy->PostTask([]() {}));
}

TEST(FrameworkThread, StopWithoutStartDoesNothing) {
  int cleanups = 0;
  TestThread thread("idle", nullptr, [&]() { ++cleanups; });
  thread.Stop();
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(nullptr, thread.message_loop_proxy());

  // The same object can still be started after a Stop that had nothing to do. The count of 1 at
  // the end shows that neither that Stop nor the repeated one ran cleanup.
  ASSERT_TRUE(thread.Start());
  thread.Stop();
  thread.Stop();  // a second Stop after the first has returned
  EXPECT_EQ(1, cleanups);
}

TEST(FrameworkThread, RunsOnTheCallingThread) {
  Log log;
  DWORD loop_thread = 0;
  TestThread thread(
      "inline",
      [&]() {
        log.push_back("init");
        loop_thread = ::GetCurrentThreadId();
        EXPECT_TRUE(ThreadRegistry::RegisterThread(31));
        // Posted from init, before the loop runs. This task calls Quit, without which
        // RunOnCurrentThreadWithLoop would not return.
        ThreadRegistry::PostTask(31, [&]() {
          log.push_back("task");
          MessageLoop::current()->Quit();
        });
      },
      [&]() {
        log.push_back("cleanup");
        ThreadRegistry::UnregisterThread();
      });
  thread.RunOnCurrentThreadWithLoop(MessageLoop::kDefaultLoop);

  EXPECT_EQ((Log{"init", "task", "cleanup"}), log);
  EXPECT_EQ(::GetCurrentThreadId(), loop_thread);
  // Nothing of the thread is left behind on this thread.
  EXPECT_EQ(nullptr, FrameworkThread::GetTlsData());
  EXPECT_EQ(nullptr, MessageLoop::current());
  // The post is refused because cleanup gave up the id 31; otherwise it would still lead to a loop
  // that no longer exists.
  EXPECT_FALSE(ThreadRegistry::PostTask(31, []() {}));
  EXPECT_FALSE(thread.IsRunning());
}

TEST(FrameworkThread, UILoopEndedByWMQuitIsStillJoinedByStop) {
  Event cleaned;
  // Starts as true, so the false expected below must have been written by cleanup.
  bool quit_properly = true;
  TestThread thread("ui", nullptr, [&]() {
    quit_properly = FrameworkThread::GetTlsData()->quit_properly;
    cleaned.Signal();
  });
  ASSERT_TRUE(thread.StartWithLoop(MessageLoop::kUILoop));
  // PostQuitMessage acts on the thread that calls it, so it has to be called from a task on the UI
  // thread.
  thread.message_loop_proxy()->PostTask([]() { ::PostQuitMessage(0); });
  // Waiting for cleanup first makes sure that WM_QUIT ended the loop, and not the Stop that
  // follows.
  ASSERT_TRUE(cleaned.Wait());
  thread.Stop();  // the loop may be gone already; Stop must not touch it
  EXPECT_FALSE(quit_properly);
  EXPECT_FALSE(thread.has_thread());
}

class IOLoopFactory : public MessageLoopFactory {
 public:
  std::unique_ptr<MessageLoop> CreateMessageLoop() override {
    // Counts the loops made, so the test can tell that one start asks the factory exactly once.
    ++made;
    return std::make_unique<IOMessageLoop>();
  }
  int made = 0;
};

TEST(FrameworkThread, CustomLoopComesFromTheFactory) {
  auto factory = std::make_shared<IOLoopFactory>();
  // Starts with a different type, so kIOLoop can come only from the loop that init saw.
  MessageLoop::Type seen = MessageLoop::kDefaultLoop;
  TestThread thread("custom", [&]() { seen = MessageLoop::current()->type(); });
  ASSERT_TRUE(thread.StartWithLoopFactory(factory));
  thread.Stop();
  EXPECT_EQ(1, factory->made);
  EXPECT_EQ(MessageLoop::kIOLoop, seen);
}

}  // namespace
}  // namespace pbase
