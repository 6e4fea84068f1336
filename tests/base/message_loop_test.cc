/*
 * Checks the order in which a MessageLoop runs its tasks, and what becomes of the tasks it does
 * not run. Most tests post closures that append to a log, run the loop on the test's own thread
 * until a task calls Quit, then compare the log. Timing tests replace the tick source with a
 * variable that the tasks move forward themselves, so the results do not depend on real delays.
 * Shared tokens show through their use count whether a closure was destroyed.
 */
#include "base/message_loop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/message_loop_proxy.h"
#include "base/tick_clock.h"
#include "tests/base/thread_test_util.h"

namespace pbase {
namespace {

// The loop clock, frozen unless a test moves it. Tasks posted at one frozen
// instant get exactly the run times their delays say.
volatile uint32_t g_fake_tick = 1000;
uint32_t FakeTick() {
  return g_fake_tick;
}

class FakeClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the fake is installed, because installing a source restarts the wrap count at the
    // current tick.
    g_fake_tick = 1000;
    SetTickSourceForTesting(&FakeTick);
  }
  // Takes the fake away again; under a frozen clock the short delays in other tests would not fall
  // due.
  void TearDown() override { SetTickSourceForTesting(nullptr); }
};

using Log = std::vector<std::string>;

TEST(MessageLoop, ImmediateTasksRunInPostingOrder) {
  MessageLoop loop;
  Log log;
  const char* names[] = {"a", "b", "c", "d", "e"};
  for (const char* name : names)
    loop.PostTask([&log, name]() { log.push_back(name); });
  // Posted last, so the five tasks are already ahead of it in the queue.
  loop.PostTask([&loop]() { loop.Quit(); });
  loop.Run();
  EXPECT_EQ((Log{"a", "b", "c", "d", "e"}), log);
}

struct DelayedPost {
  int delay_ms;
  const char* name;
};

struct DelayedOrderCase {
  const char* title;
  std::vector<DelayedPost> posts;
  Log expected;
};

using MessageLoopDelayedOrder = FakeClockTest;

// Run time decides first and posting order breaks ties. In the third case d is due at 0, b and e
// at 10, and a, c and f at 30, which gives d, b, e, a, c, f.
TEST_F(MessageLoopDelayedOrder, ByRunTimeThenByPostingOrder) {
  const DelayedOrderCase cases[] = {
      {"ascending", {{10, "a"}, {20, "b"}, {30, "c"}}, {"a", "b", "c"}},
      {"descending", {{30, "a"}, {20, "b"}, {10, "c"}}, {"c", "b", "a"}},
      {"equal times keep posting order",
       {{30, "a"}, {10, "b"}, {30, "c"}, {0, "d"}, {10, "e"}, {30, "f"}},
       {"d", "b", "e", "a", "c", "f"}},
      {"all equal", {{5, "a"}, {5, "b"}, {5, "c"}, {5, "d"}}, {"a", "b", "c", "d"}},
  };
  for (const DelayedOrderCase& c : cases) {
    SCOPED_TRACE(c.title);
    MessageLoop loop;
    Log log;
    // Read again for each case, because the previous case has moved the clock on by 100 ms.
    int64_t posted_at = TickClockNow();
    for (const DelayedPost& post : c.posts) {
      // Delays are in milliseconds while TickClockNow counts microseconds.
      int64_t due = posted_at + post.delay_ms * 1000;
      loop.PostDelayedTask(
          [&log, post, due]() {
            log.push_back(post.name);
            EXPECT_GE(TickClockNow(), due) << post.name;
          },
          TimeDelta::FromMilliseconds(post.delay_ms));
    }
    // Everything is due once the clock has moved past the longest delay.
    loop.PostTask([&loop]() {
      // More than the longest delay in the table, 30 ms. Delayed tasks that are due by the time of
      // Quit are still expected to run.
      g_fake_tick += 100;
      loop.Quit();
    });
    loop.Run();
    EXPECT_EQ(c.expected, log);
  }
}

// The clock starts at 1000, so "late" is due at 1050. The first task moves the clock to 1049,
// where "checked" must run before "late", and "checked" then moves it to 1050.
TEST_F(MessageLoopDelayedOrder, TaskIsNotRunBeforeItsTime) {
  MessageLoop loop;
  Log log;
  loop.PostDelayedTask([&log]() { log.push_back("late"); }, TimeDelta::FromMilliseconds(50));
  loop.PostTask([&log, &loop]() {
    g_fake_tick += 49;  // one millisecond short
    log.push_back("moved");
    loop.PostTask([&log, &loop]() {
      log.push_back("checked");
      g_fake_tick += 1;
    });
    // Also due at 1050, since it is posted at 1049. It was posted after "late", so the tie lets
    // "late" run before the loop quits.
    loop.PostDelayedTask([&loop]() { loop.Quit(); }, TimeDelta::FromMilliseconds(1));
  });
  loop.Run();
  EXPECT_EQ((Log{"moved", "checked", "late"}), log);
}

