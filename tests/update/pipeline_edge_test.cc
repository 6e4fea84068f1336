// The update pipeline against hostile service replies, the launcher's own
// update (skin archive, executable, browser runtime and fonts) and the idle
// state's clocks.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/launcher_message.h"
#include "app/pipeline_hooks.h"
#include "app/setting_overrides.h"
#include "app/util/json_util.h"
#include "app/util/utf8_path.h"
#include "gtest/gtest.h"
#include "tests/update/pipeline_fixture.h"
#include "update/download/download_manager.h"
#include "update/state/enter_game_state.h"
#include "update/state/pipeline_support.h"
#include "update/state/state.h"

namespace {

using test::Demo;
using test::Files;
using test::kVersion1;

struct HostileCase {
  const char* name;
  // Gate reply ("" for the usual one) and the served game map ("" for the
  // demo's first version).
  const char* gate;
  const char* map;
  // Replaces the served patch list of an update from the first version.
  const char* patch_list;
  int32_t end_type;
};

const HostileCase kHostileCases[] = {
    {"TraversalKey", "",
     R"({"version": {"md5": "10077_1_0"}, "../evil.txt": {"md5": "0123456789abcdef0123456789abcdef", "size": 5}})",
     "", StateType::Exception},
    {"DeepTraversalKey", "",
     R"({"version": {"md5": "10077_1_0"}, "Data/../../../evil.txt": {"md5": "0123456789abcdef0123456789abcdef", "size": 5}})",
     "", StateType::Exception},
    {"DriveKey", "",
     R"({"version": {"md5": "10077_1_0"}, "C:/evil.txt": {"md5": "0123456789abcdef0123456789abcdef", "size": 5}})",
     "", StateType::Exception},
    {"ShareKey", "",
     R"({"version": {"md5": "10077_1_0"}, "\\\\host\\share\\evil.txt": {"md5": "0123456789abcdef0123456789abcdef", "size": 5}})",
     "", StateType::Exception},
    {"StreamKey", "",
     R"({"version": {"md5": "10077_1_0"}, "TALO.exe:evil": {"md5": "0123456789abcdef0123456789abcdef", "size": 5}})",
     "", StateType::Exception},
    {"VersionWithSeparators", "",
     R"({"version": {"md5": "10077_1_0/../../evil"}, "a.bin": {"md5": "0123456789abcdef0123456789abcdef", "size": 5}})",
     "", StateType::Exception},
    {"DigestNotHex", "",
     R"({"version": {"md5": "10077_1_0"}, "a.bin": {"md5": "0123456789abcdefXXXX456789abcdef", "size": 5}})",
     "", StateType::Exception},
    {"UppercaseDigest", "",
     R"({"version": {"md5": "10077_1_0"}, "a.bin": {"md5": "0123456789ABCDEF0123456789ABCDEF", "size": 5}})",
     "", StateType::Exception},
    {"HugeSize", "",
     R"({"version": {"md5": "10077_1_0"}, "a.bin": {"md5": "0123456789abcdef0123456789abcdef", "size": 4294967296}})",
     "", StateType::Exception},
    {"NegativeSize", "",
     R"({"version": {"md5": "10077_1_0"}, "a.bin": {"md5": "0123456789abcdef0123456789abcdef", "size": -5}})",
     "", StateType::Exception},
    {"EntryOfWrongType", "", R"({"version": {"md5": "10077_1_0"}, "a.bin": ["md5", 5]})", "",
     StateType::Exception},
    {"NotAMap", "", "[1, 2, 3]", "", StateType::Exception},
    {"DlcAddrObject", R"({"gate": {"DlcAddr": {"a": "{base}/cdn/"}}})", "", "",
     StateType::Exception},
    // A hostile map carried by the directory reply is dropped; the map is
    // fetched from the CDN instead.
    {"HostileMapInDirectoryReply",
     R"({"gate": {"DlcAddr": "{base}/cdn/", "CDN": {"version": {"md5": "10077_1_0"}, "../evil.txt": {"md5": "0123456789abcdef0123456789abcdef", "size": 5}}}})",
     "", "", StateType::EnterGame},
    // A hostile patch list means whole files.
    {"HostilePatchList", "", "",
     R"({"version": {"md5": "10077_1_0"}, "../../evil.txt": {"md5": "0123456789abcdef0123456789abcdef", "size": 5}})",
     StateType::EnterGame},
};

class HostileReply : public test::PipelineTest, public testing::WithParamInterface<HostileCase> {};

TEST_P(HostileReply, WritesNothingOutsideItsFoldersAndEndsInTheFailurePath) {
  const HostileCase& c = GetParam();
  const bool update = *c.patch_list != '\0';
  if (update)
    Install(Demo().v1, kVersion1);
  StartServer(c.gate);
  if (update) {
    Serve(Demo().v2, test::kVersion2, Demo().patches, kVersion1, ".patch");
    ServeRaw("patchs/10077_1_0/patch_list.txt", c.patch_list);
  } else {
    Serve(Demo().v1, kVersion1);
    if (*c.map)
      ServeRaw("version_map.txt", c.map);
  }
  StartPipeline();
  Begin(UpdatePhase::Game);
  ASSERT_TRUE(RunToRest());
  EXPECT_EQ(c.end_type, Snapshot().currentType);

  // Every file lies in the launcher's, the game's, the server's or the
  // server's work folder; none is named after the hostile entries.
  std::string game_prefix;
  ASSERT_TRUE(FileUtil::WideToUtf8Path(game_folder_name_ + L"/", &game_prefix));
  for (const auto& entry : ReadTree(dir_.path())) {
    const std::string& path = entry.first;
    EXPECT_TRUE(path.compare(0, 9, "launcher/") == 0 ||
                path.compare(0, game_prefix.size(), game_prefix) == 0 ||
                path.compare(0, 8, "content/") == 0 || path.compare(0, 5, "work/") == 0)
        << path;
    EXPECT_EQ(std::string::npos, path.find("evil")) << path;
  }
  // Nor above the test's folder, where a traversal of up to three levels
  // from the game or update folder would land, nor at the drive's root.
  std::wstring above = dir_.path();
  std::vector<std::wstring> outside = {L"C:\\"};
  for (int level = 0; level < 3; ++level) {
    above = above.substr(0, above.find_last_of(L"\\/"));
    outside.push_back(above + L"\\");
  }
  for (const std::wstring& folder : outside) {
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((folder + L"*evil*").c_str(), &found);
    EXPECT_EQ(INVALID_HANDLE_VALUE, search) << std::string(folder.begin(), folder.end());
    if (search != INVALID_HANDLE_VALUE)
      ::FindClose(search);
  }
  if (c.end_type == StateType::Exception) {
    // Nothing of the refused version reached the game folder.
    EXPECT_TRUE(GameFiles().empty() || update);
    EXPECT_TRUE(test::WaitUntilBoxes(box(), 1));
  }
}

INSTANTIATE_TEST_SUITE_P(Pipeline,
                         HostileReply,
                         testing::ValuesIn(kHostileCases),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                           return std::string(info.param.name);
                         });

