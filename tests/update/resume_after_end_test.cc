// launcher.exe ended in the middle of a batch of downloads and started again,
// against the development server's request log: an update over an installed
// game (whole files and patches) and a fresh install, each with one file of
// two segments whose second segment the server sends slowly, so that it
// holds its batch up. The first run is ended from the tray menu once the
// rest of its batch and the slow file's first segment have arrived; the
// second is killed at the same point of the next batch; the third finishes.
// Whatever the server delivered whole before an end is never asked for
// again, and the game then holds every file of the served version.
#include <windows.h>

#include <json/json.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/launcher_message.h"
#include "app/util/utf8_path.h"
#include "gtest/gtest.h"
#include "tests/app/launcher_process.h"
#include "tests/support/file_content.h"
#include "tests/support/temp_dir.h"
#include "tests/update/dev_server.h"
#include "tests/update/pipeline_fixture.h"
#include "tools/driver/real_input.h"
#include "update/download/download_segment.h"

namespace {

using test::LauncherProcess;

constexpr char kService[] = R"({
    "gate": {"DlcAddr": ["{base}/cdn/"],
             "Others": {"PatchOption": 2, "DlcAddr": ["{base}/cdn/"]}}})";

// Sorted into the first batch beside the demo's first files: both of its
// segments start there, and the second, sent slowly, holds the batch up.
constexpr char kSlowName[] = "Data/Big/ocean.pak";
constexpr int32_t kSlowSize = kSegmentBytes + 1000000;
// Its second segment goes slowly from wherever a request for it starts.
constexpr char kSlowRule[] =
    R"([{"path": "/cdn/Data/Big/ocean.pak", "range": "^bytes=3[34][0-9]{6}-", "rate": 40000}])";
// The free space the tests' build of the launcher is told its drives have.
constexpr wchar_t kRoomyDriveBytes[] = L"68719476736";
// Transfers of a batch besides the slow segment that must have arrived.
constexpr int kOthersOfTheBatch = 3;
// What an end may cost: bytes delivered whole this shortly before it.
constexpr int64_t kGraceMs = 1000;
constexpr DWORD kWaitMs = 90000;

std::string Filled(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1664525u + 1013904223u;
    bytes[i] = static_cast<char>(x >> 24);
  }
  return bytes;
}

std::string JsonText(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  return Json::writeString(builder, value);
}

// The file a transfer's server path lands in, in the update folder: the
// path without its CDN folder and, for a patch, the patch folder.
std::string UpdateFolderName(const std::string& path) {
  static const std::regex cdn("^/cdn/(patchs/[^/]+/)?(.+)$");
  std::smatch names;
  return std::regex_match(path, names, cdn) ? names[2].str() : std::string();
}

struct ResumeCase {
  const char* name;
  bool installed;  // an update over the demo's first version, else an install
};

void PrintTo(const ResumeCase& c, std::ostream* out) {
  *out << c.name;
}

