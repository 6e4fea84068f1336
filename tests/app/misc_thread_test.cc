// The worker thread on its own: registration as thread 1, the store's worker
// start and stop around its loop, and the repeating 2 ms tick.
#include "app/misc_thread.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/launcher_store.h"
#include "app/startup_trace.h"
#include "base/thread_registry.h"
#include "gtest/gtest.h"
#include "tests/app/test_paths.h"
#include "tests/support/temp_dir.h"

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

}  // namespace