TEST_F(MessageLoopDelayedOrder, DelayedTasksCrossTheTickWrap) {
  // 16 ms before the 32-bit tick wraps to zero.
  g_fake_tick = 0xFFFFFFF0u;
  SetTickSourceForTesting(&FakeTick);  // restart the wrap count at this tick
  test::Event done;
  Log log;
  test::TestThread thread("wrap");
  ASSERT_TRUE(thread.Start());
  auto proxy = thread.message_loop_proxy();
  // The clock stands still until the last post below runs, so this is also the posting time of
  // both delayed tasks.
  int64_t posted_at = TickClockNow();
  // Due 4 ms and 24 ms after the 32-bit tick has wrapped.
  proxy->PostDelayedTask(
      [&]() {
        log.push_back("a");
        EXPECT_GE(TickClockNow(), posted_at + 20000);
        // 48 ms after the wrap, or 64 ms after posting, which makes the second task due.
        g_fake_tick = 0x30;
      },
      TimeDelta::FromMilliseconds(20));
  proxy->PostDelayedTask(
      [&]() {
        log.push_back("b");
        EXPECT_GE(TickClockNow(), posted_at + 40000);
        done.Signal();
      },
      TimeDelta::FromMilliseconds(40));
  // Posted after both delayed tasks, so the clock cannot move before they are queued. It jumps to
  // 8 ms past the wrap, 24 ms after posting: enough for the 20 ms task but not for the 40 ms one.
  proxy->PostTask([]() { g_fake_tick = 0x8; });
  ASSERT_TRUE(done.Wait());
  thread.Stop();
  EXPECT_EQ((Log{"a", "b"}), log);
}

TEST(MessageLoop, QuitRunsQueuedImmediateTasksButNotLaterDelayedOnes) {
  auto token = std::make_shared<int>(0);
  Log log;
  {
    MessageLoop loop;
    loop.PostTask([&log]() { log.push_back("a"); });
    loop.PostTask([&log, &loop]() {
      log.push_back("quit");
      loop.Quit();
    });
    loop.PostTask([&log]() { log.push_back("b"); });
    loop.PostTask([&log]() { log.push_back("c"); });
    loop.PostDelayedTask([&log, token]() { log.push_back("delayed"); }, TimeDelta::FromSeconds(1));
    loop.Run();
    EXPECT_EQ((Log{"a", "quit", "b", "c"}), log);
    // One reference is the test's own and the other belongs to the closure waiting in the queue.
    EXPECT_EQ(2, token.use_count());  // still queued
  }
  // The loop is gone: the delayed task was destroyed, never run.
  EXPECT_EQ(1, token.use_count());
  // Still four entries, so destroying the loop did not run the delayed task.
  EXPECT_EQ(4u, log.size());
}

TEST(MessageLoop, NonNestableTaskWaitsForTheNestedRunToEnd) {
  MessageLoop loop;
  Log log;
  loop.PostTask([&]() {
    log.push_back("outer begins");
    // Posted ahead of the nestable task but expected last: it has to wait until the outer task has
    // returned, even though the nested run could have reached it.
    loop.PostNonNestableTask([&log]() { log.push_back("non-nestable"); });
    loop.PostTask([&]() {
      log.push_back("nestable");
      loop.Quit();  // ends the nested run
    });
    loop.Run();
    log.push_back("outer ends");
    // The earlier Quit ended just the nested run, so the outer one needs its own.
    loop.Quit();
  });
  loop.Run();
  EXPECT_EQ((Log{"outer begins", "nestable", "outer ends", "non-nestable"}), log);
}

TEST(MessageLoop, EmptyClosureIsRefused) {
  MessageLoop loop;
  EXPECT_FALSE(loop.PostTask(std::function<void()>()));
  EXPECT_FALSE(loop.message_loop_proxy()->PostDelayedTask(std::function<void()>(),
                                                          TimeDelta::FromMilliseconds(1)));
}

