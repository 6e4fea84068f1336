/*
 * Exercises the registry that ties integer ids to threads and their message loops: who may
 * register, what happens to posts for an absent id, and how repeated tasks end. Registration
 * applies to the calling thread, so the tests make those calls on a TestThread, through RunOn or
 * its init callback. The repeated-task tests share a fixture whose worker appends to runs_ without
 * a lock; the test thread reads it only after finished_ is signaled and the worker is stopped.
 */
#include "base/thread_registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "base/message_loop.h"
#include "base/message_loop_proxy.h"
#include "base/tick_clock.h"
#include "tests/base/thread_test_util.h"

namespace pbase {
namespace {

using test::Event;
using test::TestThread;

// Runs `body` on `thread`'s loop and waits for it.
void RunOn(TestThread& thread, std::function<void()> body) {
  Event done;
  // The task captures `body` and `done` by reference, and the wait below keeps them in scope while
  // it runs. A failed ASSERT here returns from RunOn only; the calling test goes on.
  ASSERT_TRUE(thread.message_loop_proxy()->PostTask([&]() {
    body();
    done.Signal();
  }));
  ASSERT_TRUE(done.Wait());
}

TEST(ThreadRegistry, RegistrationRules) {
  TestThread first("first");
  TestThread second("second");
  ASSERT_TRUE(first.Start());
  ASSERT_TRUE(second.Start());

  RunOn(first, []() {
    EXPECT_EQ(-1, ThreadRegistry::CurrentManagedThreadId());
    EXPECT_FALSE(ThreadRegistry::UnregisterThread());  // not registered yet
    // -1 is the answer for a thread without an id, so it cannot be registered as one.
    EXPECT_FALSE(ThreadRegistry::RegisterThread(-1));
    EXPECT_TRUE(ThreadRegistry::RegisterThread(7));
    EXPECT_EQ(7, ThreadRegistry::CurrentManagedThreadId());
    // This adds a second registration of id 7, so two unregister calls are needed before the id is
    // free.
    EXPECT_TRUE(ThreadRegistry::RegisterThread(7));  // again, by the holder
  });
  RunOn(second, []() {
    // Held by another thread: refused, and nothing changes.
    EXPECT_FALSE(ThreadRegistry::RegisterThread(7));
    EXPECT_EQ(-1, ThreadRegistry::CurrentManagedThreadId());
  });
  EXPECT_TRUE(ThreadRegistry::GetMessageLoopProxy(7) == first.message_loop_proxy());

  RunOn(first, []() { EXPECT_TRUE(ThreadRegistry::UnregisterThread()); });
  EXPECT_TRUE(ThreadRegistry::GetMessageLoopProxy(7) != nullptr);  // registered twice
  RunOn(first, []() {
    EXPECT_TRUE(ThreadRegistry::UnregisterThread());
    EXPECT_EQ(-1, ThreadRegistry::CurrentManagedThreadId());
    EXPECT_FALSE(ThreadRegistry::UnregisterThread());
  });
  EXPECT_EQ(nullptr, ThreadRegistry::GetMessageLoopProxy(7));

  // Free again: the other thread may take it now.
  RunOn(second, []() { EXPECT_TRUE(ThreadRegistry::RegisterThread(7)); });
  EXPECT_TRUE(ThreadRegistry::GetMessageLoopProxy(7) == second.message_loop_proxy());
}

TEST(ThreadRegistry, ForeignThreadCannotRegister) {
  // The test's own thread was not started by the library.
  EXPECT_FALSE(ThreadRegistry::RegisterThread(3));
  EXPECT_FALSE(ThreadRegistry::UnregisterThread());
  EXPECT_EQ(-1, ThreadRegistry::CurrentManagedThreadId());
}

TEST(ThreadRegistry, PostToUnregisteredIdFailsAndDropsTheTask) {
  auto token = std::make_shared<int>(0);
  bool ran = false;
  EXPECT_FALSE(ThreadRegistry::PostTask(5, [token, &ran]() { ran = true; }));
  EXPECT_FALSE(ThreadRegistry::PostDelayedTask(
      5, [token, &ran]() { ran = true; }, TimeDelta::FromMilliseconds(1)));
  // Each rejected post has destroyed its closure together with the shared_ptr copy inside, which
  // leaves the local `token` as the only holder.
  EXPECT_EQ(1, token.use_count());
  EXPECT_FALSE(ran);
}

TEST(ThreadRegistry, TasksPostedByIdRunOnThatThreadInOrder) {
  TestThread worker(
      "worker", []() { ThreadRegistry::RegisterThread(11); },
      []() { ThreadRegistry::UnregisterThread(); });
  // The posts below rely on the init callback having registered id 11 by the time Start returns.
  ASSERT_TRUE(worker.Start());
  // The tasks fill both vectors on the worker without a lock; this thread reads them only after
  // `done` is signaled.
  std::vector<int> order;
  std::vector<DWORD> threads;
  Event done;
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(ThreadRegistry::PostTask(11, [&, i]() {
      order.push_back(i);
      threads.push_back(::GetCurrentThreadId());
      EXPECT_EQ(11, ThreadRegistry::CurrentManagedThreadId());
    }));
  }
  // Posted last and with zero delay. The size check below holds only if this task runs after the
  // 50 immediate ones.
  ASSERT_TRUE(ThreadRegistry::PostDelayedTask(
      11, [&]() { done.Signal(); }, TimeDelta()));
  ASSERT_TRUE(done.Wait());
  ASSERT_EQ(50u, order.size());
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(i, order[i]);
    EXPECT_EQ(worker.thread_id(), threads[i]);
  }
}