// The launcher's own files: a new skin archive is put in place and reloaded,
// the executable, the browser runtime and the fonts wait in the update folder.
class PipelineLauncher : public test::PipelineTest {};

TEST_F(PipelineLauncher, PlacesPlainFilesAndListsTheHeldOnes) {
  const std::string old_exe = "old launcher";
  const Files installed = {{"launcher.exe", old_exe}, {"resources.zip", "old skin"}};
  for (const auto& entry : installed)
    dir_.WriteFile(L"launcher\\" + std::wstring(entry.first.begin(), entry.first.end()),
                   entry.second);
  const Files served = {{"launcher.exe", "new launcher"},
                        {"resources.zip", "new skin"},
                        {"cef/libcef.dll", "runtime"},
                        {"SourceHanSansCNBold.ttf", "font"},
                        {"notes/readme.txt", "plain file"},
                        {"notes/Zürich ключ #1+游戏.txt", "plain file, named in three scripts"},
                        {"cef/locales/日本語 50%.pak", "runtime part"}};
  Json::Value local(Json::objectValue);
  local["version"] = "1.0.0";
  for (const auto& entry : installed) {
    local["list"][entry.first]["md5"] = test::Md5Hex(entry.second);
    local["list"][entry.first]["size"] = static_cast<int>(entry.second.size());
  }
  dir_.WriteFile(L"launcher\\launcher_version_map.txt", JsonUtil::ToStyledText(local));
  StartServer();
  Serve(Files(), kVersion1);
  Json::Value remote(Json::objectValue);
  remote["version"] = "1.0.1";
  for (const auto& entry : served) {
    ServeRaw(entry.first, entry.second);
    remote["list"][entry.first]["md5"] = test::Md5Hex(entry.second);
    remote["list"][entry.first]["size"] = static_cast<int>(entry.second.size());
  }
  ServeRaw("launcher_version_map.txt", JsonUtil::ToStyledText(remote));

  StartPipeline();
  Begin(UpdatePhase::Launcher);
  ASSERT_TRUE(RunUntil([&] { return Snapshot().currentType == StateType::ApplyUpdate; }));
  EXPECT_EQ(1, store()->skinArchiveChanged.load());
  ASSERT_TRUE(RunToRest());
  EXPECT_EQ(StateType::EnterGame, Snapshot().currentType);

  EXPECT_EQ("new skin", dir_.ReadFile(L"launcher\\resources.zip"));
  EXPECT_EQ("plain file", dir_.ReadFile(L"launcher\\notes\\readme.txt"));
  EXPECT_EQ("plain file, named in three scripts",
            dir_.ReadFile(L"launcher\\notes\\Zürich ключ #1+游戏.txt"));
  EXPECT_EQ("runtime part", dir_.ReadFile(L"launcher\\update\\cef\\locales\\日本語 50%.pak"));
  EXPECT_EQ(old_exe, dir_.ReadFile(L"launcher\\launcher.exe"));
  EXPECT_EQ("new launcher", dir_.ReadFile(L"launcher\\update\\launcher.exe"));
  EXPECT_EQ("runtime", dir_.ReadFile(L"launcher\\update\\cef\\libcef.dll"));
  EXPECT_FALSE(dir_.Exists(L"launcher\\cef\\libcef.dll"));
  EXPECT_TRUE(store()->launcherExeUpdatePending.load());
  EXPECT_TRUE(store()->cefUpdatePending.load());
  EXPECT_TRUE(store()->fontUpdatePending.load());
  Json::Value list;
  ASSERT_TRUE(JsonUtil::Parse(dir_.ReadFile(L"launcher\\update\\cef_update.txt"), &list, nullptr));
  ASSERT_EQ(2u, list.size());
  EXPECT_EQ("cef/libcef.dll", list[0].asString());
  EXPECT_EQ("cef/locales/日本語 50%.pak", list[1].asString());
  ASSERT_TRUE(JsonUtil::Parse(dir_.ReadFile(L"launcher\\update\\font_update.txt"), &list, nullptr));
  EXPECT_EQ("SourceHanSansCNBold.ttf", list[0].asString());
  EXPECT_EQ(JsonUtil::ToStyledText(remote), dir_.ReadFile(L"launcher\\launcher_version_map.txt"));
  // The skin was reloaded before the flow came to rest.
  EXPECT_EQ(0, store()->skinArchiveChanged.load());
  // The idle state asks for the restart once.
  ASSERT_TRUE(test::WaitUntilBoxes(box(), 1));
  EXPECT_EQ(L"STRING_UPDATE_LAUNCHER", box().records()[0].msgBox.content.text);
  EXPECT_FALSE(store()->launcherUpdatePromptDue.load());
}