class ResumeAfterEndTest : public testing::TestWithParam<ResumeCase> {
 protected:
  void SetUp() override {
    real_input::Rest();
    run_ = dir_.Join(L"run");
    game_ = run_ + L"\\Tarnvale Game";
    ::CreateDirectoryW(run_.c_str(), nullptr);
    ::CreateDirectoryW(dir_.Join(L"work").c_str(), nullptr);
    ASSERT_TRUE(::CopyFileW(TVL_LAUNCHER_EXE, (run_ + L"\\launcher.exe").c_str(), FALSE));
    const std::string game_exe = test::ReadFileContent(TVL_FAKEGAME_EXE);
    ASSERT_FALSE(game_exe.empty());

    test::Files first = test::Demo().v1;
    first["TALO.exe"] = game_exe;
    served_ = GetParam().installed ? test::Demo().v2 : first;
    served_["TALO.exe"] = game_exe;
    served_[kSlowName] = Filled(kSlowSize, 7);
    const std::wstring content = dir_.Join(L"content");
    if (GetParam().installed) {
      version_ = test::kVersion2;
      test::WriteCdnContent(content, served_, version_, test::Demo().patches, test::kVersion1);
      for (const auto& entry : first)
        test::WriteTreeFile(game_, entry.first, entry.second);
      test::WriteTreeFile(game_, "version_map.txt", test::MapText(first, test::kVersion1));
    } else {
      version_ = test::kVersion1;
      test::WriteCdnContent(content, served_, version_);
    }

    server_ = std::make_unique<test::DevServer>(content, dir_.Join(L"work"), kService);
    ASSERT_TRUE(server_->started());
    ASSERT_TRUE(server_->SetFaults(kSlowRule));
    Json::Value overrides(Json::objectValue);
    overrides["GateURLs"].append(server_->base() + "/gate/");
    overrides["TrackURL"] = server_->base() + "/track/json_track";
    // The update a launcher finds at its start runs by itself and, as a
    // player has it by default, starts the game at its end. Nothing here
    // looks after a game, and one left running would hold the game's
    // instance for whichever test comes next.
    overrides["DisableAutoEnterGame"] = true;
    test::WriteTreeFile(run_, "save/setting.json", JsonText(overrides));
    Json::Value settings(Json::objectValue);
    std::string game_utf8;
    ASSERT_TRUE(FileUtil::WideToUtf8Path(game_, &game_utf8));
    settings["gamePath"] = game_utf8;
    test::WriteTreeFile(run_, "save/EnvConfig.json", JsonText(settings));
  }
  void TearDown() override { real_input::Rest(); }

  // Starts a launcher and asks for the game's install or update, as the
  // player's button does; its main window.
  HWND StartAndAsk(LauncherProcess* launcher, const wchar_t* trace) {
    ::SetEnvironmentVariableW(L"TVL_TEST_FREE_BYTES", kRoomyDriveBytes);
    const bool started = launcher->Start(run_, L"", dir_.Join(trace));
    ::SetEnvironmentVariableW(L"TVL_TEST_FREE_BYTES", nullptr);
    if (!started)
      return nullptr;
    HWND main = launcher->WaitForShownWindow();
    if (!main)
      return nullptr;
    // A player asks once the launcher's own check is at rest (a request
    // while it runs is not taken), and asks once; a launcher that took up
    // the interrupted download by itself needs no request.
    const std::wstring steps = dir_.Join(trace);
    auto noted = [&](const char* step) {
      return test::ReadFileContent(steps, FILE_SHARE_READ | FILE_SHARE_WRITE).find(step) !=
             std::string::npos;
    };
    if (!Poll([&] { return noted("Flow/at rest\n") || noted("Flow/game update asked"); }))
      return nullptr;
    if (!noted("Flow/game update asked"))
      ::PostMessageW(main, LauncherMessage::kShowMainWindow, 1, 0);
    return Poll([&] { return noted("Flow/game update asked"); }) ? main : nullptr;
  }

  // Polls the server a few times a second.
  template <typename Done>
  bool Poll(Done done, DWORD wait_ms = kWaitMs) {
    const ULONGLONG deadline = ::GetTickCount64() + wait_ms;
    while (!done()) {
      if (::GetTickCount64() >= deadline)
        return false;
      ::Sleep(200);
    }
    return true;
  }

  int64_t LastSeq() {
    int64_t last = 0;
    for (const Json::Value& record : server_->Log())
      last = std::max<int64_t>(last, record["seq"].asInt64());
    return last;
  }

  // Since `since`: the slow file's first segment and at least the other
  // transfers of its batch arrived whole, the slow segment still runs.
  bool BatchHeldUp(int64_t since, bool slow_first_segment) {
    int others = 0;
    bool first_segment = !slow_first_segment;
    for (const test::RangeTransfer& transfer : test::RangeTransfers(server_->Log(since))) {
      if (!transfer.whole || test::IsSuffixProbe(transfer))
        continue;
      if (UpdateFolderName(transfer.path) != kSlowName)
        ++others;
      else if (transfer.first == 0)
        first_segment = true;
      else
        return false;  // the slow segment ended
    }
    return first_segment && others >= kOthersOfTheBatch;
  }

