// The worker thread on its own: registration as thread 1, the store's worker
// start and stop around its loop, the repeating 2 ms tick, and its sleep while
// the flow rests.
#include "app/misc_thread.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/launcher_store.h"
#include "app/startup_trace.h"
#include "base/thread_registry.h"
#include "gtest/gtest.h"
#include "tests/app/test_paths.h"
#include "tests/support/temp_dir.h"
#include "update/state/state.h"

namespace {

template <typename Condition>
bool WaitUntil(Condition condition) {
  for (int i = 0; i < 1000; ++i) {
    if (condition())
      return true;
    ::Sleep(10);
  }
  return condition();
}

size_t Position(const std::vector<std::string>& steps, const std::string& step) {
  return static_cast<size_t>(std::find(steps.begin(), steps.end(), step) - steps.begin());
}

// A first state of the idle type whose rest the test sets: it counts its
// updates and, when given a deadline, asks to be updated no later than that.
class RestingState : public State {
 public:
  // Milliseconds the state may rest; kUntilDeadline rests until `deadline`.
  static constexpr uint32_t kUntilDeadline = UINT32_MAX;

  int32_t GetType() const override { return StateType::EnterGame; }
  void Enter(State*) override {}
  void Exit(State*) override {}
  void Update() override {
    const DWORD now = ::GetTickCount();
    if (deadline.load() != 0 && static_cast<int32_t>(now - deadline.load()) >= 0 &&
        after_deadline.load() == 0) {
      after_deadline = updates.load() + 1;
    }
    ++updates;
  }
  uint32_t MsUntilWork() const override {
    if (rest_ms.load() != kUntilDeadline)
      return rest_ms.load();
    const int32_t left = static_cast<int32_t>(deadline.load() - ::GetTickCount());
    return left > 0 ? static_cast<uint32_t>(left) : 0;
  }

  std::atomic<uint32_t> rest_ms{0};
  std::atomic<DWORD> deadline{0};
  std::atomic<int> updates{0};
  // The number of the first update at or after the deadline (0: none yet).
  std::atomic<int> after_deadline{0};
};

class MiscThreadTest : public testing::Test {
 protected:
  void SetUp() override { StartupTrace::Clear(); }

  test::TempDir dir_;
  test::ScopedCurrentDirectory cwd_{dir_.path()};
  LauncherStore store_;
};

TEST_F(MiscThreadTest, StartReturnsAfterItsStartUpAndStopRunsItsCleanUp) {
  store_.firstTickDone = true;
  {
    MiscThread thread(&store_);
    ASSERT_TRUE(thread.Start());

    // Start has returned: the start-up is complete, thread 1 takes tasks.
    std::vector<std::string> steps = StartupTrace::Steps();
    EXPECT_EQ(
        (std::vector<std::string>{
            "MiscThread::Init/RegisterThread 1", "MiscThread::Init/InitServices",
            "MiscThread::Init/clear firstTickDone", "MiscThread::Init/post worker tick"}),
        std::vector<std::string>(steps.begin(), steps.begin() + std::min<size_t>(4, steps.size())));
    HANDLE seen = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    size_t keys = 0;
    ASSERT_TRUE(pbase::ThreadRegistry::PostTask(MiscThread::kThreadId, [&] {
      for (const char* key : VersionMapKey::kAll)
        keys += store_.versionMaps.count(key);
      ::SetEvent(seen);
    }));
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(seen, 30000));
    ::CloseHandle(seen);
    EXPECT_EQ(12u, keys);

    // The tick repeats on its own.
    EXPECT_TRUE(WaitUntil([&] {
      std::vector<std::string> now = StartupTrace::Steps();
      return std::find(now.begin(), now.end(), "MiscThread/worker tick again") != now.end();
    }));
    EXPECT_TRUE(store_.firstTickDone.load());

    thread.Stop();
    EXPECT_FALSE(thread.IsRunning());
  }
  EXPECT_EQ(nullptr, pbase::ThreadRegistry::GetMessageLoopProxy(MiscThread::kThreadId));
  EXPECT_FALSE(pbase::ThreadRegistry::PostTask(MiscThread::kThreadId, [] {}));
  for (const char* key : VersionMapKey::kAll)
    EXPECT_EQ(0u, store_.versionMaps.count(key)) << key;

