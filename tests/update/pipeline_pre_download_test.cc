// The pre-download of the next game version beside the running flow, against
// the development server: its own CDN at /cdn/pre/, the files stored under
// their digests, the ways a run ends and the idle poll running while it works.
#include <windows.h>

#include <string.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/language_text.h"
#include "app/launcher_message.h"
#include "gtest/gtest.h"
#include "tests/support/temp_dir.h"
#include "tests/update/pipeline_fixture.h"
#include "update/download_manager.h"
#include "update/pipeline_support.h"
#include "update/state.h"

namespace {

using test::Demo;
using test::Files;
using test::kVersion2;
using test::kVersion3;

constexpr wchar_t kPreFolder[] = L"launcher\\update\\predownload\\10077_3_0";

// The directory service: the game CDN at /cdn/; the pre-download CDN at
// /cdn/pre/, named by the pre_download reply and by "PreDlcAddr".
constexpr char kService[] = R"({
    "pre_download": {"info": [{"pc_addr": ["{base}/cdn/pre/"]}]},
    "gate": {"DlcAddr": ["{base}/cdn/"], "Others": {"PreDlcAddr": ["{base}/cdn/pre/"]}}})";

// The next version with one more file that has the digest of another.
Files NextVersion() {
  Files v3 = Demo().v3;
  v3["Data/Maps/coast_copy.map"] = v3.at("Data/Maps/coast.map");
  return v3;
}

// What a complete pre-download from `installed` to `next` leaves in the
// version folder: each changed or new file, as its patch when patches are
// used and it has one, under its digest; and the map.
Files StoredByDigest(const Files& installed, const Files& next, bool use_patches) {
  Files stored;
  for (const auto& entry : next) {
    auto old = installed.find(entry.first);
    if (old != installed.end() && old->second == entry.second)
      continue;
    auto patch = Demo().patches3.find(entry.first);
    const std::string& bytes =
        use_patches && patch != Demo().patches3.end() ? patch->second : entry.second;
    stored[test::Md5Hex(bytes)] = bytes;
  }
  stored["predownload_version_map.txt"] = test::MapText(next, kVersion3);
  return stored;
}

// Digests by name, so that a difference reads as names, not bytes.
std::map<std::string, std::string> Digests(const Files& files) {
  std::map<std::string, std::string> digests;
  for (const auto& entry : files)
    digests[entry.first] = test::Md5Hex(entry.second);
  return digests;
}

std::vector<std::pair<WPARAM, LPARAM>> Pairs(const std::vector<test::Message>& messages) {
  std::vector<std::pair<WPARAM, LPARAM>> pairs;
  for (const test::Message& message : messages)
    pairs.emplace_back(message.wparam, message.lparam);
  return pairs;
}

int CountContaining(const std::vector<std::string>& paths, const std::string& text) {
  return static_cast<int>(std::count_if(paths.begin(), paths.end(), [&](const std::string& path) {
    return path.find(text) != std::string::npos;
  }));
}

std::string Narrow(const std::wstring& text) {
  return std::string(text.begin(), text.end());
}

class PreDownload : public test::PipelineTest {
 protected:
  void SetUp() override {
    PipelineTest::SetUp();
    // No idle poll unless a test moves the clock.
    Pipeline::SetClockForTesting([this] { return now_; });
    LanguageText::SetOverride(L"STRING_ERROR_DLC_OUTDATED", L"text of DLC_OUTDATED");
    LanguageText::SetOverride(L"STRING_ERROR_DLC_LAST", L"text of DLC_LAST");
    LanguageText::SetOverride(L"STRING_ERROR_DLC_FIRST", L"text of DLC_FIRST");
  }
  void TearDown() override {
    PipelineTest::TearDown();
    LanguageText::ClearOverrides();
  }

  // Replaces the pre-download CDN's content (after Serve, which empties the
  // whole content folder).
  void ServePre(const Files& files, const std::string& version) {
    test::WriteCdnContent(content_dir() + L"\\pre", files, version, Demo().patches3, kVersion2);
  }

  // The player asks for the pre-download (or, without `asked`, the state only
  // looks); runs until the state is gone.
  bool RunPreDownload(const std::function<void()>& each_tick = nullptr, bool asked = true) {
    store()->preDownloadWanted = asked;
    store()->StartPreDownload();
    OnWorker([] {});  // the start posted to the worker
    if (!Snapshot().preDownloadExists)
      return false;
    return RunUntil([&] {
      if (each_tick)
        each_tick();
      return !Snapshot().preDownloadExists;
    });
  }

  std::vector<std::pair<WPARAM, LPARAM>> Statuses() {
    return Pairs(Messages(LauncherMessage::kPreDownloadStatus));
  }