  // The requests since `since`, one a line, for a failure's message.
  std::string Requests(int64_t since) {
    std::string lines;
    for (const Json::Value& record : server_->Log(since)) {
      lines += "\n  " + record["method"].asString() + " " + record["path"].asString() + " " +
               record["range"].asString() + " " + record["end"].asString() + " " +
               std::to_string(record["bytes"].asInt64());
    }
    return lines;
  }

  // Where the slow file's second segment stands by its resume file (rewritten
  // about once a second while it downloads); -1 while that cannot be read.
  int64_t SlowProgress() {
    const std::wstring record = run_ + L"\\update\\Data\\Big\\ocean.pak.cfg";
    const std::string text = test::ReadFileContent(record, FILE_SHARE_READ | FILE_SHARE_WRITE);
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) ||
        !root.isObject() || !root["infoList"].isArray())
      return -1;
    for (const Json::Value& segment : root["infoList"]) {
      if (segment["index"].asInt() == 1)
        return segment["begin"].asInt64();
    }
    return -1;
  }

  // The batch held up since `since`, and then the slow segment gone on for a
  // few seconds more (by its resume file): what arrived before is then past
  // an end's grace.
  bool HoldUpLasts(int64_t since, bool slow_first_segment) {
    if (!Poll([&] { return BatchHeldUp(since, slow_first_segment); })) {
      ADD_FAILURE() << "the batch was not held up by the slow segment; the server saw:"
                    << Requests(since);
      return false;
    }
    int64_t held = -1;
    if (!Poll([&] { return (held = SlowProgress()) >= 0; })) {
      ADD_FAILURE() << "the slow file has no readable resume file";
      return false;
    }
    if (!Poll([&] { return SlowProgress() >= held + 120000; })) {
      ADD_FAILURE() << "the slow segment did not go on from " << held;
      return false;
    }
    return true;
  }

  // Every range delivered whole since `since` is shown complete by its
  // file's resume file, or the file has none: what the next start reads.
  std::string UnrecordedDeliveries(int64_t since) {
    std::string missing;
    for (const test::RangeTransfer& transfer : test::RangeTransfers(server_->Log(since))) {
      if (!transfer.whole)
        continue;
      const std::string name = UpdateFolderName(transfer.path);
      std::wstring relative;
      if (!FileUtil::Utf8ToWidePath(name, &relative))
        return "bad name " + transfer.path;
      for (wchar_t& c : relative) {
        if (c == L'/')
          c = L'\\';
      }
      const std::wstring record = run_ + L"\\update\\" + relative + L".cfg";
      if (::GetFileAttributesW(record.c_str()) == INVALID_FILE_ATTRIBUTES)
        continue;
      Json::Value root;
      Json::CharReaderBuilder builder;
      std::string errors;
      const std::string text = test::ReadFileContent(record, FILE_SHARE_READ | FILE_SHARE_WRITE);
      std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
      if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) ||
          !root.isObject() || !root["infoList"].isArray()) {
        missing += " " + name + " (record unreadable)";
        continue;
      }
      for (const Json::Value& segment : root["infoList"]) {
        const int64_t begin = segment["begin"].asInt64();
        const int64_t end = segment["end"].asInt64();
        if (begin <= end && begin <= transfer.last && end >= transfer.first)
          missing += " " + name + " from " + std::to_string(begin);
      }
    }
    return missing;
  }

  test::TempDir dir_;
  std::wstring run_;
  std::wstring game_;
  test::Files served_;
  std::string version_;
  std::unique_ptr<test::DevServer> server_;
};