  std::vector<std::string> steps = StartupTrace::Steps();
  const size_t shutdown = Position(steps, "MiscThread::Cleanup/ShutdownServices");
  const size_t unregister = Position(steps, "MiscThread::Cleanup/UnregisterThread 1");
  ASSERT_LT(unregister, steps.size());
  EXPECT_LT(Position(steps, "MiscThread/worker tick again"), shutdown);
  EXPECT_LT(shutdown, unregister);
  EXPECT_EQ(unregister, steps.size() - 1);
}

TEST_F(MiscThreadTest, DestroyingARunningThreadStopsItWithItsOwnCleanUp) {
  {
    MiscThread thread(&store_);
    ASSERT_TRUE(thread.Start());
  }
  std::vector<std::string> steps = StartupTrace::Steps();
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ("MiscThread::Cleanup/UnregisterThread 1", steps.back());
  EXPECT_EQ(nullptr, pbase::ThreadRegistry::GetMessageLoopProxy(MiscThread::kThreadId));
}

class MiscThreadRest : public MiscThreadTest {
 protected:
  void SetUp() override {
    MiscThreadTest::SetUp();
    store_.SetStateFactoriesForTesting(
        [this](int32_t) {
          auto state = std::make_unique<RestingState>();
          state->rest_ms = rest_ms_;
          state->deadline = deadline_;
          state_ = state.get();
          return StatePtr(state.release());
        },
        nullptr);
  }

  // Updates of the state over `ms` of the test's own waiting. At the 2 ms
  // tick that is dozens; a resting worker makes none (or one that was due).
  int UpdatesOver(DWORD ms) {
    const int before = state_.load()->updates.load();
    ::Sleep(ms);
    return state_.load()->updates.load() - before;
  }

  uint32_t rest_ms_ = 0;
  DWORD deadline_ = 0;
  // Made on thread 1, watched from the test's thread.
  std::atomic<RestingState*> state_{nullptr};
};

TEST_F(MiscThreadRest, APostedRequestRunsAtOnceAndBringsTheTickBack) {
  rest_ms_ = 3600000;  // the idle state's next clock is an hour away
  MiscThread thread(&store_);
  ASSERT_TRUE(thread.Start());
  ASSERT_TRUE(WaitUntil([&] { return state_.load() && state_.load()->updates.load() > 0; }));
  EXPECT_GE(1, UpdatesOver(500)) << "the worker kept ticking at rest";

  // The player's request: it runs without waiting for the hour, and the
  // tick that follows it sees what it changed.
  const int before = state_.load()->updates.load();
  HANDLE ran = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(pbase::ThreadRegistry::PostTask(MiscThread::kThreadId, [&] { ::SetEvent(ran); }));
  EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(ran, 20000));
  ::CloseHandle(ran);
  EXPECT_TRUE(WaitUntil([&] { return state_.load()->updates.load() > before; }));

  // Work appears (the state stops resting, as any state but the idle one
  // does): back to the 2 ms tick, with no post to wake it.
  state_.load()->rest_ms = 0;
  ASSERT_TRUE(pbase::ThreadRegistry::PostTask(MiscThread::kThreadId, [] {}));
  const int busy = state_.load()->updates.load();
  EXPECT_TRUE(WaitUntil([&] { return state_.load()->updates.load() > busy + 50; }));

  // And asleep again once the work is gone.
  state_.load()->rest_ms = 3600000;
  ASSERT_TRUE(WaitUntil([&] { return UpdatesOver(300) <= 1; }));
}

TEST_F(MiscThreadRest, AtRestTheTickWakesWhenTheIdleClockIsDue) {
  // The state's clocks: nothing due until a moment a little ahead, which no
  // post announces; the worker must wake for it on its own.
  rest_ms_ = RestingState::kUntilDeadline;
  deadline_ = ::GetTickCount() + 1500;
  MiscThread thread(&store_);
  ASSERT_TRUE(thread.Start());
  ASSERT_TRUE(WaitUntil([&] { return state_.load() && state_.load()->after_deadline.load() > 0; }));
  // Until then it slept: the first update, perhaps one on a wake that came a
  // clock tick early, then the one that was due.
  EXPECT_GE(3, state_.load()->after_deadline.load());
  // Past its deadline the state asks for no rest, and gets every tick.
  EXPECT_TRUE(WaitUntil([&] { return state_.load()->updates.load() > 50; }));
}

}  // namespace