// An ended launcher apply had put a patched file in place but not yet its
// map: the next run finds the file in place and deletes the patch it left.
TEST_F(PipelineLauncher, FileAlreadyInPlaceLeavesNoPatch) {
  const std::string exe = "launcher";
  const std::string patch = "patch bytes of the notes";
  dir_.WriteFile(L"launcher\\launcher.exe", exe);
  dir_.WriteFile(L"launcher\\notes\\readme.txt", "new notes");
  dir_.WriteFile(L"launcher\\update\\notes\\readme.txt.patch", patch);
  auto map_text = [](const std::string& version, const Files& files) {
    Json::Value map(Json::objectValue);
    map["version"] = version;
    for (const auto& entry : files) {
      map["list"][entry.first]["md5"] = test::Md5Hex(entry.second);
      map["list"][entry.first]["size"] = static_cast<int>(entry.second.size());
    }
    return JsonUtil::ToStyledText(map);
  };
  dir_.WriteFile(L"launcher\\launcher_version_map.txt",
                 map_text("1.0.0", {{"launcher.exe", exe}, {"notes/readme.txt", "old notes"}}));
  StartServer();
  Serve(Files(), kVersion1);
  const std::string remote =
      map_text("1.0.1", {{"launcher.exe", exe}, {"notes/readme.txt", "new notes"}});
  ServeRaw("launcher_version_map.txt", remote);
  ServeRaw("notes/readme.txt", "new notes");
  ServeRaw("patchs/1_0_0/patch_list.txt", map_text("1.0.0", {{"notes/readme.txt", patch}}));
  ServeRaw("patchs/1_0_0/notes/readme.txt.patch", patch);

  StartPipeline();
  Begin(UpdatePhase::Launcher);
  ASSERT_TRUE(RunToRest());
  EXPECT_EQ(StateType::EnterGame, Snapshot().currentType);
  EXPECT_EQ("new notes", dir_.ReadFile(L"launcher\\notes\\readme.txt"));
  EXPECT_EQ(remote, dir_.ReadFile(L"launcher\\launcher_version_map.txt"));
  EXPECT_FALSE(dir_.Exists(L"launcher\\update\\notes\\readme.txt.patch"));
}

