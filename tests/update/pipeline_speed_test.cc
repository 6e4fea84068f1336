// The download speed and time left the main window is told, against the
// development server's throttle: a fresh install whose small files are done
// at once while one large file is left at the server's rate, then a speed
// limit set while it downloads, then a pause and a continue. The figures are
// held against the byte reports the same window received. After a launcher
// ended in the middle of an update and started again, they are held against
// the bytes the server's request log says it sent.
#include <windows.h>

#include <stdint.h>
#include <stdio.h>

#include <algorithm>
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

// What the server sent of the files between two moments of its clock: each
// throttled reply's bytes spread evenly from its arrival to its end.
double ServerBytesBetween(const std::vector<Json::Value>& log, int64_t from, int64_t to) {
  double bytes = 0;
  for (const Json::Value& record : log) {
    if (record["endpoint"].asString() != "content" ||
        record["path"].asString().find(".pak") == std::string::npos)
      continue;
    const double start = static_cast<double>(test::LogArrivalMs(record));
    const double end = start + std::max(1.0, record["duration_ms"].asDouble());
    const double overlap = std::min<double>(end, to) - std::max<double>(start, from);
    if (overlap > 0)
      bytes += record["bytes"].asDouble() * overlap / (end - start);
  }
  return bytes;
}

std::string Filled(size_t size, int seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 7919 + seed * 104729) >> 3);
  return bytes;
}