TEST(ThreadRegistry, EndedThreadIsNoLongerRegistered) {
  // Cleanup forgets to unregister; the id must not outlive the loop.
  TestThread worker("forgetful", []() { ThreadRegistry::RegisterThread(12); });
  ASSERT_TRUE(worker.Start());
  EXPECT_TRUE(ThreadRegistry::GetMessageLoopProxy(12) != nullptr);
  worker.Stop();
  EXPECT_FALSE(ThreadRegistry::PostTask(12, []() {}));
}

// Runs of a repeated task, measured on the loop clock.
struct RunRecord {
  int64_t start;
  int64_t end;
};

class RepeatedTaskTest : public ::testing::Test {
 protected:
  static constexpr int kId = 21;
  // In microseconds, the unit of TickClockNow, so the two can be added directly. The quiet period
  // is 3 * 5000 = 15000, or 15 ms.
  static constexpr int64_t kDelayUs = 5000;

  void SetUp() override {
    worker_ = std::make_unique<TestThread>(
        "repeat", []() { ThreadRegistry::RegisterThread(kId); },
        []() { ThreadRegistry::UnregisterThread(); });
    ASSERT_TRUE(worker_->Start());
  }

  // Three delays after `runs` have settled, on the worker: a further run, had
  // one been posted, would have come before this.
  void FinishAfterQuietPeriod() {
    ThreadRegistry::PostDelayedTask(
        kId, [this]() { finished_.Signal(); }, TimeDelta(3 * kDelayUs));
  }

  void RecordRun() {
    RunRecord record;
    record.start = TickClockNow();
    ::Sleep(1);  // give each run a measurable length
    record.end = TickClockNow();
    runs_.push_back(record);
  }

  std::vector<RunRecord> runs_;
  Event finished_;
  // Last, so the thread stops before what its tasks touch is gone.
  std::unique_ptr<TestThread> worker_;
};