struct IntervalCase {
  int32_t refresh_minutes;
  int32_t update_minutes;
  uint32_t refresh_ms;
  uint32_t recheck_ms;
  uint32_t poll_ms;
};

TEST(PipelineIdle, PeriodsFollowTheOverrides) {
  const IntervalCase cases[] = {
      {0, 0, 28800000u, 43200000u, 1860000u},   {100, 100, 28800000u, 43200000u, 1860000u},
      {1, 5, 60000u, 300000u, 360000u},         {99, 99, 5940000u, 5940000u, 6000000u},
      {-1, -7, 28800000u, 43200000u, 1860000u},
  };
  for (const IntervalCase& c : cases) {
    SettingOverrides overrides;
    overrides.RefreshInterval = c.refresh_minutes;
    overrides.UpdateInterval = c.update_minutes;
    EXPECT_EQ(c.refresh_ms, EnterGameState::RefreshIntervalMs(overrides)) << c.refresh_minutes;
    EXPECT_EQ(c.recheck_ms, EnterGameState::RecheckIntervalMs(overrides)) << c.update_minutes;
    EXPECT_EQ(c.poll_ms, EnterGameState::PollIntervalMs(overrides)) << c.update_minutes;
  }
}

// The pipeline on a clock the test moves (now_, in milliseconds).
class IdleClocks : public test::PipelineTest {
 protected:
  void SetUp() override {
    PipelineTest::SetUp();
    Pipeline::SetClockForTesting([this] { return now_; });
  }

  // Version 1 installed and served, the pipeline started, refreshing every
  // minute and checking for updates every five.
  void StartInstalledOnShortPeriods() {
    Install(Demo().v1, kVersion1);
    StartServer();
    Serve(Demo().v1, kVersion1);
    StartPipeline();
    pbase::AutoLock hold(store()->lock);
    store()->settingOverrides.RefreshInterval = 1;
    store()->settingOverrides.UpdateInterval = 5;
  }

  uint32_t now_ = 1000;
};

TEST_F(IdleClocks, RefreshRecheckAndPollRunOnTheirPeriods) {
  StartInstalledOnShortPeriods();
  Begin(UpdatePhase::Game);
  ASSERT_TRUE(RunToRest());
  ASSERT_EQ(StateType::EnterGame, Snapshot().currentType);
  auto refreshes = [&] { return Messages(LauncherMessage::kPeriodicRefresh).size(); };
  auto polls = [&] {
    const std::vector<std::string> paths = ServedPaths();
    return std::count_if(paths.begin(), paths.end(), [](const std::string& path) {
      return path.find("pre_download") != std::string::npos;
    });
  };
  Tick();
  EXPECT_EQ(0u, refreshes());

  now_ = 61000;
  Tick();
  Tick();
  EXPECT_EQ(1u, refreshes());
  now_ = 120999;
  Tick();
  EXPECT_EQ(1u, refreshes());
  now_ = 121000;
  Tick();
  EXPECT_EQ(2u, refreshes());

  // Five minutes after the idle state began: the launcher check, no poll yet.
  now_ = 300999;
  Tick();
  EXPECT_EQ(StateType::EnterGame, Snapshot().currentType);
  now_ = 301000;
  Tick();
  OnWorker([] {});  // the start the tick posted to the worker
  EXPECT_EQ(StateType::Prepare, Snapshot().currentType);
  EXPECT_EQ(UpdatePhase::Launcher, Snapshot().currentPhase);
  ASSERT_TRUE(RunToRest());
  EXPECT_EQ(0, polls());

  // Six minutes after the last idle state began (its poll clock starts at 0).
  now_ = 359999;
  Tick();
  EXPECT_EQ(0, polls());
  now_ = 360000;
  Tick();
  // One poll (the service's 404 is asked again on each base address try).
  const auto polled = polls();
  EXPECT_LT(0, polled);
  // The chain ran to its end: directory, game map, status to the window.
  const std::vector<std::string> paths = ServedPaths();
  EXPECT_NE(std::string::npos, paths.back().find("version_map.txt"));
  EXPECT_FALSE(Messages(LauncherMessage::kPreDownloadStatus).empty());
  Tick();
  EXPECT_EQ(polled, polls());
}