  uint32_t now_ = 1000;
};

struct EndCase {
  const char* name;
  // Service description (null: kService); the version the pre-download CDN
  // serves the next version's files as; a map text replacing its map (null:
  // none); the version the game CDN announced (null: none); fault rules.
  const char* service;
  const char* pre_version;
  const char* raw_map;
  const char* remote_version;
  const char* faults;
  // Expected: the error box's detail contains this (null: no box); the last
  // pre-download status; the unfinished map left for a later run.
  const char* box_text;
  WPARAM status;
  bool unfinished;
  // The pre-download CDN's map lists the installed files; the player has
  // not asked for the pre-download.
  bool nothing_new;
  bool not_asked;
};

const EndCase kEndCases[] = {
    {"NotNewer", nullptr, kVersion2, nullptr, nullptr, nullptr, "text of DLC_LAST", 0, false, false,
     false},
    {"BelowExpected", nullptr, kVersion3, nullptr, "10077_4_0", nullptr, "text of DLC_OUTDATED", 0,
     false, false, false},
    {"AboveExpected", nullptr, "10077_4_0", nullptr, "10077_3_0", nullptr, "text of DLC_FIRST", 0,
     false, false, false},
    {"MapNotJson", nullptr, kVersion3, "not a map", nullptr, nullptr,
     "PreDlc parse remote Failed: :", 0, false, false, false},
    {"MapMissing", nullptr, kVersion3, nullptr, nullptr,
     R"([{"path": "/cdn/pre/version_map.txt", "status": 404}])", "PreDlc Request:7 Failed:", 0,
     false, false, false},
    // No pre_download reply: the gate is asked.
    {"GateError", R"({"gate": {"_status": 500}})", kVersion3, nullptr, nullptr, nullptr,
     "PreDlc Request:7 Failed:", 0, false, false, false},
    {"GateNotJson", R"({"gate": {"_text": "no json here"}})", kVersion3, nullptr, nullptr, nullptr,
     "PreDlc parse gate dlcAddr Failed:", 0, false, false, false},
    {"NotOffered", R"({"gate": {"DlcAddr": ["{base}/cdn/"]}})", kVersion3, nullptr, nullptr,
     nullptr, nullptr, 0, false, false, false},
    {"ProbeFails", nullptr, kVersion3, nullptr, nullptr,
     R"([{"path": "/cdn/pre/patchs/10077_2_0/TALO.exe.patch", "status": 500}])", "TALO.exe.patch",
     0, true, false, false},
    {"FileMissing", nullptr, kVersion3, nullptr, nullptr,
     R"([{"path": "/cdn/pre/Data/Maps/coast.map", "status": 404}])", "Data/Maps/coast.map", 0, true,
     false, false},
    {"FileWrongBytes", nullptr, kVersion3, nullptr, nullptr,
     R"([{"path": "/cdn/pre/Data/Maps/coast.map", "wrong_bytes": true}])", "Data/Maps/coast.map", 0,
     true, false, false},
    // Nothing to fetch: finished, the version recorded, its map complete.
    {"NothingNew", nullptr, kVersion3, nullptr, nullptr, nullptr, nullptr, 3, false, true, false},
    // Not asked for: files are available, nothing is written or fetched.
    {"NotAskedFor", nullptr, kVersion3, nullptr, nullptr, nullptr, nullptr, 1, false, false, true},
    // An empty address list in the pre_download reply: the gate's
    // "PreDlcAddr" is used.
    {"EmptyAddressListFallsBackToTheGate",
     R"({"pre_download": {"info": [{"pc_addr": []}]},
         "gate": {"DlcAddr": ["{base}/cdn/"], "Others": {"PreDlcAddr": ["{base}/cdn/pre/"]}}})",
     kVersion3, nullptr, nullptr, nullptr, nullptr, 3, false, false, false},
};

class PreDownloadEnd : public PreDownload, public testing::WithParamInterface<EndCase> {};

