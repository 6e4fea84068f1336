// Speed limits, pause and resume of file downloads, against the development
// server.
#include <thread>

#include <gtest/gtest.h>

#include "tests/update/download_test_util.h"

namespace test {
namespace {

class DownloadLimitTest : public DownloadTest {
 protected:
  void SetLimit(bool on, int32_t kilobytes_per_second) {
    SpeedLimitSettings limits;
    limits.downloadLimit = on;
    limits.downloadSpeed = kilobytes_per_second;
    events_.SetSpeedLimits(limits);
  }
};

// Each connection gets 204 bytes per second per kilobyte per second of the
// limit, so five of them stay within it. Two files of different sizes run side
// by side; the difference of their sizes over the difference of their times
// is the rate the server sees once its socket buffers are full.
TEST_F(DownloadLimitTest, ServerSeesThePerConnectionRate) {
  const int32_t small_size = 300000;
  const int32_t large_size = 2000000;
  std::string small_bytes = RandomBytes(30, small_size);
  std::string large_bytes = RandomBytes(31, large_size);
  AddContent("small.bin", small_bytes);
  AddContent("large.bin", large_bytes);
  // Fixed socket buffers on both ends: the system's automatic sizing would
  // differ between the two connections.
  StartServer("", "--send-buffer 16384");
  DownloadTuning tuning = FastTuning();
  tuning.receiveBuffer = 32768;
  InitManager(tuning);
  SetLimit(true, 1000);
  manager_->CancelAll(0);
  manager_->SetActiveUrls({Url("/cdn/")});
  manager_->DownloadFile("small.bin", Local("small.bin"), Md5Of(small_bytes), small_size,
                         &RecordFileDone, 1);
  manager_->DownloadFile("large.bin", Local("large.bin"), Md5Of(large_bytes), large_size,
                         &RecordFileDone, 2);
  ASSERT_TRUE(PumpUntilFileResults(2));
  for (const FileResult& result : FileResults())
    EXPECT_EQ(0, result.code) << result.message;

  std::vector<Json::Value> log = ContentLog();
  ASSERT_EQ(2u, log.size());
  const Json::Value& small = log[0]["path"].asString() == "/cdn/small.bin" ? log[0] : log[1];
  const Json::Value& large = log[0]["path"].asString() == "/cdn/small.bin" ? log[1] : log[0];
  double bytes = large["bytes"].asDouble() - small["bytes"].asDouble();
  double seconds = (large["duration_ms"].asDouble() - small["duration_ms"].asDouble()) / 1000.0;
  ASSERT_GT(seconds, 0);
  double rate = bytes / seconds;
  EXPECT_LE(rate, 1000 * 204 * 1.05) << bytes << " bytes in " << seconds << " s";
  RecordProperty("bytes_per_second", static_cast<int>(rate));
}

// The settings window changes the limit on the UI thread while the worker
// drives the transfer: the transfer takes the new limit.
TEST_F(DownloadLimitTest, LimitChangedOnTheUiThreadReachesTheRunningTransfer) {
  const int32_t size = 2000000;
  std::string bytes = RandomBytes(31, size);
  AddContent("f.bin", bytes);
  StartServer();
  InitManager();
  SetLimit(true, 100);  // 20400 bytes per second: far more than a minute
  manager_->CancelAll(0);
  manager_->SetActiveUrls({Url("/cdn/")});
  manager_->DownloadFile("f.bin", Local("f.bin"), Md5Of(bytes), size, &RecordFileDone, 1);
  ASSERT_TRUE(PumpUntil([this] { return manager_->doneBytes() > 0; }));

  std::thread ui([this] {
    // A change of the other mode's limit is not for these transfers.
    SetLimit(false, 100);
    manager_->ApplySpeedLimit(1);
    manager_->ApplySpeedLimit(0);
  });
  ui.join();
  ASSERT_TRUE(PumpUntilFileResults(1, 30000));
  EXPECT_EQ(0, FileResults()[0].code) << FileResults()[0].message;
  EXPECT_EQ(1u, ContentLog().size());
}

// A pause much longer than the transfer's low-speed window neither fails the
// file nor costs it an attempt; pause and resume tell the window and
// analytics.
TEST_F(DownloadLimitTest, LongPauseThenResumeCompletesTheFile) {
  const int32_t size = 1500000;
  std::string bytes = RandomBytes(32, size);
  AddContent("f.bin", bytes);
  StartServer();
  ASSERT_TRUE(server_->SetFaults(R"([{"path": "/cdn/*", "rate": 1000000}])"));
  InitManager();
  manager_->SetActiveUrls({Url("/cdn/")});
  std::string local = Local("f.bin");
  manager_->DownloadFile("f.bin", local, Md5Of(bytes), size, &RecordFileDone, 1);
  manager_->set_total_bytes(size);
  manager_->StartStatsClock();
  ASSERT_TRUE(PumpUntil([this] { return manager_->avgSpeed() > 0; }));

  manager_->Pause();
  EXPECT_TRUE(manager_->paused());
  DWORD paused_at = ::GetTickCount();
  PumpUntil([paused_at] { return ::GetTickCount() - paused_at > 3000; });
  EXPECT_TRUE(FileResults().empty());
  manager_->Resume();
  EXPECT_FALSE(manager_->paused());
  ASSERT_TRUE(PumpUntilFileResults(1));

  EXPECT_EQ(0, FileResults()[0].code) << FileResults()[0].message;
  EXPECT_TRUE(ReadLocal(local) == bytes);
  std::vector<WindowMessage> pauses = events_.Messages(LauncherMessage::kDownloadPaused);
  ASSERT_EQ(2u, pauses.size());
  EXPECT_EQ(1, pauses[0].lparam);
  EXPECT_EQ(0, pauses[1].lparam);
  EXPECT_EQ(
      (std::vector<std::string>{"event:pause", "detail:15", "attribution:click_launch_pause_game",
                                "detail:16", "attribution:click_launch_continue_download_game"}),
      events_.Reports());
  std::vector<WindowMessage> progress = events_.Messages(LauncherMessage::kDownloadProgress);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(static_cast<LPARAM>(size), progress.back().lparam);
}

// The window repaints once for each batch of reports it takes: each
// second's speed report goes out with a byte report right behind it, the
// bytes of the same moment; the last byte report says the file is complete.
TEST_F(DownloadLimitTest, EverySpeedReportGoesOutWithAByteReport) {
  const int32_t size = 2500000;
  std::string bytes = RandomBytes(33, size);
  AddContent("f.bin", bytes);
  StartServer();
  ASSERT_TRUE(server_->SetFaults(R"([{"path": "/cdn/*", "rate": 1000000}])"));
  InitManager();
  manager_->SetActiveUrls({Url("/cdn/")});
  manager_->DownloadFile("f.bin", Local("f.bin"), Md5Of(bytes), size, &RecordFileDone, 1);
  manager_->set_total_bytes(size);
  manager_->StartStatsClock();
  ASSERT_TRUE(PumpUntilFileResults(1));
  EXPECT_EQ(0, FileResults()[0].code) << FileResults()[0].message;

  const std::vector<WindowMessage> all = events_.AllMessages();
  size_t speeds = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].message != LauncherMessage::kDownloadSpeed)
      continue;
    ++speeds;
    ASSERT_LT(i + 1, all.size());
    EXPECT_EQ(LauncherMessage::kDownloadProgress, all[i + 1].message) << i;
    EXPECT_EQ(static_cast<WPARAM>(size), all[i + 1].wparam);
  }
  EXPECT_GE(speeds, 1u);
  std::vector<WindowMessage> progress = events_.Messages(LauncherMessage::kDownloadProgress);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(static_cast<LPARAM>(size), progress.back().lparam);
}

}  // namespace
}  // namespace test
