// The game phase of the update pipeline end to end against the development
// server: a fresh install, updates by ".patch" and ".mwdiff" patches, a patch
// whose output is wrong, an apply interrupted between two ticks and resumed,
// and the failures of the directory service.
#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/data/apply_list.h"
#include "app/launcher_message.h"
#include "gtest/gtest.h"
#include "tests/update/pipeline_fixture.h"
#include "update/state/apply_update_state.h"
#include "update/state/check_version_state.h"
#include "update/download/download_manager.h"
#include "update/state/pipeline_support.h"
#include "update/state/state.h"

namespace {

using test::Demo;
using test::Files;
using test::kVersion1;
using test::kVersion2;

// Digests by path, so that a difference reads as paths, not bytes.
std::map<std::string, std::string> Digests(const Files& files) {
  std::map<std::string, std::string> digests;
  for (const auto& entry : files)
    digests[entry.first] = test::Md5Hex(entry.second);
  return digests;
}

// The served files plus the committed map; `kept` are installed files the
// new version no longer lists (an update leaves them alone).
std::map<std::string, std::string> Expected(const Files& files,
                                            const std::string& version,
                                            const Files& kept = Files()) {
  Files expected = files;
  expected["version_map.txt"] = test::MapText(files, version);
  for (const auto& entry : kept) {
    if (!files.count(entry.first))
      expected[entry.first] = entry.second;
  }
  return Digests(expected);
}

std::string Narrow(const std::wstring& text) {
  return std::string(text.begin(), text.end());
}

bool Contains(const std::vector<std::string>& paths, const std::string& text) {
  return std::any_of(paths.begin(), paths.end(),
                     [&](const std::string& path) { return path.find(text) != std::string::npos; });
}

int CountContaining(const std::vector<std::string>& paths, const std::string& text) {
  return static_cast<int>(std::count_if(paths.begin(), paths.end(), [&](const std::string& path) {
    return path.find(text) != std::string::npos;
  }));
}

class PipelineFlow : public test::PipelineTest {};

// A file the maps list under one name and the game loads under another
// reaches both names.
TEST_F(PipelineFlow, RemappedFileIsPlacedUnderItsNameOnDisk) {
  const std::string listed = "TALO_Data/Resources/unity_default_resources";
  const std::string on_disk = "TALO_Data/Resources/unity default resources";
  Files v1 = Demo().v1;
  v1[listed] = "the resources";
  StartServer();
  Serve(v1, kVersion1);
  StartPipeline();
  {
    pbase::AutoLock hold(store()->lock);
    store()->pathRemapTable[L"TALO_Data/Resources/unity_default_resources"] =
        L"TALO_Data/Resources/unity default resources";
  }
  Begin(UpdatePhase::Game);
  ASSERT_TRUE(RunToRest());
  EXPECT_EQ(StateType::EnterGame, Snapshot().currentType);
  Files game = GameFiles();
  EXPECT_EQ("the resources", game[listed]);
  EXPECT_EQ("the resources", game[on_disk]);
}

// The files are in place but the version map cannot be: the install is not
// finished, and the player is told so.
TEST_F(PipelineFlow, AMapThatCannotBePlacedFailsTheApply) {
  StartServer();
  Serve(Demo().v1, kVersion1);
  ::CreateDirectoryW(game_dir().c_str(), nullptr);
  ASSERT_TRUE(::CreateDirectoryW((game_dir() + L"\\version_map.txt").c_str(), nullptr));
  StartPipeline();
  const std::wstring detail = GamePhaseFailureDetail();
  EXPECT_NE(std::wstring::npos, detail.find(L"Apply Failed( version_map.txt )")) << Narrow(detail);
}

TEST_F(PipelineFlow, FreshInstallFetchesInOrderAndCommitsTheMapLast) {
  StartServer();
  Serve(Demo().v1, kVersion1);
  StartPipeline();
  Begin(UpdatePhase::Game);

  // Until the map is committed, the game folder never claims a version.
  bool map_before_files = false;
  ASSERT_TRUE(RunUntil([&] {
    const auto now = Digests(GameFiles());
    if (now.count("version_map.txt") && now != Expected(Demo().v1, kVersion1))
      map_before_files = true;
    const int32_t type = Snapshot().currentType;
    return type == StateType::EnterGame || type == StateType::Exception;
  }));
  EXPECT_FALSE(map_before_files);
  EXPECT_EQ(StateType::EnterGame, Snapshot().currentType);
  EXPECT_EQ(Expected(Demo().v1, kVersion1), Digests(GameFiles()));
  EXPECT_FALSE(dir_.Exists(game_folder_name_ + L"\\tmp_version_map.txt"));
  EXPECT_FALSE(dir_.Exists(L"launcher\\update\\apply_list.txt"));

  // Directory service, remote map, patch probe, then the files.
  const std::vector<std::string> served = ServedPaths();
  ASSERT_GE(served.size(), 4u);
  EXPECT_NE(std::string::npos, served[0].find("/gate/get/urls"));
  EXPECT_EQ("GET /cdn/version_map.txt", served[1]);
  EXPECT_NE(std::string::npos, served[2].find("TALO.exe.patch"));
  for (size_t i = 3; i < served.size(); ++i)
    EXPECT_EQ(std::string::npos, served[i].find("patch")) << served[i];
  EXPECT_TRUE(Contains(served, "/cdn/Data/assets.pak"));
  EXPECT_FALSE(Contains(served, "empty.flag"));  // nothing to fetch for an empty file
  // Names with blanks, signs and letters of several scripts went over the
  // wire percent-encoded, each exactly once, and are in the game folder under
  // their own names (the folder is listed back through the wide API above).
  const std::vector<std::string> raw = RawServedPaths();
  for (const auto& file : Demo().v1) {
    if (file.second.empty())
      continue;
    EXPECT_EQ(1, std::count(raw.begin(), raw.end(), "/cdn/" + test::WireForm(file.first)))
        << file.first;
  }
  for (const test::WireName& name : test::kWireNames)
    EXPECT_TRUE(Demo().v1.count(name.key) || Demo().v2.count(name.key)) << name.key;

  // The main window saw the check and download progress.
  EXPECT_FALSE(Messages(LauncherMessage::kCheckProgress).empty());
  EXPECT_FALSE(Messages(LauncherMessage::kDownloadProgress).empty());
  EXPECT_TRUE(box().records().empty());
}

struct PatchCase {
  const char* name;
  const char* suffix;
};

class PatchUpdate : public PipelineFlow, public testing::WithParamInterface<PatchCase> {};

TEST_P(PatchUpdate, ReachesTheNextVersionByPatchesAndRemovesThem) {
  Install(Demo().v1, kVersion1);
  StartServer();
  Serve(Demo().v2, kVersion2, Demo().patches, kVersion1, GetParam().suffix);
  StartPipeline();
  Begin(UpdatePhase::Game);
  ASSERT_TRUE(RunToRest());

  EXPECT_EQ(StateType::EnterGame, Snapshot().currentType);
  EXPECT_EQ(Expected(Demo().v2, kVersion2, Demo().v1), Digests(GameFiles()));
  const std::vector<std::string> served = ServedPaths();
  EXPECT_TRUE(Contains(served, "/patchs/10077_1_0/patch_list.txt"));
  const std::vector<std::string> raw = RawServedPaths();
  for (const auto& patch : Demo().patches) {
    EXPECT_TRUE(Contains(served, patch.first + GetParam().suffix)) << patch.first;
    // (The executable's patch is also probed.)
    EXPECT_LE(
        1, std::count(raw.begin(), raw.end(),
                      "/cdn/patchs/10077_1_0/" + test::WireForm(patch.first) + GetParam().suffix))
        << patch.first;
    // The whole new file is never fetched when its patch is there.
    EXPECT_EQ(0, CountContaining(served, "GET /cdn/" + patch.first)) << patch.first;
  }
  EXPECT_TRUE(Contains(served, "/cdn/Data/Maps/harbour.map"));  // new: fetched whole
  // Patches and downloads are gone from the update folder.
  for (const auto& left : ReadTree(launcher_dir() + L"\\update"))
    ADD_FAILURE() << "left in the update folder: " << left.first;
}

const PatchCase kPatchCases[] = {
    {"Patch", ".patch"},
    // The probe of "TALO.exe.patch" answers 404: every patch is ".mwdiff".
    {"MwdiffWhenProbeMisses", ".mwdiff"},
};

INSTANTIATE_TEST_SUITE_P(PipelineFlow,
                         PatchUpdate,
                         testing::ValuesIn(kPatchCases),
                         [](const testing::TestParamInfo<PatchCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(PipelineFlow, PatchWithWrongOutputKeepsTheOldFileAndFails) {
  Install(Demo().v1, kVersion1);
  StartServer();
  // The patch list promises the v2 readme, but the served map expects other
  // bytes for it: the patch applies cleanly and its output must be refused.
  Files v2 = Demo().v2;
  v2["Data/readme.txt"] = std::string(700, 'x');
  Serve(v2, kVersion2, Demo().patches, kVersion1, ".patch");
  StartPipeline();
  Begin(UpdatePhase::Game);
  ASSERT_TRUE(RunToRest());

  EXPECT_EQ(StateType::Exception, Snapshot().currentType);
  EXPECT_EQ(Demo().v1.at("Data/readme.txt"),
            dir_.ReadFile(game_folder_name_ + L"\\Data\\readme.txt"));
  // The map still names the installed version.
  EXPECT_EQ(test::MapText(Demo().v1, kVersion1),
            dir_.ReadFile(game_folder_name_ + L"\\version_map.txt"));
  ASSERT_TRUE(test::WaitUntilBoxes(box(), 1));
  const auto records = box().records();
  EXPECT_EQ(L"STRING_ERROR_RETRY", records[0].msgBox.confirmButton);
  EXPECT_NE(std::wstring::npos, records[0].msgBox.detail.text.find(L"Apply Failed"));
  EXPECT_NE(std::wstring::npos, records[0].msgBox.detail.text.find(L"Data/readme.txt"));
}

TEST_F(PipelineFlow, InterruptedApplyResumesWithoutFetchingOrPatchingTwice) {
  Install(Demo().v1, kVersion1);
  StartServer();
  Serve(Demo().v2, kVersion2, Demo().patches, kVersion1, ".patch");
  ApplyUpdateState::SetFilesPerStepForTesting(2);
  StartPipeline();
  Begin(UpdatePhase::Game);
  // Stop after the first step of the apply has been recorded.
  ASSERT_TRUE(RunUntil([&] {
    ApplyList list;
    return VersionMapUtil::ReadApplyList(kApplyListPath, &list) && list.fileList.size() == 2;
  }));
  ApplyList before;
  ASSERT_TRUE(VersionMapUtil::ReadApplyList(kApplyListPath, &before));
  EXPECT_EQ(kVersion2, before.version);
  StopPipeline();
  EXPECT_EQ(test::MapText(Demo().v1, kVersion1),
            dir_.ReadFile(game_folder_name_ + L"\\version_map.txt"));

  const int64_t seq = LastSeq();
  StartPipeline();
  Begin(UpdatePhase::Game);
  ASSERT_TRUE(RunToRest());
  EXPECT_EQ(StateType::EnterGame, Snapshot().currentType);
  EXPECT_EQ(Expected(Demo().v2, kVersion2, Demo().v1), Digests(GameFiles()));
  // Only the directory, the map, the patch list and the one-byte probe of
  // the suffix: every file and patch was already there.
  for (const Json::Value& record : server_->Log(seq)) {
    const std::string path = record["path"].asString();
    const bool probe = path.find("TALO.exe.patch") != std::string::npos &&
                       record["range"].asString() == "bytes=0-0";
    EXPECT_TRUE(path.find("get/urls") != std::string::npos ||
                path.find("version_map.txt") != std::string::npos ||
                path.find("patch_list.txt") != std::string::npos || probe)
        << record["method"].asString() << " " << path << " " << record["range"].asString();
  }
  EXPECT_FALSE(dir_.Exists(L"launcher\\update\\apply_list.txt"));
}

// A launcher ended during an apply, at any moment between moving a file, its
// record on the apply list and the deletion of its patch: the update folder
// still holds every downloaded patch, some targets hold the new bytes, the
// list names some paths. The next run completes the update and leaves nothing
// in the update folder, also when a listed target no longer holds the new
// bytes (changed since, or republished) and is fetched whole instead.
struct EndedApplyCase {
  const char* name;
  // How many of the changed paths (in the apply's order) hold the new bytes,
  // and how many the list names (kAll: every one).
  size_t placed;
  size_t recorded;
};
constexpr size_t kAll = static_cast<size_t>(-1);

class EndedApply : public PipelineFlow, public testing::WithParamInterface<EndedApplyCase> {};

TEST_P(EndedApply, NextRunLeavesNoPatchBehind) {
  const EndedApplyCase& c = GetParam();
  // The paths the update changes or adds, in the map's order.
  std::vector<std::string> changed;
  for (const auto& entry : Demo().v2) {
    auto old = Demo().v1.find(entry.first);
    if (old == Demo().v1.end() || old->second != entry.second)
      changed.push_back(entry.first);
  }
  const size_t placed = std::min(c.placed, changed.size());
  const size_t recorded = std::min(c.recorded, changed.size());
  ASSERT_LT(4u, changed.size());

  Install(Demo().v1, kVersion1);
  for (size_t i = 0; i < placed; ++i)
    test::WriteTreeFile(game_dir(), changed[i], Demo().v2.at(changed[i]));
  for (const auto& patch : Demo().patches)
    test::WriteTreeFile(launcher_dir(), "update/" + patch.first + ".patch", patch.second);
  ApplyList list;
  list.version = kVersion2;
  list.fileList.assign(changed.begin(), changed.begin() + static_cast<ptrdiff_t>(recorded));
  ASSERT_TRUE(list.fileList.empty() || VersionMapUtil::WriteApplyList(kApplyListPath, list));

  StartServer();
  Serve(Demo().v2, kVersion2, Demo().patches, kVersion1, ".patch");
  StartPipeline();
  Begin(UpdatePhase::Game);
  ASSERT_TRUE(RunToRest());

  EXPECT_EQ(StateType::EnterGame, Snapshot().currentType);
  EXPECT_EQ(Expected(Demo().v2, kVersion2, Demo().v1), Digests(GameFiles()));
  for (const auto& left : ReadTree(launcher_dir() + L"\\update"))
    ADD_FAILURE() << "left in the update folder: " << left.first;
}

const EndedApplyCase kEndedApplyCases[] = {
    // Every file moved and recorded, none of the patches deleted yet: only
    // the map was left to commit.
    {"EveryFileRecorded", kAll, kAll},
    // Some recorded, one more moved before its record, the rest untouched.
    {"SomeRecordedOneMoved", 4, 3},
    // Moved, none recorded yet.
    {"MovedBeforeAnyRecord", 3, 0},
    // Every path listed, but only the first targets still hold the new bytes.
    {"ListedTargetsChangedSince", 2, kAll},
};

INSTANTIATE_TEST_SUITE_P(PipelineFlow,
                         EndedApply,
                         testing::ValuesIn(kEndedApplyCases),
                         [](const testing::TestParamInfo<EndedApplyCase>& info) {
                           return std::string(info.param.name);
                         });

// An update whose files all keep their sizes (and one large file among them):
// no installed file is read before the first file is requested; the apply
// then checks what it puts in place.
TEST_F(PipelineFlow, FirstRequestOfASameSizeUpdateGoesOutBeforeAnyFileIsRead) {
  Files v1 = Demo().v1;
  v1["Data/big.pak"] = std::string(8 * 1024 * 1024, 'a');
  Files v2;
  for (const auto& entry : v1) {
    std::string bytes = entry.second;
    for (char& c : bytes)
      c = static_cast<char>(c ^ 0x5a);
    v2[entry.first] = bytes;
  }
  Install(v1, kVersion1);
  StartServer();
  Serve(v2, kVersion2);
  StartPipeline();
  const int64_t reads_before = Pipeline::DigestReadsForTesting();
  Begin(UpdatePhase::Game);
  int64_t reads_at_first_request = -1;
  ASSERT_TRUE(RunUntil([&] {
    for (const std::string& path : ServedPaths()) {
      if (path.compare(0, 9, "GET /cdn/") == 0 &&
          path.find("version_map.txt") == std::string::npos &&
          path.find("patch") == std::string::npos) {
        reads_at_first_request = Pipeline::DigestReadsForTesting();
        return true;
      }
    }
    return false;
  }));
  EXPECT_EQ(reads_before, reads_at_first_request);
  ASSERT_TRUE(RunToRest());
  EXPECT_EQ(StateType::EnterGame, Snapshot().currentType);
  EXPECT_EQ(Expected(v2, kVersion2), Digests(GameFiles()));
}

// An ended apply had put a large file in place. Its check is read a slice per
// tick beside the downloads, shows its progress, and stands still while the
// player has paused the downloads; the file is found in place and not fetched.
TEST_F(PipelineFlow, CheckOfAnAppliedLargeFileShowsProgressAndObeysThePause) {
  const std::string big = "Data/big.pak";
  Files v1 = Demo().v1;
  Files v2 = Demo().v2;
  v1[big] = std::string(64 * 1024 * 1024, 'a');
  v2[big] = std::string(64 * 1024 * 1024, 'b');
  Install(v1, kVersion1);
  test::WriteTreeFile(game_dir(), big, v2[big]);
  test::WriteTreeFile(
      launcher_dir(), "update/apply_list.txt",
      "{\"version\": \"" + std::string(kVersion2) + "\", \"fileList\": [\"" + big + "\"]}");
  StartServer();
  Serve(v2, kVersion2);
  StartPipeline();
  Begin(UpdatePhase::Game);
  ASSERT_TRUE(RunUntil([&] { return Snapshot().currentType == StateType::DownloadFiles; }));
  OnWorker([] { DownloadManager::GetInstance().Pause(); });
  const size_t progress_before = Messages(LauncherMessage::kCheckProgress).size();
  for (int i = 0; i < 30; ++i)
    Tick();
  EXPECT_EQ(progress_before, Messages(LauncherMessage::kCheckProgress).size());
  EXPECT_EQ(StateType::DownloadFiles, Snapshot().currentType);
  OnWorker([] { DownloadManager::GetInstance().Resume(); });
  ASSERT_TRUE(RunToRest());

  EXPECT_EQ(StateType::EnterGame, Snapshot().currentType);
  EXPECT_EQ(Expected(v2, kVersion2, v1), Digests(GameFiles()));
  EXPECT_FALSE(Contains(ServedPaths(), big));
  // Several slices, rising to the end.
  std::vector<LPARAM> checked;
  for (const test::Message& message : Messages(LauncherMessage::kCheckProgress))
    checked.push_back(message.lparam);
  EXPECT_GE(std::count_if(checked.begin(), checked.end(),
                          [](LPARAM percent) { return percent > 0 && percent < 100; }),
            2);
}

// The server republishes the version of an apply that was ended, with one of
// the files that apply had already put in place changed. That file is fetched
// again, whole (its target is no longer the installed version a patch starts
// from); the other applied file still holds the map's bytes and is trusted.
struct RepublishCase {
  const char* name;
  bool patches;
};

class RepublishedVersion : public PipelineFlow,
                           public testing::WithParamInterface<RepublishCase> {};

TEST_P(RepublishedVersion, ChangedAppliedFileIsFetchedAgain) {
  const Files no_patches;
  const Files& patches = GetParam().patches ? Demo().patches : no_patches;
  Install(Demo().v1, kVersion1);
  StartServer();
  Serve(Demo().v2, kVersion2, patches, kVersion1, ".patch");
  ApplyUpdateState::SetFilesPerStepForTesting(2);
  StartPipeline();
  Begin(UpdatePhase::Game);
  // Stopped once the list names a file that has a patch.
  const std::string changed = "Data/assets.pak";
  ApplyList applied;
  ASSERT_TRUE(RunUntil([&] {
    return VersionMapUtil::ReadApplyList(kApplyListPath, &applied) &&
           std::count(applied.fileList.begin(), applied.fileList.end(), changed) == 1;
  }));
  StopPipeline();
  ASSERT_TRUE(Demo().patches.count(changed));
  ASSERT_NE(changed, applied.fileList[0]);
  const std::string kept = applied.fileList[0];

  Files republished = Demo().v2;
  republished[changed] = "republished " + changed;
  Serve(republished, kVersion2, patches, kVersion1, ".patch");
  const int64_t seq = LastSeq();
  StartPipeline();
  Begin(UpdatePhase::Game);
  ASSERT_TRUE(RunToRest());

  EXPECT_EQ(StateType::EnterGame, Snapshot().currentType);
  EXPECT_EQ(Expected(republished, kVersion2, Demo().v1), Digests(GameFiles()));
  const std::vector<std::string> served = ServedPaths(seq);
  EXPECT_EQ(1, std::count(served.begin(), served.end(), "GET /cdn/" + changed));
  EXPECT_FALSE(Contains(served, changed + ".patch"));
  EXPECT_FALSE(Contains(served, kept)) << kept;
}

const RepublishCase kRepublishCases[] = {
    {"WholeFiles", false},
    {"Patches", true},
};

INSTANTIATE_TEST_SUITE_P(PipelineFlow,
                         RepublishedVersion,
                         testing::ValuesIn(kRepublishCases),
                         [](const testing::TestParamInfo<RepublishCase>& info) {
                           return std::string(info.param.name);
                         });

// A launcher killed while it wrote the apply list leaves the list's temporary
// file behind; the next run must not keep it, also when it finds nothing left
// to apply and so never writes the list again.
struct KilledListWriteCase {
  const char* name;
  // Version 1 installed and version 2 served; else a fresh install of 1.
  bool update;
  // Every file of the served version in place already: only the map was left.
  bool files_placed;
};

class KilledListWrite : public PipelineFlow,
                        public testing::WithParamInterface<KilledListWriteCase> {};

TEST_P(KilledListWrite, LeavesNoTemporaryListBehind) {
  const KilledListWriteCase& c = GetParam();
  const Files& target = c.update ? Demo().v2 : Demo().v1;
  const std::string version = c.update ? kVersion2 : kVersion1;
  StartServer();
  if (c.update) {
    Install(Demo().v1, kVersion1);
    Serve(Demo().v2, kVersion2, Demo().patches, kVersion1, ".patch");
  } else {
    Serve(Demo().v1, kVersion1);
  }
  if (c.files_placed) {
    for (const auto& entry : target)
      test::WriteTreeFile(game_dir(), entry.first, entry.second);
  }
  test::WriteTreeFile(launcher_dir(), "update/apply_list.txt.tvl-tmp",
                      "{\n\t\"fileList\" : \n\t[\n\t\t\"Data/as");
  StartPipeline();
  Begin(UpdatePhase::Game);
  ASSERT_TRUE(RunToRest());

  EXPECT_EQ(StateType::EnterGame, Snapshot().currentType);
  EXPECT_EQ(Expected(target, version, c.update ? Demo().v1 : Files()), Digests(GameFiles()));
  for (const auto& left : ReadTree(launcher_dir() + L"\\update"))
    ADD_FAILURE() << "left in the update folder: " << left.first;
}

const KilledListWriteCase kKilledListWriteCases[] = {
    {"InstallWithEveryFilePlaced", false, true},
    {"UpdateWithFilesLeft", true, false},
};

INSTANTIATE_TEST_SUITE_P(PipelineFlow,
                         KilledListWrite,
                         testing::ValuesIn(kKilledListWriteCases),
                         [](const testing::TestParamInfo<KilledListWriteCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(PipelineFlow, DirectoryServiceErrorEndsInExceptionWithRetry) {
  StartServer(R"({"gate": {"_status": 500}})");
  StartPipeline();
  Begin(UpdatePhase::Game);
  ASSERT_TRUE(RunToRest());
  EXPECT_EQ(StateType::Exception, Snapshot().currentType);
  ASSERT_TRUE(test::WaitUntilBoxes(box(), 1));
  const auto records = box().records();
  EXPECT_EQ(L"STRING_ERROR_NOTICE", records[0].msgBox.title.text);
  EXPECT_EQ(L"STRING_CANCEL", records[0].msgBox.cancelButton);
  EXPECT_EQ(L"STRING_ERROR_RETRY", records[0].msgBox.confirmButton);
  // The request's code, its failure with the status, then the address.
  const std::wstring& detail = records[0].msgBox.detail.text;
  EXPECT_EQ(0u, detail.find(L"-2\nRequest Failed:500(")) << Narrow(detail);
  EXPECT_NE(std::wstring::npos, detail.find(L"get/urls")) << Narrow(detail);
  EXPECT_TRUE(store()->errorShown.load());
}

TEST_F(PipelineFlow, RetryFromTheErrorBoxStartsTheGamePhaseAgain) {
  StartServer(R"({"gate": {"_status": 500}})");
  StartPipeline();
  // The first box stays open until its requests are counted: the retry would
  // otherwise start on thread 1 while they are.
  box().ScriptAnswers({RecordingBox::kStayOpen});
  Begin(UpdatePhase::Game);
  ASSERT_TRUE(RunToRest());
  ASSERT_TRUE(test::WaitUntilBoxes(box(), 1));
  const int first_run = CountContaining(ServedPaths(), "get/urls");
  OnUi([this] { box().AnswerOpenBoxes(1); });
  // The retry posts a new game-phase PrepareState, which fails again.
  ASSERT_TRUE(RunUntil([&] { return box().records().size() == 2; }));
  EXPECT_EQ(2 * first_run, CountContaining(ServedPaths(), "get/urls"));
  EXPECT_TRUE(store()->enterGameAfterUpdate.load());
}

TEST_F(PipelineFlow, LongReplyBodyIsSavedToTheExceptionFolder) {
  const std::string body(300, 'z');
  StartServer(R"({"gate": {"_text": ")" + body + R"("}})");
  StartPipeline();
  Begin(UpdatePhase::Game);
  ASSERT_TRUE(RunToRest());
  EXPECT_EQ(StateType::Exception, Snapshot().currentType);
  EXPECT_EQ(body, dir_.ReadFile(L"launcher\\exception\\response.txt"));
  ASSERT_TRUE(test::WaitUntilBoxes(box(), 1));
  EXPECT_NE(std::wstring::npos,
            box().records()[0].msgBox.detail.text.find(L"exception/response.txt"));
}

// A remote version map that is no map: a short one stays in the detail as
// it is; a long one (text, or megabytes of compressed bytes nobody asked
// for) is saved whole to the exception folder, and the box names that file,
// its detail far within the report's bound.
struct NoMapCase {
  const char* name;
  std::string body;
  bool saved;
};

std::string CompressedLooking(size_t size) {
  std::string bytes = "\x1f\x8b\x08\x00";
  uint32_t x = 12345;
  while (bytes.size() < size) {
    x = x * 1664525u + 1013904223u;
    bytes.push_back(static_cast<char>(x >> 24));
  }
  return bytes;
}

class NoMapReply : public test::PipelineTest, public testing::WithParamInterface<NoMapCase> {};

TEST_P(NoMapReply, IsKeptWhenShortAndSavedWhenLong) {
  const NoMapCase& c = GetParam();
  StartServer();
  Serve(Demo().v1, kVersion1);
  ServeRaw("version_map.txt", c.body);
  StartPipeline();
  const std::wstring detail = GamePhaseFailureDetail();
  EXPECT_EQ(0u, detail.find(L"Load Failed:")) << Narrow(detail);
  EXPECT_LE(detail.size(), 1024u);
  if (c.saved) {
    EXPECT_EQ(c.body, dir_.ReadFile(L"launcher\\exception\\response.txt"));
    EXPECT_NE(std::wstring::npos, detail.find(L"exception/response.txt")) << Narrow(detail);
  } else {
    EXPECT_FALSE(dir_.Exists(L"launcher\\exception\\response.txt"));
    EXPECT_NE(std::wstring::npos,
              detail.find(L"(" + std::wstring(c.body.begin(), c.body.end()) + L")"))
        << Narrow(detail);
  }
}

INSTANTIATE_TEST_SUITE_P(
    PipelineFlow,
    NoMapReply,
    testing::Values(NoMapCase{"Short", std::string(128, 'z'), false},
                    NoMapCase{"LongText", "{\"version\": " + std::string(200000, 'z'), true},
                    NoMapCase{"CompressedBytes", CompressedLooking(2 << 20), true}),
    [](const testing::TestParamInfo<NoMapCase>& info) { return std::string(info.param.name); });

TEST_F(PipelineFlow, ShortReplyBodyStaysInTheDetail) {
  StartServer(R"({"gate": {"DlcAddr": null, "Other": 1}})");
  StartPipeline();
  Begin(UpdatePhase::Game);
  ASSERT_TRUE(RunToRest());
  EXPECT_EQ(StateType::Exception, Snapshot().currentType);
  EXPECT_FALSE(dir_.Exists(L"launcher\\exception\\response.txt"));
  ASSERT_TRUE(test::WaitUntilBoxes(box(), 1));
  EXPECT_NE(std::wstring::npos, box().records()[0].msgBox.detail.text.find(L"Invalid DlcAddr"));
}

TEST_F(PipelineFlow, LauncherPhaseFailureRestsWithoutABox) {
  StartServer(R"({"gate": {"_status": 500}})");
  StartPipeline();
  Begin(UpdatePhase::Launcher);
  ASSERT_TRUE(RunToRest());
  EXPECT_EQ(StateType::EnterGame, Snapshot().currentType);
  EXPECT_TRUE(box().records().empty());
  EXPECT_FALSE(store()->errorShown.load());
}

}  // namespace
