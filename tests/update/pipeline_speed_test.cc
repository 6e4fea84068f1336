// The download speed and time left the main window is told, against the
// development server's throttle: a fresh install whose small files are done
// at once while one large file is left at the server's rate, then a speed
// limit set while it downloads, then a pause and a continue. The figures are
// held against the byte reports the same window received.
#include <windows.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "gtest/gtest.h"
#include "tests/update/pipeline_fixture.h"
#include "update/download/download_manager.h"
#include "update/state/state.h"

namespace {

using test::Files;
using test::Message;

constexpr int32_t kServerRate = 102400;   // bytes per second of the large file
constexpr int32_t kLimitKilobytes = 200;  // 40800 bytes per second per transfer
constexpr int32_t kLargeSize = 1900000;
constexpr DWORD kSettleMs = 7000;  // more than the speed's five seconds

// The last speed report and what the bytes counted as done say over about the
// same seconds: from the byte report sent with it back to the byte report
// closest to five seconds before.
struct Reading {
  int64_t shown = 0;
  int64_t secondsLeft = 0;
  double measured = 0;
  DWORD at = 0;
};

bool LastReading(const std::vector<Message>& all, Reading* reading) {
  size_t speed = all.size();
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].id == LauncherMessage::kDownloadSpeed)
      speed = i;
  }
  size_t end = speed + 1;
  while (end < all.size() && all[end].id != LauncherMessage::kDownloadProgress)
    ++end;
  if (end >= all.size())
    return false;
  const Message& last = all[end];
  const Message* first = nullptr;
  for (size_t i = 0; i < end; ++i) {
    if (all[i].id == LauncherMessage::kDownloadProgress && last.at - all[i].at >= 4900)
      first = &all[i];
  }
  if (!first)
    return false;
  reading->shown = all[speed].lparam;
  reading->secondsLeft = static_cast<int64_t>(all[speed].wparam);
  reading->measured =
      static_cast<double>(last.lparam - first->lparam) * 1000.0 / (last.at - first->at);
  reading->at = all[speed].at;
  return true;
}

class PipelineSpeed : public test::PipelineTest {
 protected:
  bool RunFor(DWORD ms) {
    const DWORD start = ::GetTickCount();
    return RunUntil([&] { return ::GetTickCount() - start >= ms; });
  }

  // The speed shown is within 20 % of the bytes done over the same seconds.
  void ExpectShownSpeedMatches(const char* moment) {
    Reading reading;
    ASSERT_TRUE(LastReading(Messages(), &reading)) << moment;
    EXPECT_NEAR(reading.measured, static_cast<double>(reading.shown), 0.2 * reading.measured)
        << moment;
  }
};

TEST_F(PipelineSpeed, ShownSpeedAndTimeLeftAreWhatTheJobReceived) {
  Files files;
  for (int i = 0; i < 6; ++i)
    files["Data/small" + std::to_string(i) + ".pak"] =
        std::string(200000, static_cast<char>('a' + i));
  std::string large(kLargeSize, '\0');
  for (size_t i = 0; i < large.size(); ++i)
    large[i] = static_cast<char>((i * 7919) >> 3);
  // Queued after the small ones, it runs alone once the first five are done.
  files["Data/tail.pak"] = large;
  StartServer();
  Serve(files, test::kVersion1);
  ASSERT_TRUE(server_->SetFaults(R"([{"path": "*/tail.pak", "rate": )" +
                                 std::to_string(kServerRate) + "}]"));
  StartPipeline();
  Begin(UpdatePhase::Game);

  // The small files are done at once; the large one is left alone.
  auto smalls_served = [&] {
    int served = 0;
    for (const std::string& path : ServedPaths()) {
      if (path.find("/small") != std::string::npos)
        ++served;
    }
    return served == 6;
  };
  ASSERT_TRUE(RunUntil(smalls_served));
  ASSERT_TRUE(RunFor(kSettleMs));
  ExpectShownSpeedMatches("one slow transfer left");

  // The player sets a limit while it downloads.
  OnUi([this] {
    {
      pbase::AutoLock hold(store()->lock);
      store()->envConfig.downloadLimit = true;
      store()->envConfig.downloadSpeed = kLimitKilobytes;
    }
    DownloadManager::GetInstance().ApplySpeedLimit(0);
  });
  ASSERT_TRUE(RunFor(kSettleMs));
  ExpectShownSpeedMatches("after a limit");

  // While paused nothing is computed.
  OnWorker([] { DownloadManager::GetInstance().Pause(); });
  const size_t speeds_before = Messages(LauncherMessage::kDownloadSpeed).size();
  ASSERT_TRUE(RunFor(2500));
  EXPECT_EQ(speeds_before, Messages(LauncherMessage::kDownloadSpeed).size());
  OnWorker([] { DownloadManager::GetInstance().Resume(); });
  ASSERT_TRUE(RunFor(kSettleMs));
  ExpectShownSpeedMatches("after a continue");

  // The time left then is the time the rest took.
  Reading reading;
  ASSERT_TRUE(LastReading(Messages(), &reading));
  ASSERT_TRUE(RunUntil([&] {
    std::vector<Message> progress = Messages(LauncherMessage::kDownloadProgress);
    return !progress.empty() && progress.back().wparam > 0 &&
           static_cast<WPARAM>(progress.back().lparam) == progress.back().wparam;
  }));
  const DWORD finished = Messages(LauncherMessage::kDownloadProgress).back().at;
  const double took = (finished - reading.at) / 1000.0;
  EXPECT_NEAR(took, static_cast<double>(reading.secondsLeft), 0.2 * took);
  ASSERT_TRUE(RunToRest());
  EXPECT_EQ(StateType::EnterGame, Snapshot().currentType);
}

}  // namespace