void NoteFileDone(int32_t, int32_t, std::string, std::string) {}

// What the worker is told after a tick: how long it may sleep. Only the idle
// state with nothing beside it lets it sleep, and then exactly until the
// first of its clocks is due.
TEST_F(IdleClocks, TheWorkerRestsUntilTheNextClockUnlessSomethingHasWork) {
  StartInstalledOnShortPeriods();
  auto rest = [&] {
    uint32_t ms = 0;
    OnWorker([&] { ms = PipelineHooks::WorkerRestMs(store()); });
    return ms;
  };
  Begin(UpdatePhase::Game);
  EXPECT_EQ(0u, rest()) << "an update under way";
  ASSERT_TRUE(RunToRest());
  ASSERT_EQ(StateType::EnterGame, Snapshot().currentType);
  Tick();  // the poll, due at once, runs to its end inside the tick

  // Entered at 1000: the refresh (process-wide clock, from 0) is due at
  // 60000, the re-check at 301000, the poll (polled at 1000) at 361000.
  struct Moment {
    uint32_t now;
    uint32_t rest;
  };
  const Moment moments[] = {
      {1000, 59000},
      {59999, 1},
      {60000, 60000},   // refreshed: the next in a minute
      {290000, 11000},  // refreshed; the re-check is nearer
  };
  for (const Moment& m : moments) {
    now_ = m.now;
    Tick();
    EXPECT_EQ(m.rest, rest()) << m.now;
  }

  // Work beside the idle state: a queued analytics event until it is sent.
  const std::string track = server_->base() + "/track/json_track";
  OnWorker([&] { DownloadManager::GetInstance().ReportEvent("{}", track, false); });
  EXPECT_EQ(0u, rest());
  Tick();
  EXPECT_EQ(11000u, rest());

  // A transfer, until it has ended.
  const std::string name = Demo().v1.begin()->first;
  const std::string& bytes = Demo().v1.begin()->second;
  const std::string local = "probe.bin";  // in the launcher folder, the current one
  OnWorker([&] {
    DownloadManager& manager = DownloadManager::GetInstance();
    manager.UseCdnUrls();
    manager.DownloadFile(name, local, test::Md5Hex(bytes), static_cast<int32_t>(bytes.size()),
                         &NoteFileDone, 0);
  });
  EXPECT_EQ(0u, rest());
  EXPECT_TRUE(RunUntil([&] { return rest() != 0; }));
  EXPECT_EQ(11000u, rest());

  // The re-check's time: the tick starts the launcher's check, and the flow
  // is busy again.
  now_ = 301000;
  Tick();
  OnWorker([] {});
  EXPECT_EQ(StateType::Prepare, Snapshot().currentType);
  EXPECT_EQ(0u, rest());
}

TEST_F(IdleClocks, NoPollWithoutAnInstalledGame) {
  StartServer(R"({"gate": {"DlcAddr": ["{base}/cdn/"]}})");
  StartPipeline();
  OnWorker([this] { store()->SetState(StatePtr(new EnterGameState())); });
  now_ = 1000000;
  Tick();
  Tick();
  for (const std::string& path : ServedPaths())
    EXPECT_EQ(std::string::npos, path.find("pre_download")) << path;
}

}  // namespace