TEST_F(RepeatedTaskTest, CountOfThreeRunsThreeTimesEachOneDelayApart) {
  WeakCallbackFlag owner;
  int64_t posted_at = 0;
  Event posted;
  ThreadRegistry::PostTask(kId, [&]() {
    // Taken before the repeated task is posted, so the first run may start no earlier than this
    // value plus one delay.
    posted_at = TickClockNow();
    auto tick = owner.ToWeakCallback([this]() {
      RecordRun();
      if (runs_.size() == 3)
        FinishAfterQuietPeriod();
    });
    ThreadRegistry::PostRepeatedTask(kId, tick, TimeDelta(kDelayUs), 3);
    posted.Signal();
  });
  ASSERT_TRUE(posted.Wait());
  ASSERT_TRUE(finished_.Wait());
  worker_->Stop();

  ASSERT_EQ(3u, runs_.size());
  EXPECT_GE(runs_[0].start, posted_at + kDelayUs);
  // The delay counts from the end of one run to the start of the next, not from start to start:
  // after a run that ends at 21000, the next may start at 26000 at the earliest.
  for (size_t i = 1; i < runs_.size(); ++i)
    EXPECT_GE(runs_[i].start, runs_[i - 1].end + kDelayUs) << "run " << i;
}

TEST_F(RepeatedTaskTest, CancelledFlagStopsAForeverTask) {
  WeakCallbackFlag owner;
  ThreadRegistry::PostTask(kId, [&]() {
    auto tick = owner.ToWeakCallback([&]() {
      RecordRun();
      if (runs_.size() == 2) {
        // Cancelled from inside its own callback: the current run still goes on to its end, and
        // only later runs are dropped.
        owner.Cancel();
        FinishAfterQuietPeriod();
      }
    });
    // A count of -1 repeats without end, so nothing but the cancel stops this task.
    ThreadRegistry::PostRepeatedTask(kId, tick, TimeDelta(kDelayUs), -1);
  });
  ASSERT_TRUE(finished_.Wait());
  worker_->Stop();
  EXPECT_EQ(2u, runs_.size());
}

// Hands out callbacks through its base class, so they lapse when the object is destroyed, with no
// call to Cancel.
class SelfDestroyingOwner : public SupportWeakCallback {};

TEST_F(RepeatedTaskTest, OwnerDestroyedDuringARunGetsNoFurtherRun) {
  auto owner = std::make_unique<SelfDestroyingOwner>();
  ThreadRegistry::PostTask(kId, [&]() {
    auto tick = owner->ToWeakCallback([&]() {
      RecordRun();
      if (runs_.size() == 4) {
        // The owner dies while its callback is still on the stack, and the lambda goes on to use
        // its captures on the next line.
        owner.reset();
        FinishAfterQuietPeriod();
      }
    });
    // No count is passed, so the default applies; the test needs it to allow at least four runs.
    ThreadRegistry::PostRepeatedTask(kId, tick, TimeDelta(kDelayUs));
  });
  ASSERT_TRUE(finished_.Wait());
  worker_->Stop();
  EXPECT_EQ(4u, runs_.size());
}

TEST_F(RepeatedTaskTest, OwnerDestroyedBetweenRunsGetsNoFurtherRun) {
  auto owner = std::make_unique<SelfDestroyingOwner>();
  ThreadRegistry::PostTask(kId, [&]() {
    auto tick = owner->ToWeakCallback([&]() {
      RecordRun();
      // The next run is due 5 ms after this one ends, so the task posted here gets in before it
      // and destroys the owner while no run is active.
      if (runs_.size() == 1) {
        // Destroyed by another task on the same thread, before the next run.
        ThreadRegistry::PostTask(kId, [&]() {
          owner.reset();
          FinishAfterQuietPeriod();
        });
      }
    });
    ThreadRegistry::PostRepeatedTask(kId, tick, TimeDelta(kDelayUs));
  });
  ASSERT_TRUE(finished_.Wait());
  worker_->Stop();
  EXPECT_EQ(1u, runs_.size());
}

TEST_F(RepeatedTaskTest, CountOfZeroRunsNothing) {
  WeakCallbackFlag owner;
  ThreadRegistry::PostTask(kId, [&]() {
    ThreadRegistry::PostRepeatedTask(kId, owner.ToWeakCallback([&]() { RecordRun(); }),
                                     TimeDelta(kDelayUs), 0);
    // With a count of zero no run would ever call this, so the posting task starts the quiet
    // period itself.
    FinishAfterQuietPeriod();
  });
  ASSERT_TRUE(finished_.Wait());
  worker_->Stop();
  EXPECT_TRUE(runs_.empty());
}

}  // namespace
}  // namespace pbase