TEST(MessageLoop, CurrentIsTheLoopOfTheCallingThread) {
  EXPECT_EQ(nullptr, MessageLoop::current());
  {
    MessageLoop loop;
    EXPECT_EQ(&loop, MessageLoop::current());
    EXPECT_TRUE(loop.message_loop_proxy()->BelongsToCurrentThread());
    // Starts as true so that the other thread has to write the false. Join comes before the read,
    // so the two threads do not touch it at the same time.
    bool other_thread_belongs = true;
    test::OneShotThread other(
        [&]() { other_thread_belongs = loop.message_loop_proxy()->BelongsToCurrentThread(); });
    ASSERT_TRUE(other.Start());
    other.Join();
    EXPECT_FALSE(other_thread_belongs);
  }
  EXPECT_EQ(nullptr, MessageLoop::current());
}

// Records the calls around each task into the test's log.
class LoggingObserver : public MessageLoop::TaskObserver {
 public:
  LoggingObserver(const char* name, Log* log) : name_(name), log_(log) {}
  void WillProcessTask() override { log_->push_back(std::string("will ") + name_); }
  void DidProcessTask() override { log_->push_back(std::string("did ") + name_); }

 private:
  const char* name_;
  Log* log_;
};

TEST(MessageLoop, TaskObserversAreToldAroundEveryTaskUntilRemoved) {
  MessageLoop loop;
  Log log;
  LoggingObserver first("1", &log);
  LoggingObserver second("2", &log);
  loop.AddTaskObserver(&first);
  loop.AddTaskObserver(&second);
  loop.AddTaskObserver(&first);  // once is enough
  loop.PostTask([&] { log.push_back("a"); });
  // Delayed tasks are tasks too; a removal inside a task takes effect at once.
  loop.PostDelayedTask(
      [&] {
        log.push_back("b");
        // The second observer has already logged "will 2" for this task, but no "did 2" follows,
        // because it is gone by the time the task returns.
        loop.RemoveTaskObserver(&second);
      },
      TimeDelta::FromMilliseconds(1));
  loop.PostDelayedTask(
      [&] {
        log.push_back("c");
        // For the same reason the expected log ends with "c", with no "did 1" after it.
        loop.RemoveTaskObserver(&first);
        loop.Quit();
      },
      TimeDelta::FromMilliseconds(2));
  loop.Run();
  EXPECT_EQ((Log{"will 1", "will 2", "a", "did 1", "did 2", "will 1", "will 2", "b", "did 1",
                 "will 1", "c"}),
            log);
}

TEST(MessageLoopProxy, PostsFailOnceTheLoopIsGone) {
  auto token = std::make_shared<int>(0);
  std::shared_ptr<MessageLoopProxy> proxy;
  {
    MessageLoop loop;
    proxy = loop.message_loop_proxy();
  }
  // The closures hold token, so the count at the end shows that a refused post also destroys what
  // it was given.
  EXPECT_FALSE(proxy->PostTask([token]() {}));
  EXPECT_FALSE(proxy->PostDelayedTask([token]() {}, TimeDelta::FromMilliseconds(5)));
  EXPECT_FALSE(proxy->PostNonNestableTask([token]() {}));
  EXPECT_FALSE(proxy->PostNonNestableDelayedTask([token]() {}, TimeDelta()));
  EXPECT_FALSE(proxy->BelongsToCurrentThread());
  EXPECT_EQ(1, token.use_count());  // every closure was dropped
}

// Each instance, when destroyed, posts a fresh one to the loop.
struct Reposter {
  Reposter(MessageLoop* loop, bool delayed, int* destroyed)
      : loop(loop), delayed(delayed), destroyed(destroyed) {}
  ~Reposter() {
    ++*destroyed;
    // When this destructor returns, the posted closure is the sole owner of the new object.
    // Destroying that closure runs this destructor again, so simply emptying the queue until
    // nothing is left would not end.
    auto next = std::make_shared<Reposter>(loop, delayed, destroyed);
    if (delayed)
      loop->PostDelayedTask([next]() {}, TimeDelta::FromSeconds(10));
    else
      loop->PostTask([next]() {});
  }
  MessageLoop* loop;
  bool delayed;
  int* destroyed;
};

TEST(MessageLoop, DestructionEndsEvenWhenDestroyedTasksKeepPosting) {
  for (bool delayed : {false, true}) {
    SCOPED_TRACE(delayed ? "delayed" : "immediate");
    int destroyed = 0;
    {
      auto loop = std::make_unique<MessageLoop>();
      {
        // The inner scope drops the test's reference, leaving the queued closure as the owner. The
        // loop is not run, so the first destruction happens inside loop.reset().
        auto first = std::make_shared<Reposter>(loop.get(), delayed, &destroyed);
        loop->PostTask([first]() {});
      }
      loop.reset();
    }
    EXPECT_GT(destroyed, 0);
    // The exact number does not matter; the limit shows that the loop gives up after a bounded
    // number of rounds.
    EXPECT_LE(destroyed, 1000);
  }
}

}  // namespace
}  // namespace pbase