TEST_P(ResumeAfterEndTest, WhatArrivedBeforeAnEndIsNeverAskedForAgain) {
  std::vector<test::RunEnd> ends;

  // Ended from the tray menu once its first batch is held up by the slow
  // segment.
  {
    LauncherProcess launcher;
    HWND main = StartAndAsk(&launcher, L"trace1.txt");
    ASSERT_NE(nullptr, main) << "the first launcher did not start its download";
    ASSERT_TRUE(HoldUpLasts(0, true)) << "first run";
    test::RunEnd end;
    end.wallMs = test::WallMs();
    std::string why;
    ASSERT_TRUE(launcher.AskToEnd(main, true, &why)) << why;
    real_input::Rest();
    ASSERT_TRUE(Poll([&] { return server_->Stats()["in_flight"]["content"].asInt() == 0; }));
    end.lastSeq = LastSeq();
    ends.push_back(end);
  }

  // Killed once the next batch is held up the same way and the resume files
  // show what arrived.
  {
    LauncherProcess launcher;
    HWND main = StartAndAsk(&launcher, L"trace2.txt");
    ASSERT_NE(nullptr, main) << "the second launcher did not start its download";
    const int64_t since = ends.back().lastSeq;
    ASSERT_TRUE(HoldUpLasts(since, false)) << "second run";
    std::string missing;
    EXPECT_TRUE(Poll([&] { return (missing = UnrecordedDeliveries(since)).empty(); }, 20000))
        << "delivered, not in the resume files:" << missing;
    test::RunEnd end;
    end.wallMs = test::WallMs();
    ASSERT_TRUE(launcher.Kill());
    // The mark is the latest request the server has read, which the killed
    // launcher's requests were. Its held transfer need not end at the
    // server: Wine's server can keep a killed process's socket open with no
    // handle left to it, and the server then waits on a client that neither
    // reads nor goes away until its idle time-out, two minutes on.
    const Json::Value stats = server_->Stats();
    ASSERT_TRUE(stats["last_seq"].isIntegral()) << stats.toStyledString();
    end.lastSeq = stats["last_seq"].asInt64();
    ends.push_back(end);
  }

  // Started again, unhindered, it finishes.
  ASSERT_TRUE(server_->SetFaults("[]"));
  {
    LauncherProcess launcher;
    HWND main = StartAndAsk(&launcher, L"trace3.txt");
    ASSERT_NE(nullptr, main) << "the third launcher did not start its download";
    const std::string map = test::MapText(served_, version_);
    ASSERT_TRUE(Poll([&] {
      return test::ReadFileContent(game_ + L"\\version_map.txt",
                                   FILE_SHARE_READ | FILE_SHARE_WRITE) == map;
    })) << "the game was not brought to its served version";
    std::string why;
    EXPECT_TRUE(launcher.AskToEnd(main, false, &why)) << why;
  }

  // No range delivered whole more than a moment before an end was asked for
  // after it.
  // The patch suffix probe each update makes asks for one byte of the
  // executable's patch and keeps nothing: it is no download.
  std::vector<test::RangeTransfer> transfers = test::RangeTransfers(server_->Log());
  transfers.erase(std::remove_if(transfers.begin(), transfers.end(), test::IsSuffixProbe),
                  transfers.end());
  std::string repeated;
  const int64_t again = test::BytesAskedAgain(transfers, ends, kGraceMs, &repeated);
  std::cout << GetParam().name << ": bytes asked for again after an end: " << again << std::endl;
  EXPECT_EQ(0, again) << "asked for again:" << repeated;

  for (const auto& entry : served_) {
    std::wstring relative;
    ASSERT_TRUE(FileUtil::Utf8ToWidePath(entry.first, &relative));
    for (wchar_t& c : relative) {
      if (c == L'/')
        c = L'\\';
    }
    EXPECT_EQ(test::Md5Hex(entry.second),
              test::Md5Hex(test::ReadFileContent(game_ + L"\\" + relative)))
        << entry.first;
  }
}

const ResumeCase kCases[] = {
    {"Update", true},
    {"Install", false},
};

INSTANTIATE_TEST_SUITE_P(EndedMidBatch,
                         ResumeAfterEndTest,
                         testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ResumeCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
