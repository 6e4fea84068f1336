// The pre-download of the next game version beside the running flow, against
// the development server: its own CDN at /cdn/pre/, the files stored under
// their digests, the update to that version taking them over, the ways a run
// ends, the idle poll running while it works, and the hand-over of one file.
#include <windows.h>

#include <string.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/language_text.h"
#include "app/launcher_message.h"
#include "gtest/gtest.h"
#include "tests/support/file_content.h"
#include "tests/support/temp_dir.h"
#include "tests/update/pipeline_fixture.h"
#include "update/download/download_manager.h"
#include "update/download/download_segment.h"
#include "update/download/resume_file.h"
#include "update/state/download_files_state.h"
#include "update/state/pipeline_support.h"
#include "update/state/state.h"

namespace {

using test::Demo;
using test::Files;
using test::kVersion2;
using test::kVersion3;

constexpr wchar_t kPreFolder[] = L"launcher\\update\\predownload\\10077_3_0";
constexpr char kProbe[] = "GET /cdn/patchs/10077_2_0/TALO.exe.patch";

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
    // The version texts of the failure boxes; every other id stays empty.
    LanguageText::SetSource([](const std::wstring& id) {
      for (const wchar_t* known :
           {L"STRING_ERROR_DLC_OUTDATED", L"STRING_ERROR_DLC_LAST", L"STRING_ERROR_DLC_FIRST"}) {
        if (id == known)
          return L"text of " + id.substr(13);
      }
      return std::wstring();
    });
  }
  void TearDown() override {
    PipelineTest::TearDown();
    LanguageText::SetSource(nullptr);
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

struct FlowCase {
  const char* name;
  int patch_option;
};

class PreDownloadThenUpdate : public PreDownload, public testing::WithParamInterface<FlowCase> {};

TEST_P(PreDownloadThenUpdate, FilesComeFromTheirOwnCdnAndTheUpdateTakesThemOver) {
  const bool patches = GetParam().patch_option > 0;
  const Files next = NextVersion();
  Install(Demo().v2, kVersion2);
  StartServer(kService);
  Serve(Demo().v2, kVersion2);
  ServePre(next, kVersion3);
  StartPipeline();
  store()->patchOption = GetParam().patch_option;
  store()->preDlcCheck = true;  // every taken file is hashed
  Begin(UpdatePhase::Game);
  ASSERT_TRUE(RunToRest());
  ASSERT_EQ(StateType::EnterGame, Snapshot().currentType);

  const int64_t before = LastSeq();
  bool limited_as_pre_download = false;
  ASSERT_TRUE(RunPreDownload([&] {
    if (Snapshot().preDownloadStep == 5)
      limited_as_pre_download = DownloadManager::GetInstance().limitMode() == 1;
  }));
  EXPECT_TRUE(limited_as_pre_download);
  EXPECT_TRUE(box().records().empty());
  EXPECT_FALSE(store()->preDownloadWanted.load());
  OnWorker([this] {
    EXPECT_EQ(std::vector<std::string>{kVersion3}, store()->preDownloadFolders);
    EXPECT_EQ(kVersion3, store()->preDownloadVersion);
  });
  // Every fetched file under its digest, the map renamed, nothing unfinished.
  EXPECT_EQ(Digests(StoredByDigest(Demo().v2, next, patches)),
            Digests(test::ReadFolder(dir_.Join(kPreFolder))));
  EXPECT_EQ((std::vector<std::pair<WPARAM, LPARAM>>{{2, 0}, {2, 1}, {3, 0}}), Statuses());
  EXPECT_FALSE(Messages(LauncherMessage::kDownloadProgress).empty());

  // The directory service's pre_download, then the pre-download CDN only.
  const std::vector<std::string> fetched = ServedPaths(before);
  ASSERT_FALSE(fetched.empty());
  EXPECT_NE(std::string::npos, fetched[0].find("GET /gate/pre_download")) << fetched[0];
  for (size_t i = 1; i < fetched.size(); ++i)
    EXPECT_EQ(0u, fetched[i].find("GET /cdn/pre/")) << fetched[i];
  EXPECT_EQ(patches ? 1 : 0, CountContaining(fetched, "/cdn/pre/patchs/10077_2_0/patch_list.txt"));
  // Two names, one digest: one transfer.
  EXPECT_EQ(1, CountContaining(fetched, "/Data/Maps/coast"));
  // Changed files named with blanks and in other scripts went over the wire
  // percent-encoded, as patches or whole.
  const std::vector<std::string> raw = RawServedPaths(before);
  int unicode_changes = 0;
  for (const test::WireName& name : test::kWireNames) {
    auto old = Demo().v2.find(name.key);
    if (old == Demo().v2.end() || old->second == next.at(name.key))
      continue;
    ++unicode_changes;
    const std::string wire = patches && Demo().patches3.count(name.key)
                                 ? "/cdn/pre/patchs/10077_2_0/" + std::string(name.wire) + ".patch"
                                 : "/cdn/pre/" + std::string(name.wire);
    EXPECT_EQ(1, std::count(raw.begin(), raw.end(), wire)) << wire;
  }
  EXPECT_GE(unicode_changes, 3);

  // The release: the game CDN now serves the next version.
  Serve(next, kVersion3, Demo().patches3, kVersion2);
  const int64_t released = LastSeq();
  Begin(UpdatePhase::Game);
  ASSERT_TRUE(RunToRest());
  ASSERT_EQ(StateType::EnterGame, Snapshot().currentType);
  Files expected = next;
  expected["version_map.txt"] = test::MapText(next, kVersion3);
  EXPECT_EQ(Digests(expected), Digests(GameFiles()));
  // No file is fetched again: only the directory, the map, the patch list
  // and the probe.
  for (const std::string& path : ServedPaths(released)) {
    EXPECT_TRUE(path.find("get/urls") != std::string::npos || path == "GET /cdn/version_map.txt" ||
                path == "GET /cdn/patchs/10077_2_0/patch_list.txt" || path == kProbe)
        << path;
  }
  EXPECT_EQ(1, CountContaining(ServedPaths(released), kProbe));
  // Every stored file was taken; the copy of the shared digest too.
  EXPECT_EQ(Digests({{"predownload_version_map.txt", test::MapText(next, kVersion3)}}),
            Digests(test::ReadFolder(dir_.Join(kPreFolder))));
  EXPECT_TRUE(box().records().empty());
}

const FlowCase kFlowCases[] = {
    {"Patches", 2},
    {"WholeFiles", 0},
};

INSTANTIATE_TEST_SUITE_P(PreDownload,
                         PreDownloadThenUpdate,
                         testing::ValuesIn(kFlowCases),
                         [](const testing::TestParamInfo<FlowCase>& info) {
                           return std::string(info.param.name);
                         });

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

// A pre-download that lost one file, asked for again, counts the files it
// has as done at once and fetches only the lost one. The player starts the
// update while that file is still on its way: the pre-download stops (and
// stays wanted), the update takes the finished files and the unfinished one
// with its resume file, and fetches only that one, from the game CDN.
// The idle state's poll reads the served map's version in the form the
// launcher's own map maker writes ("version" as a text) as well as in the
// object form: with only the object form, a map made by the maker never
// announced a newer version nor led to a pre-download offer.
TEST_F(PreDownload, IdlePollReadsTheVersionAsTextToo) {
  Install(Demo().v2, kVersion2);
  StartServer(kService);
  Serve(Demo().v2, kVersion2);
  StartPipeline();
  Begin(UpdatePhase::Game);
  ASSERT_TRUE(RunToRest());
  ASSERT_EQ(StateType::EnterGame, Snapshot().currentType);
  ASSERT_EQ(kVersion2, Pipeline::RemoteGameVersion());

  ServeRaw("version_map.txt", std::string(R"({"list": {}, "version": ")") + kVersion3 + "\"}");
  now_ = 10000000;
  Tick();
  EXPECT_TRUE(RunUntil([] { return Pipeline::RemoteGameVersion() == kVersion3; }));
}

TEST_F(PreDownload, UpdateDuringThePreDownloadTakesWhatItHas) {
  const Files next = NextVersion();
  Install(Demo().v2, kVersion2);
  StartServer(kService);
  Serve(Demo().v2, kVersion2);
  ServePre(next, kVersion3);
  ASSERT_TRUE(server_->SetFaults(R"([{"path": "/cdn/pre/Data/Maps/coast.map", "status": 404}])"));
  StartPipeline();
  Begin(UpdatePhase::Game);
  ASSERT_TRUE(RunToRest());
  ASSERT_TRUE(RunPreDownload());
  ASSERT_EQ(1u, box().records().size());

  // Asked again; the lost file is held on its way.
  ASSERT_TRUE(
      server_->SetFaults(R"([{"path": "/cdn/pre/Data/Maps/coast.map", "delay_ms": 3000}])"));
  const int64_t again = LastSeq();
  store()->preDownloadWanted = true;
  store()->StartPreDownload();
  OnWorker([] {});
  ASSERT_TRUE(RunUntil(
      [this] { return Snapshot().preDownloadStep == 5 || !Snapshot().preDownloadExists; }));
  Tick();  // the probe; the files are queued
  ASSERT_EQ(5, Snapshot().preDownloadStep);
  const std::vector<std::string> asked_again = ServedPaths(again);
  EXPECT_EQ(0, CountContaining(asked_again, "/cdn/pre/patchs/10077_2_0/Data/"));
  EXPECT_EQ(1, CountContaining(asked_again, "/cdn/pre/patchs/10077_2_0/TALO.exe.patch"));

  Serve(next, kVersion3, Demo().patches3, kVersion2);
  const int64_t released = LastSeq();
  Begin(UpdatePhase::Game);
  ASSERT_TRUE(RunToRest());
  ASSERT_EQ(StateType::EnterGame, Snapshot().currentType);
  EXPECT_FALSE(Snapshot().preDownloadExists);
  EXPECT_TRUE(store()->preDownloadWanted.load());
  Files expected = next;
  expected["version_map.txt"] = test::MapText(next, kVersion3);
  EXPECT_EQ(Digests(expected), Digests(GameFiles()));

  // Stopped while downloading, then the notice that it did not finish.
  const auto statuses = Statuses();
  EXPECT_NE(statuses.end(), std::find(statuses.begin(), statuses.end(),
                                      std::pair<WPARAM, LPARAM>{static_cast<WPARAM>(-1), -1}));
  ASSERT_TRUE(test::WaitUntilBoxes(box(), 2));
  EXPECT_EQ(L"STRING_ERROR_DLC_CLOSE", box().records()[1].msgBox.content.text);
  // Only the unfinished file (under both of its names) comes from the CDN;
  // the held request of the stopped pre-download ends in the log as well.
  for (const std::string& path : ServedPaths(released)) {
    EXPECT_TRUE(path.find("get/urls") != std::string::npos || path == "GET /cdn/version_map.txt" ||
                path == "GET /cdn/patchs/10077_2_0/patch_list.txt" || path == kProbe ||
                path == "GET /cdn/Data/Maps/coast.map" ||
                path == "GET /cdn/Data/Maps/coast_copy.map" || path.find("/cdn/pre/") == 4)
        << path;
  }
}

// A pre-download ended with the launcher in the middle of a batch that one
// slow file of two segments holds up (its second segment is sent slowly),
// once the rest of the batch and its first segment have arrived; asked for
// again after the next start, it finishes. Nothing the server delivered whole
// before the end is asked for again.
TEST_F(PreDownload, EndedMidBatchFetchesNothingTwice) {
  const std::string slow = "Data/Big/ocean.pak";
  Files next = Demo().v3;
  std::string bytes(kSegmentBytes + 600000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>((i * 7919 + (i >> 13)) >> 3);
  next[slow] = bytes;
  Install(Demo().v2, kVersion2);
  StartServer(kService);
  Serve(Demo().v2, kVersion2);
  ServePre(next, kVersion3);
  ASSERT_TRUE(server_->SetFaults(R"([{"path": "/cdn/pre/Data/Big/ocean.pak",
                                      "range": "^bytes=3[34][0-9]{6}-", "rate": 40000}])"));
  StartPipeline();
  store()->patchOption = 2;
  Begin(UpdatePhase::Game);
  ASSERT_TRUE(RunToRest());

  store()->preDownloadWanted = true;
  store()->StartPreDownload();
  OnWorker([] {});
  DWORD asked = 0;
  ASSERT_TRUE(RunUntil([&] {
    // The log is asked a few times a second, not at every tick.
    if (::GetTickCount() - asked < 100)
      return false;
    asked = ::GetTickCount();
    int others = 0;
    bool first_segment = false;
    for (const test::RangeTransfer& transfer : test::RangeTransfers(server_->Log())) {
      if (!transfer.whole || test::IsSuffixProbe(transfer))
        continue;
      if (transfer.path != "/cdn/pre/" + slow)
        ++others;
      else
        first_segment = first_segment || transfer.first == 0;
    }
    return first_segment && others >= 3;
  })) << "the batch was not held up by the slow segment";
  // Ended once the slow segment has gone on for a few seconds more, by its
  // resume file: what arrived before is then past the grace of an end.
  const std::string md5 = test::Md5Hex(bytes);
  const std::wstring record =
      dir_.Join(kPreFolder) + L"\\" + std::wstring(md5.begin(), md5.end()) + L".cfg";
  auto slow_progress = [&]() -> int64_t {
    std::vector<DownloadSegment> left;
    if (ParseResumeText(test::ReadFileContent(record, FILE_SHARE_READ | FILE_SHARE_WRITE), md5,
                        static_cast<int32_t>(bytes.size()), &left) != ResumeParse::kUsable ||
        left.size() != 1)
      return -1;
    return left[0].begin;
  };
  int64_t held = -1;
  ASSERT_TRUE(RunUntil([&] { return (held = slow_progress()) >= 0; }));
  ASSERT_TRUE(RunUntil([&] { return slow_progress() >= held + 120000; }))
      << "the slow segment did not go on from " << held;
  test::RunEnd end;
  end.wallMs = test::WallMs();
  StopPipeline();
  ASSERT_TRUE(server_->WaitUntilNoneInFlight("content"))
      << "the server did not see the ended transfers end";
  end.lastSeq = LastSeq();

  ASSERT_TRUE(server_->SetFaults("[]"));
  StartPipeline();
  store()->patchOption = 2;
  Begin(UpdatePhase::Game);
  ASSERT_TRUE(RunToRest());
  ASSERT_TRUE(RunPreDownload());
  EXPECT_TRUE(box().records().empty());
  // The patch suffix probe of each run asks for one byte of the
  // executable's patch and keeps nothing: it is no download.
  std::vector<test::RangeTransfer> transfers = test::RangeTransfers(server_->Log());
  transfers.erase(std::remove_if(transfers.begin(), transfers.end(), test::IsSuffixProbe),
                  transfers.end());
  std::string which;
  const int64_t again = test::BytesAskedAgain(transfers, {end}, 1000, &which);
  std::cout << "pre-download: bytes asked for again after the end: " << again << std::endl;
  EXPECT_EQ(0, again) << "asked for again:" << which;
  EXPECT_EQ(Digests(StoredByDigest(Demo().v2, next, true)),
            Digests(test::ReadFolder(dir_.Join(kPreFolder))));
}

// DownloadFilesState::TakePreDownloadedFile: the file stored under its digest
// by the pre-download, taken into the update folder under its name.
struct TakeCase {
  const char* name;
  bool source;          // the pre-download folder has the digest's file
  bool source_partial;  // ... with its resume file
  bool target;          // the update folder has the file
  // The update folder's resume file: none, recording this digest, another.
  enum Resume { kNone, kThisDigest, kOtherDigest } target_resume;
  bool keep_source;
  bool check_md5;       // the store's preDlcCheck
  bool source_matches;  // the stored bytes have the digest
  // Expected.
  bool answer;
  enum After { kOld, kSource, kGone } target_after, resume_after;
  bool source_left;
};

using T = TakeCase;

const TakeCase kTakeCases[] = {
    {"NoSource", false, false, false, T::kNone, false, false, true, false, T::kGone, T::kGone,
     false},
    {"Complete", true, false, false, T::kNone, false, false, true, true, T::kSource, T::kGone,
     false},
    {"CompleteOverStaleResume", true, false, false, T::kThisDigest, false, false, true, true,
     T::kSource, T::kGone, false},
    {"Partial", true, true, false, T::kNone, false, false, true, false, T::kSource, T::kSource,
     false},
    {"CompleteOverPartialTarget", true, false, true, T::kThisDigest, false, false, true, true,
     T::kSource, T::kGone, false},
    {"PartialKeepsPartialTarget", true, true, true, T::kThisDigest, false, false, true, false,
     T::kOld, T::kOld, true},
    {"CompleteOverOtherDownload", true, false, true, T::kOtherDigest, false, false, true, true,
     T::kSource, T::kGone, false},
    {"PartialOverOtherDownload", true, true, true, T::kOtherDigest, false, false, true, false,
     T::kSource, T::kSource, false},
    {"CompleteTargetStays", true, false, true, T::kNone, false, false, true, false, T::kOld,
     T::kGone, true},
    {"CopyForAnotherName", true, false, false, T::kNone, true, false, true, true, T::kSource,
     T::kGone, true},
    {"PartialCopyForAnotherName", true, true, false, T::kNone, true, false, true, false, T::kSource,
     T::kSource, true},
    {"Md5Checked", true, false, false, T::kNone, false, true, true, true, T::kSource, T::kGone,
     false},
    // A damaged stored file stays in the update folder and is fetched again.
    {"Md5Mismatch", true, false, false, T::kNone, false, true, false, false, T::kSource, T::kGone,
     false},
};

class TakePreDownloaded : public testing::TestWithParam<TakeCase> {
 protected:
  ~TakePreDownloaded() override { LauncherStore::GetInstance()->preDlcCheck = false; }
  test::TempDir dir_;
};

TEST_P(TakePreDownloaded, FollowsTheResumeRules) {
  const TakeCase& c = GetParam();
  const std::string name = "Data/Maps/coast.map";
  const std::string stored = "bytes the pre-download stored";
  const std::string md5 = test::Md5Hex(c.source_matches ? stored : std::string("other bytes"));
  const std::string source_resume = BuildResumeText(md5, {{0, 5, 28}});
  const std::string old_target = "partial bytes of an update";
  const std::string old_resume =
      BuildResumeText(c.target_resume == T::kThisDigest ? md5 : test::Md5Hex("x"), {{0, 3, 25}});
  const std::wstring pre = L"pre\\" + std::wstring(md5.begin(), md5.end());
  const std::wstring target = L"update\\Data\\Maps\\coast.map";
  ::CreateDirectoryW(dir_.Join(L"pre").c_str(), nullptr);
  ::CreateDirectoryW(dir_.Join(L"update").c_str(), nullptr);
  // A file under the name is never taken: only the digest counts.
  dir_.WriteFile(L"pre\\Data\\Maps\\coast.map", "not the stored file");
  if (c.source)
    dir_.WriteFile(pre, stored);
  if (c.source_partial)
    dir_.WriteFile(pre + L".cfg", source_resume);
  if (c.target)
    dir_.WriteFile(target, old_target);
  if (c.target_resume != T::kNone)
    dir_.WriteFile(target + L".cfg", old_resume);
  LauncherStore::GetInstance()->preDlcCheck = c.check_md5;

  std::string root;
  ASSERT_TRUE(Pipeline::ToNarrowPath(dir_.path(), &root));
  EXPECT_EQ(c.answer, DownloadFilesState::TakePreDownloadedFile(root + "\\pre", root + "\\update",
                                                                name, md5, c.keep_source));

  const auto content = [](T::After after, const std::string& old, const std::string& source) {
    return after == T::kOld ? old : after == T::kSource ? source : std::string();
  };
  EXPECT_EQ(c.target_after != T::kGone, dir_.Exists(target));
  EXPECT_EQ(content(c.target_after, old_target, stored), dir_.ReadFile(target));
  EXPECT_EQ(c.resume_after != T::kGone, dir_.Exists(target + L".cfg"));
  EXPECT_EQ(content(c.resume_after, old_resume, source_resume), dir_.ReadFile(target + L".cfg"));
  EXPECT_EQ(c.source_left, dir_.Exists(pre));
  EXPECT_EQ(c.source_left && c.source_partial, dir_.Exists(pre + L".cfg"));
}

// A stored file that cannot be placed (a file stands where its folder must
// go) is not taken: the update downloads it, and the stored file stays.
TEST_F(TakePreDownloaded, AFileThatCannotBePlacedIsNotTaken) {
  const std::string stored = "bytes the pre-download stored";
  const std::string md5 = test::Md5Hex(stored);
  const std::wstring pre = L"pre\\" + std::wstring(md5.begin(), md5.end());
  ::CreateDirectoryW(dir_.Join(L"pre").c_str(), nullptr);
  ::CreateDirectoryW(dir_.Join(L"update").c_str(), nullptr);
  dir_.WriteFile(pre, stored);
  dir_.WriteFile(L"update\\Data", "a file where the folder must go");

  std::string root;
  ASSERT_TRUE(Pipeline::ToNarrowPath(dir_.path(), &root));
  EXPECT_FALSE(DownloadFilesState::TakePreDownloadedFile(root + "\\pre", root + "\\update",
                                                         "Data/Maps/coast.map", md5, false));
  EXPECT_EQ(stored, dir_.ReadFile(pre));
}

INSTANTIATE_TEST_SUITE_P(PreDownload,
                         TakePreDownloaded,
                         testing::ValuesIn(kTakeCases),
                         [](const testing::TestParamInfo<TakeCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