// A launcher ended in the middle of an update and started again. The update
// folder then holds files complete, half done and not begun; the files whose
// targets are of unknown content (here: files new in this version that the
// game folder holds under their names with the right size) are queued only
// once the target check has read them, while the download already runs, and
// are found whole on disk then. One file is served with a
// wrong byte once and fetched again after its digest failed. The speed shown
// is what the server sent over the same seconds from the first reading on,
// and the time left is what it sent afterwards at that rate: neither the
// bytes found on disk nor those of the file fetched again move them.
TEST_F(PipelineSpeed, AfterARestartTheSpeedIsWhatTheServerSends) {
  // The download manager runs its transfers in batches of five, the next
  // batch once the last of one has ended; files of one size keep five
  // replies, each at the server's rate, under way throughout.
  constexpr int32_t kRate = 40960;        // bytes per second of each reply
  constexpr size_t kFileSize = 393216;    // 9.6 s at that rate
  constexpr size_t kNewFileSize = 65536;  // 1.6 s
  constexpr int kChecked = 5;             // new files, found by the target check
  constexpr int kChanged = 14;
  Files v1, v2;
  auto name = [](const char* stem, int i) {
    char text[32];
    snprintf(text, sizeof(text), "Data/%s%02d.pak", stem, i);
    return std::string(text);
  };
  for (int i = 0; i < kChecked; ++i)
    v2[name("a", i)] = Filled(kNewFileSize, 2000 + i);
  for (int i = 0; i < kChanged; ++i) {
    v1[name("f", i)] = Filled(kFileSize, i);
    v2[name("f", i)] = Filled(kFileSize, 1000 + i);
  }
  // What it gives back when it starts again is a large part of a speed
  // window.
  const std::string retried = "Data/r.pak";
  v1[retried] = Filled(kFileSize, 3000);
  v2[retried] = Filled(kFileSize, 3001);
  // The map's order queues the new files first, then the changed ones, the
  // retried one last.
  Install(v1, test::kVersion1);
  StartServer();
  Serve(v2, test::kVersion2);
  const std::string throttle = R"({"path": "*.pak", "rate": )" + std::to_string(kRate) + "}";
  ASSERT_TRUE(server_->SetFaults("[" + throttle + "]"));

  // The first run ends in the middle of the second batch: the new files are
  // whole, the first five changed ones half done, the rest not begun.
  StartPipeline();
  Begin(UpdatePhase::Game);
  auto whole_new_files = [&] {
    int whole = 0;
    for (const Json::Value& record : server_->Log()) {
      if (record["path"].asString().find("/Data/a") != std::string::npos &&
          record["end"].asString() == "complete")
        ++whole;
    }
    return whole;
  };
  DWORD asked = 0;
  ASSERT_TRUE(RunUntil([&] {
    // The log is asked a few times a second, not at every tick.
    if (::GetTickCount() - asked < 100)
      return false;
    asked = ::GetTickCount();
    return whole_new_files() >= kChecked;
  }));
  ASSERT_TRUE(RunFor(4800));
  StopPipeline();

  // The game folder holds the new files' names with other bytes of their
  // size: their check runs beside the downloads.
  for (int i = 0; i < kChecked; ++i)
    test::WriteTreeFile(game_dir(), name("a", i), Filled(kNewFileSize, 4000 + i));
  // The retried file's first fetch holds a wrong byte. Fetched again alone
  // at the end, it comes fast, so that it holds up the last readings little;
  // no figure can foresee it, so the time left leaves it out.
  ASSERT_TRUE(server_->SetFaults(
      R"([{"path": "*/)" + retried + R"(", "wrong_bytes": 1, "times": 1, "rate": )" +
      std::to_string(kRate) + R"(}, {"path": "*/)" + retried + R"(", "rate": )" +
      std::to_string(10 * kRate) + "}, " + throttle + "]"));
  const int64_t seq = LastSeq();
  const size_t first_message = Messages().size();
  const int64_t wall_minus_tick = test::WallMs() - static_cast<int64_t>(::GetTickCount());
  StartPipeline();
  Begin(UpdatePhase::Game);
  ASSERT_TRUE(RunToRest());
  EXPECT_EQ(StateType::EnterGame, Snapshot().currentType);

  const std::vector<Json::Value> log = server_->Log(seq);
  // What the server sent that a figure can foresee: all but the retried
  // file's second fetch.
  std::vector<Json::Value> foreseen;
  int retried_fetches = 0;
  for (const Json::Value& record : log) {
    if (record["path"].asString() == "/cdn/" + retried && ++retried_fetches > 1)
      continue;
    foreseen.push_back(record);
  }
  EXPECT_EQ(2, retried_fetches) << "the retried file was not fetched again";

  // The job's start (its first byte report follows the stats clock's start)
  // and the speed readings.
  const std::vector<Message> all = Messages();
  DWORD start = 0;
  std::vector<Message> readings;
  for (size_t i = first_message; i < all.size(); ++i) {
    const Message& m = all[i];
    if (m.id == LauncherMessage::kDownloadProgress && !start)
      start = m.at;
    else if (m.id == LauncherMessage::kDownloadSpeed && start)
      readings.push_back(m);
  }
  ASSERT_NE(0u, start);
  ASSERT_LE(15u, readings.size());
  // Each reading spans the seconds since the newest earlier one at least the
  // speed's window old, or since the start while there is none. The time
  // left is what the server still sent after the reading at the rate it
  // sent over those seconds: the time the rest took is no measure, since a
  // busy machine stretches the moments between batches and the first
  // second's rate holds the replies' start.
  std::vector<DWORD> samples = {start};
  int time_left_checked = 0;
  for (size_t i = 0; i < readings.size(); ++i) {
    const Message& reading = readings[i];
    DWORD from = start;
    for (DWORD sample : samples) {
      if (reading.at - sample >= DownloadRate::kWindowMs)
        from = sample;
    }
    samples.push_back(reading.at);
    const int64_t wall_from = wall_minus_tick + from;
    const int64_t wall_to = wall_minus_tick + reading.at;
    const double sent =
        ServerBytesBetween(log, wall_from, wall_to) * 1000.0 / (wall_to - wall_from);
    const double to_come = ServerBytesBetween(foreseen, wall_to, INT64_MAX / 2);
    const double seconds_left = sent > 0 ? to_come / sent : 0;
    char said[160];
    snprintf(said, sizeof(said),
             "reading %zu at %lu ms over %lu ms: shown %ld B/s and %lu s left; the server sent "
             "%.0f B/s, then %.0f B",
             i, static_cast<unsigned long>(reading.at - start),
             static_cast<unsigned long>(reading.at - from), static_cast<long>(reading.lparam),
             static_cast<unsigned long>(reading.wparam), sent, to_come);
    EXPECT_NEAR(sent, static_cast<double>(reading.lparam), 0.2 * sent) << said;
    // The time left is shown in whole seconds, cut down: only readings with
    // enough left to tell are held to it.
    if (seconds_left >= 15.0) {
      ++time_left_checked;
      EXPECT_NEAR(seconds_left, static_cast<double>(reading.wparam) + 0.5, 0.2 * seconds_left)
          << said;
    }
  }
  EXPECT_LE(5, time_left_checked);
}

}  // namespace