TEST_P(PreDownloadEnd, EndsWithItsStatusAndBox) {
  const EndCase& c = GetParam();
  Install(Demo().v2, kVersion2);
  StartServer(c.service ? c.service : kService);
  Serve(Demo().v2, kVersion2);
  ServePre(c.nothing_new ? Demo().v2 : NextVersion(), c.pre_version);
  if (c.raw_map)
    ServeRaw("pre/version_map.txt", c.raw_map);
  if (c.faults) {
    ASSERT_TRUE(server_->SetFaults(c.faults));
  }
  StartPipeline();
  if (c.remote_version) {
    const std::string remote = c.remote_version;
    OnWorker([remote] { Pipeline::SetRemoteGameVersion(remote); });
  }
  const int64_t before = LastSeq();
  // The box is answered at once; its answer drops the state.
  ASSERT_TRUE(RunPreDownload(nullptr, !c.not_asked));

  EXPECT_EQ(0, Snapshot().preDownloadStep);
  EXPECT_FALSE(store()->preDownloadWanted.load());
  const auto statuses = Statuses();
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ((std::pair<WPARAM, LPARAM>{2, 0}), statuses.front());
  EXPECT_EQ((std::pair<WPARAM, LPARAM>{c.status, 0}), statuses.back());
  const auto boxes = box().records();
  if (c.box_text) {
    ASSERT_EQ(1u, boxes.size());
    const std::wstring& detail = boxes[0].msgBox.detail.text;
    EXPECT_NE(std::wstring::npos,
              detail.find(std::wstring(c.box_text, c.box_text + strlen(c.box_text))))
        << Narrow(detail);
    EXPECT_EQ(L"STRING_CONFIRM", boxes[0].msgBox.confirmButton);
    EXPECT_EQ(L"", boxes[0].msgBox.cancelButton);
  } else {
    EXPECT_TRUE(boxes.empty());
  }
  EXPECT_EQ(c.unfinished,
            dir_.Exists(std::wstring(kPreFolder) + L"\\tmp_predownload_version_map.txt"));
  EXPECT_EQ(c.status == 3,
            dir_.Exists(std::wstring(kPreFolder) + L"\\predownload_version_map.txt"));
  if (!c.unfinished && c.status != 3) {
    EXPECT_TRUE(test::ReadFolder(dir_.Join(kPreFolder)).empty());
    EXPECT_EQ(0, CountContaining(ServedPaths(before), "GET /cdn/pre/Data/"));
  }
  OnWorker([this, &c] {
    const std::vector<std::string>& folders = store()->preDownloadFolders;
    EXPECT_EQ(c.status == 3, std::count(folders.begin(), folders.end(), kVersion3) == 1);
  });
}

INSTANTIATE_TEST_SUITE_P(PreDownload,
                         PreDownloadEnd,
                         testing::ValuesIn(kEndCases),
                         [](const testing::TestParamInfo<EndCase>& info) {
                           return std::string(info.param.name);
                         });

// The idle state's poll replaces the download manager's CDN list with the game
// CDN's each time it runs. A poll between two steps of the pre-download and
// one while its files are on their way redirect nothing.
TEST_F(PreDownload, IdlePollRedirectsNothing) {
  const Files next = NextVersion();
  Install(Demo().v2, kVersion2);
  StartServer(kService);
  Serve(Demo().v2, kVersion2);
  ServePre(next, kVersion3);
  ASSERT_TRUE(
      server_->SetFaults(R"([{"path": "/cdn/pre/Data/Maps/coast.map", "delay_ms": 1500}])"));
  StartPipeline();
  Begin(UpdatePhase::Game);
  ASSERT_TRUE(RunToRest());
  ASSERT_EQ(StateType::EnterGame, Snapshot().currentType);
  const int64_t before = LastSeq();

  store()->preDownloadWanted = true;
  store()->StartPreDownload();
  OnWorker([] {});
  Tick();  // the pre_download reply: next the map from the pre-download CDN
  now_ = 10000000;
  Tick();  // the poll runs first, then the map is fetched
  ASSERT_TRUE(RunUntil(
      [this] { return Snapshot().preDownloadStep == 5 || !Snapshot().preDownloadExists; }));
  ASSERT_EQ(5, Snapshot().preDownloadStep);
  Tick();  // the files are queued and started
  now_ += 10000000;
  Tick();  // the second poll
  EXPECT_EQ(5, Snapshot().preDownloadStep);
  ASSERT_TRUE(RunUntil([this] { return !Snapshot().preDownloadExists; }));

  EXPECT_TRUE(box().records().empty());
  EXPECT_EQ(Digests(StoredByDigest(Demo().v2, next, true)),
            Digests(test::ReadFolder(dir_.Join(kPreFolder))));
  const std::vector<std::string> served = ServedPaths(before);
  EXPECT_EQ(2, CountContaining(served, "GET /cdn/version_map.txt"));  // the polls
  EXPECT_EQ(1, CountContaining(served, "GET /cdn/pre/version_map.txt"));
  for (const std::string& path : served) {
    EXPECT_TRUE(path.find("/gate/") != std::string::npos || path == "GET /cdn/version_map.txt" ||
                path.find("GET /cdn/pre/") == 0)
        << path;
  }
}

}  // namespace
