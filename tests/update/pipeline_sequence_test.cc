// Which states a run of the update pipeline passes through, against the
// development server: the server's patch option, a directory reply that
// carries the remote map, a launcher phase with nothing to do, a short disk
// and the player's answer to it, a skin archive the launcher map no longer
// lists, the launcher-update prompts, the game start refused, the local map
// rebuilt by hashing, and the server options of the launcher's directory
// reply.
//
// Each run records the current state (type and phase) between worker ticks;
// a state switches at most once per tick or posted task, so the record is the
// whole sequence. The idle state's clock stands still, so no refresh,
// re-check or pre-download poll joins a run.
#include <windows.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/game_launcher.h"
#include "app/launcher_message.h"
#include "app/util/json_util.h"
#include "base/thread_registry.h"
#include "gtest/gtest.h"
#include "tests/base/thread_test_util.h"
#include "tests/update/pipeline_fixture.h"
#include "update/state/pipeline_support.h"
#include "update/state/state.h"

namespace {

using test::Demo;
using test::Files;
using test::kVersion1;
using test::kVersion2;

constexpr DWORD kGuardMs = 30000;
// Starts the game phase as the player's "play" does (the game starts at its
// end) instead of a bare game-phase run.
constexpr int32_t kPlay = -1;

constexpr char kUpdateTrace[] =
    "Prepare/1 RequestRemote/1 CheckVersion/1 RequestPatch/1 DownloadFiles/1 ApplyUpdate/1 "
    "EnterGame";
constexpr char kWholeFileTrace[] =
    "Prepare/1 RequestRemote/1 CheckVersion/1 DownloadFiles/1 ApplyUpdate/1 EnterGame";
constexpr char kCurrentGameTrace[] = "Prepare/1 RequestRemote/1 CheckVersion/1 EnterGame";
constexpr char kCurrentLauncherTrace[] = "Prepare/0 RequestRemote/0 CheckVersion/0 EnterGame";
constexpr char kLauncherUpdateTrace[] =
    "Prepare/0 RequestRemote/0 CheckVersion/0 RequestPatch/0 DownloadFiles/0 ApplyUpdate/0 "
    "EnterGame";

std::string StepName(const PublishedStateInfo& info) {
  static const char* const kNames[] = {
      "None",          "Prepare",     "RequestRemote", "CheckVersion", "RequestPatch",
      "DownloadFiles", "ApplyUpdate", "EnterGame",     "Exception",    "PreDownload"};
  const int32_t type = info.currentType;
  const std::string name =
      type >= 0 && type <= StateType::PreDownload ? kNames[type] : std::to_string(type);
  // The two resting states belong to no phase of their own.
  if (type == StateType::EnterGame || type == StateType::Exception)
    return name;
  return name + "/" + std::to_string(info.currentPhase);
}

std::map<std::string, std::string> Digests(const Files& files) {
  std::map<std::string, std::string> digests;
  for (const auto& entry : files)
    digests[entry.first] = test::Md5Hex(entry.second);
  return digests;
}

// `files` over `kept` (installed files the new version no longer lists stay).
Files Over(const Files& files, const Files& kept) {
  Files merged = files;
  for (const auto& entry : kept)
    merged.insert(entry);
  return merged;
}

Json::Value ParseJson(const std::string& text) {
  Json::Value value;
  JsonUtil::Parse(text, &value, nullptr);
  return value;
}

// The launcher's own map: a version text and a "list" of files.
std::string LauncherMapText(const Files& files, const std::string& version) {
  Json::Value root(Json::objectValue);
  root["version"] = version;
  root["list"] = Json::Value(Json::objectValue);
  for (const auto& entry : files) {
    root["list"][entry.first]["md5"] = test::Md5Hex(entry.second);
    root["list"][entry.first]["size"] = static_cast<Json::Int>(entry.second.size());
  }
  return JsonUtil::ToStyledText(root);
}

// A directory reply whose "Others" value is `others` (JSON as the service
// description gives it: an object is sent as text, a string as it is).
std::string GateWithOthers(const std::string& others) {
  return R"({"gate": {"DlcAddr": ["{base}/cdn/"], "Others": )" + others + "}}";
}

class SequenceTest : public test::PipelineTest {
 protected:
  void SetUp() override {
    PipelineTest::SetUp();
    Pipeline::SetClockForTesting([] { return 1000u; });
  }

  void TearDown() override {
    PipelineTest::TearDown();
    if (game_mutex_)
      ::CloseHandle(game_mutex_);
  }

  void InstallLauncher(const Files& files, const std::string& version) {
    for (const auto& entry : files)
      test::WriteTreeFile(launcher_dir(), entry.first, entry.second);
    test::WriteTreeFile(launcher_dir(), "launcher_version_map.txt",
                        LauncherMapText(files, version));
  }

  // Adds the launcher's files and map to the served content (after Serve,
  // which replaces the content).
  void ServeLauncher(const Files& files, const std::string& version) {
    for (const auto& entry : files)
      ServeRaw(entry.first, entry.second);
    ServeRaw("launcher_version_map.txt", LauncherMapText(files, version));
  }

  // A game short of space: every drive has 1 GiB free.
  void MakeDiskShort() {
    store()->freeSpaceQuery = [](const std::wstring&, uint64_t* free_bytes) {
      *free_bytes = 1ull << 30;
      return true;
    };
  }

  void Observe() {
    const std::string step = StepName(Snapshot());
    if (trace_.empty() || trace_.back() != step)
      trace_.push_back(step);
  }

  bool AtRest() {
    const int32_t type = Snapshot().currentType;
    return type == StateType::EnterGame || type == StateType::Exception;
  }

  // The next boxes stay open until the flow has been seen resting with them;
  // then each gets its answer from `answers`, in order.
  void HoldAnswers(const std::vector<int32_t>& answers) {
    held_answers_.assign(answers.begin(), answers.end());
    box().ScriptAnswers(std::vector<int32_t>(answers.size(), RecordingBox::kStayOpen));
  }

  // Ticks until the flow rests with `boxes` boxes shown, their answers run on
  // thread 0 and what those posted to the worker run, and the flow still
  // rests afterwards.
  bool Settle(size_t boxes) {
    size_t answered = 0;
    for (int round = 0; round < 16; ++round) {
      if (!RunUntil([this] {
            Observe();
            return AtRest();
          })) {
        return false;
      }
      if (!test::WaitUntilBoxes(box(), std::min(boxes, answered + 1)))
        return false;
      if (box().open_count() > 0 && !held_answers_.empty()) {
        const int32_t answer = held_answers_.front();
        held_answers_.pop_front();
        ++answered;
        OnUi([this, answer] { box().AnswerOpenBoxes(answer); });
      }
      // A box posts its answer while it is shown: the second round runs it.
      OnUi([] {});
      OnUi([] {});
      OnWorker([] {});
      Observe();
      if (AtRest() && box().records().size() >= boxes && box().open_count() == 0)
        return true;
    }
    return false;
  }

  // Starts a run of `phase` (or kPlay) and settles it; false at the guard.
  bool RunPhase(int32_t phase, size_t boxes = 0) {
    trace_.clear();
    if (phase == kPlay) {
      store()->StartGameUpdate(true, false);
      OnWorker([] {});
    } else {
      Begin(phase);
    }
    Observe();
    return Settle(boxes);
  }

  std::string Trace() const {
    std::string text;
    for (const std::string& step : trace_)
      text += (text.empty() ? "" : " ") + step;
    return text;
  }

  // Requests from `since` on whose path starts with `prefix`.
  std::vector<std::string> ServedStartingWith(const std::string& prefix, int64_t since) {
    std::vector<std::string> found;
    for (const std::string& path : ServedPaths(since)) {
      if (path.compare(0, prefix.size(), prefix) == 0)
        found.push_back(path);
    }
    return found;
  }

  bool Fetched(const std::string& relative, int64_t since) {
    const std::vector<std::string> paths = ServedPaths(since);
    return std::find(paths.begin(), paths.end(), "GET /cdn/" + relative) != paths.end();
  }

  std::string LocalGameVersion() {
    pbase::AutoLock hold(store()->lock);
    return store()->localGameVersion;
  }

  std::string LauncherVersion() {
    pbase::AutoLock hold(store()->lock);
    return store()->launcherVersion;
  }

  // The game's instance mutex, as a running game holds it. A test that ran
  // just before may have ended a game or held the mutex itself: Wine frees a
  // named object a moment after the process that held it has ended, so an
  // existing mutex is waited out for a while before it counts as a game from
  // elsewhere.
  void HoldGameInstance() {
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 200; ++attempt) {
      ::SetLastError(ERROR_SUCCESS);
      game_mutex_ = ::CreateMutexW(nullptr, TRUE, GameLaunch::kInstanceMutexName);
      ASSERT_NE(nullptr, game_mutex_);
      error = ::GetLastError();
      if (error != ERROR_ALREADY_EXISTS)
        return;
      ::CloseHandle(game_mutex_);
      game_mutex_ = nullptr;
      ::Sleep(50);
    }
    FAIL() << "a game from elsewhere is running";
  }

  std::vector<std::string> trace_;
  std::deque<int32_t> held_answers_;
  HANDLE game_mutex_ = nullptr;
};

// Runs whose states follow from the server, the disk and the player

class SequenceFlow;

struct SequenceCase {
  const char* name;
  // Sets up the server, the content and the installed files, and starts the
  // pipeline (with any earlier run the case needs).
  void (SequenceFlow::*arrange)();
  int32_t phase;
  std::vector<int32_t> answers;
  size_t boxes;
  const char* trace;
  // What the run left behind; requests are counted from `since_`.
  void (SequenceFlow::*check)();
};

class SequenceFlow : public SequenceTest, public testing::WithParamInterface<SequenceCase> {
 public:
  // A game at the first version, the second served with its patches.
  void ArrangeUpdate() {
    Install(Demo().v1, kVersion1);
    StartServer();
    Serve(Demo().v2, kVersion2, Demo().patches, kVersion1);
    ServeLauncher({{"notes.txt", "notes"}}, "1.0.0");
    InstallLauncher({{"notes.txt", "notes"}}, "1.0.0");
    StartPipeline();
  }

  // The launcher phase runs first, as at start-up, and takes the server's
  // patch option from its directory reply.
  void ArrangeUpdateAfterLauncherPhase() {
    ArrangeUpdate();
    ASSERT_TRUE(RunPhase(UpdatePhase::Launcher));
    ASSERT_EQ(kCurrentLauncherTrace, Trace());
    ASSERT_EQ(patch_option_, store()->patchOption.load());
  }

  void ArrangePatchOptionZero() {
    patch_option_ = 0;
    ArrangeUpdateAfterLauncherPhase();
  }

  void ArrangePatchOptionOne() {
    patch_option_ = 1;
    ArrangeUpdateAfterLauncherPhase();
  }

  void ArrangeRemoteMapInReply() {
    Install(Demo().v1, kVersion1);
    Json::Value description;
    description["gate"]["DlcAddr"].append("{base}/cdn/");
    description["gate"]["CDN"] = ParseJson(test::MapText(Demo().v2, kVersion2));
    StartServer(JsonUtil::ToStyledText(description));
    Serve(Demo().v2, kVersion2, Demo().patches, kVersion1);
    StartPipeline();
  }

  void ArrangeLauncherCurrent() {
    const Files files = {{"notes.txt", "notes"}, {"resources.zip", "skin"}};
    InstallLauncher(files, "1.0.0");
    StartServer();
    Serve(Files(), kVersion1);
    // A new version text over the same files.
    ServeLauncher(files, "1.0.1");
    StartPipeline();
  }

  void ArrangeSkinArchiveDropped() {
    InstallLauncher({{"notes.txt", "notes"}, {"resources.zip", "skin"}}, "1.0.0");
    StartServer();
    Serve(Files(), kVersion1);
    ServeLauncher({{"notes.txt", "notes"}}, "1.0.1");
    StartPipeline();
  }

  void ArrangeSkinArchiveDroppedWithUpdates() {
    InstallLauncher({{"notes.txt", "notes"}, {"resources.zip", "skin"}}, "1.0.0");
    StartServer();
    Serve(Files(), kVersion1);
    ServeLauncher({{"notes.txt", "new notes"}}, "1.0.1");
    StartPipeline();
  }

  void ArrangeDiskShortUpdate() {
    ArrangeUpdate();
    MakeDiskShort();
  }

  void ArrangeDiskShortInstall() {
    StartServer();
    Serve(Demo().v1, kVersion1);
    StartPipeline();
    MakeDiskShort();
  }

  // A new launcher executable is served; none lies in the launcher folder,
  // so a restart has no copy to start.
  void ArrangeLauncherUpdate(const char* force) {
    InstallLauncher({{"notes.txt", "notes"}}, "1.0.0");
    StartServer(GateWithOthers(R"({"DlcAddr": ["{base}/cdn/"], "ForceUpdateLauncher": )" +
                               std::string(force) + "}"));
    Serve(Files(), kVersion1);
    ServeLauncher({{"notes.txt", "notes"}, {"launcher.exe", "new launcher"}}, "1.0.1");
    StartPipeline();
  }
  void ArrangeForcedLauncherUpdate() { ArrangeLauncherUpdate(R"("1")"); }
  void ArrangeOptionalLauncherUpdate() { ArrangeLauncherUpdate(R"("")"); }

  void CheckUpdatedByWholeFiles() {
    EXPECT_EQ(Digests(Over(Demo().v2, Demo().v1)), Digests(GameFilesWithoutMap()));
    EXPECT_EQ(kVersion2, LocalGameVersion());
    for (const auto& patch : Demo().patches)
      EXPECT_TRUE(Fetched(patch.first, since_)) << patch.first;
    // Only the probe of the executable's patch asks for anything under
    // "patchs": no patch list, no patch.
    for (const std::string& path : ServedPaths(since_)) {
      if (path.find("patchs/") != std::string::npos) {
        EXPECT_NE(std::string::npos, path.find("/TALO.exe.patch")) << path;
      }
    }
  }

  void CheckUpdatedByPatches() {
    EXPECT_EQ(Digests(Over(Demo().v2, Demo().v1)), Digests(GameFilesWithoutMap()));
    EXPECT_EQ(kVersion2, LocalGameVersion());
    EXPECT_TRUE(Fetched("patchs/10077_1_0/patch_list.txt", since_));
    for (const auto& patch : Demo().patches) {
      EXPECT_TRUE(Fetched("patchs/10077_1_0/" + patch.first + ".patch", since_)) << patch.first;
      EXPECT_FALSE(Fetched(patch.first, since_)) << patch.first;
    }
  }

  void CheckUpdatedFromTheReplysMap() {
    CheckUpdatedByPatches();
    EXPECT_FALSE(Fetched("version_map.txt", since_));
    // The committed map is the one the reply carried.
    const Json::Value map = ParseJson(dir_.ReadFile(game_folder_name_ + L"\\version_map.txt"));
    EXPECT_EQ(kVersion2, map["version"]["md5"].asString());
    EXPECT_EQ(ParseJson(test::MapText(Demo().v2, kVersion2)), map);
    EXPECT_FALSE(dir_.Exists(game_folder_name_ + L"\\tmp_version_map.txt"));
  }

  void CheckLauncherMapTaken() {
    EXPECT_EQ(LauncherMapText({{"notes.txt", "notes"}, {"resources.zip", "skin"}}, "1.0.1"),
              dir_.ReadFile(L"launcher\\launcher_version_map.txt"));
    EXPECT_FALSE(dir_.Exists(L"launcher\\tmp_launcher_version_map.txt"));
    EXPECT_EQ("1.0.1", LauncherVersion());
    EXPECT_EQ("skin", dir_.ReadFile(L"launcher\\resources.zip"));
    EXPECT_EQ(std::vector<std::string>{"GET /cdn/launcher_version_map.txt"},
              ServedStartingWith("GET /cdn/", since_));
    EXPECT_FALSE(store()->launcherExeUpdatePending.load());
    EXPECT_EQ(0, store()->skinArchiveChanged.load());
  }

  void CheckSkinArchiveRemoved() {
    EXPECT_FALSE(dir_.Exists(L"launcher\\resources.zip"));
    // Set to -1 when the archive went; the reload clears it before the idle
    // state is set.
    EXPECT_EQ(0, store()->skinArchiveChanged.load());
    EXPECT_EQ("1.0.1", LauncherVersion());
  }

  void CheckSkinArchiveRemovedAndUpdated() {
    CheckSkinArchiveRemoved();
    EXPECT_EQ("new notes", dir_.ReadFile(L"launcher\\notes.txt"));
  }

  void ExpectDiskBox() {
    const auto records = box().records();
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(L"STRING_ERROR_NOTICE", records[0].msgBox.title.text);
    EXPECT_EQ(L"STRING_CANCEL", records[0].msgBox.cancelButton);
    EXPECT_EQ(L"STRING_DOWNLOAD_CONTINUE", records[0].msgBox.confirmButton);
  }

  void CheckDiskShortContinuedUpdate() {
    ExpectDiskBox();
    CheckUpdatedByPatches();
  }

  void CheckDiskShortContinuedInstall() {
    ExpectDiskBox();
    EXPECT_EQ(Digests(Demo().v1), Digests(GameFilesWithoutMap()));
    EXPECT_EQ(kVersion1, LocalGameVersion());
  }

  void CheckDiskShortCancelled() {
    // The flow waits in the failure state: no error report of its own, no
    // download, the game as it was.
    for (int i = 0; i < 5; ++i)
      Tick();
    EXPECT_EQ(StateType::Exception, Snapshot().currentType);
    ExpectDiskBox();
    EXPECT_TRUE(store()->errorShown.load());
    EXPECT_EQ(std::vector<std::string>{"GET /cdn/version_map.txt"},
              ServedStartingWith("GET /cdn/", since_));
    Files game = GameFilesWithoutMap();
    // The fetched map waits beside the installed one for a later run.
    EXPECT_EQ(test::MapText(Demo().v2, kVersion2), game["tmp_version_map.txt"]);
    game.erase("tmp_version_map.txt");
    EXPECT_EQ(Digests(Demo().v1), Digests(game));
    EXPECT_EQ(test::MapText(Demo().v1, kVersion1),
              dir_.ReadFile(game_folder_name_ + L"\\version_map.txt"));
  }

  void ExpectLauncherPrompt(bool forced) {
    const auto records = box().records();
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(L"STRING_UPDATE_NOTICE", records[0].msgBox.title.text);
    EXPECT_EQ(L"STRING_UPDATE_LAUNCHER", records[0].msgBox.content.text);
    EXPECT_EQ(forced ? L"" : L"STRING_CANCEL", records[0].msgBox.cancelButton);
    EXPECT_EQ(L"STRING_CONFIRM", records[0].msgBox.confirmButton);
    EXPECT_FALSE(Messages(LauncherMessage::kShowMainWindow).empty());
    EXPECT_FALSE(store()->launcherUpdatePromptDue.load());
    EXPECT_EQ("new launcher", dir_.ReadFile(L"launcher\\update\\launcher.exe"));
  }

  // The restart closes the main window and hands the waiting executable to
  // the replacement copy.
  void ExpectRestart() {
    const HWND window = store()->GetMainWindow();
    const ULONGLONG end = ::GetTickCount64() + kGuardMs;
    while (::IsWindow(window) && ::GetTickCount64() < end)
      ::Sleep(10);
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_FALSE(store()->launcherExeUpdatePending.load());
  }

  void CheckForcedPromptRestarted() {
    ExpectLauncherPrompt(true);
    ExpectRestart();
  }

  void CheckOptionalPromptRestarted() {
    ExpectLauncherPrompt(false);
    ExpectRestart();
  }

  void CheckOptionalPromptDeclined() {
    ExpectLauncherPrompt(false);
    OnUi([] {});
    EXPECT_TRUE(::IsWindow(store()->GetMainWindow()));
    EXPECT_TRUE(store()->launcherExeUpdatePending.load());
  }

  Files GameFilesWithoutMap() {
    Files files = GameFiles();
    files.erase("version_map.txt");
    return files;
  }

  int64_t since_ = 0;
};

const SequenceCase kSequenceCases[] = {
    {"PatchOptionZeroFetchesWholeFiles",
     &SequenceFlow::ArrangePatchOptionZero,
     UpdatePhase::Game,
     {},
     0,
     kWholeFileTrace,
     &SequenceFlow::CheckUpdatedByWholeFiles},
    {"PatchOptionOnePatches",
     &SequenceFlow::ArrangePatchOptionOne,
     UpdatePhase::Game,
     {},
     0,
     kUpdateTrace,
     &SequenceFlow::CheckUpdatedByPatches},
    {"RemoteMapInTheDirectoryReply",
     &SequenceFlow::ArrangeRemoteMapInReply,
     UpdatePhase::Game,
     {},
     0,
     "Prepare/1 CheckVersion/1 RequestPatch/1 DownloadFiles/1 ApplyUpdate/1 EnterGame",
     &SequenceFlow::CheckUpdatedFromTheReplysMap},
    {"LauncherWithNothingToUpdate",
     &SequenceFlow::ArrangeLauncherCurrent,
     UpdatePhase::Launcher,
     {},
     0,
     kCurrentLauncherTrace,
     &SequenceFlow::CheckLauncherMapTaken},
    {"SkinArchiveLeftTheLauncherMap",
     &SequenceFlow::ArrangeSkinArchiveDropped,
     UpdatePhase::Launcher,
     {},
     0,
     kCurrentLauncherTrace,
     &SequenceFlow::CheckSkinArchiveRemoved},
    {"SkinArchiveLeftTheLauncherMapBesideUpdates",
     &SequenceFlow::ArrangeSkinArchiveDroppedWithUpdates,
     UpdatePhase::Launcher,
     {},
     0,
     kLauncherUpdateTrace,
     &SequenceFlow::CheckSkinArchiveRemovedAndUpdated},
    {"DiskShortContinued",
     &SequenceFlow::ArrangeDiskShortUpdate,
     UpdatePhase::Game,
     {1},
     1,
     "Prepare/1 RequestRemote/1 CheckVersion/1 Exception RequestPatch/1 DownloadFiles/1 "
     "ApplyUpdate/1 EnterGame",
     &SequenceFlow::CheckDiskShortContinuedUpdate},
    // Nothing installed: no version to patch from.
    {"DiskShortContinuedOnInstall",
     &SequenceFlow::ArrangeDiskShortInstall,
     UpdatePhase::Game,
     {1},
     1,
     "Prepare/1 RequestRemote/1 CheckVersion/1 Exception DownloadFiles/1 ApplyUpdate/1 EnterGame",
     &SequenceFlow::CheckDiskShortContinuedInstall},
    {"DiskShortCancelled",
     &SequenceFlow::ArrangeDiskShortUpdate,
     UpdatePhase::Game,
     {0},
     1,
     "Prepare/1 RequestRemote/1 CheckVersion/1 Exception",
     &SequenceFlow::CheckDiskShortCancelled},
    {"ForcedLauncherUpdateRestartsWhateverTheAnswer",
     &SequenceFlow::ArrangeForcedLauncherUpdate,
     UpdatePhase::Launcher,
     {0},
     1,
     kLauncherUpdateTrace,
     &SequenceFlow::CheckForcedPromptRestarted},
    {"OptionalLauncherUpdateRestartsOnConfirm",
     &SequenceFlow::ArrangeOptionalLauncherUpdate,
     UpdatePhase::Launcher,
     {1},
     1,
     kLauncherUpdateTrace,
     &SequenceFlow::CheckOptionalPromptRestarted},
    {"OptionalLauncherUpdateDeclined",
     &SequenceFlow::ArrangeOptionalLauncherUpdate,
     UpdatePhase::Launcher,
     {0},
     1,
     kLauncherUpdateTrace,
     &SequenceFlow::CheckOptionalPromptDeclined},
};

TEST_P(SequenceFlow, PassesThroughTheStatesOfItsCase) {
  const SequenceCase& c = GetParam();
  (this->*c.arrange)();
  if (HasFatalFailure())
    return;
  // The launcher folder never holds an executable a restart could start.
  ASSERT_FALSE(dir_.Exists(L"launcher\\launcher.exe"));
  HoldAnswers(c.answers);
  since_ = LastSeq();
  ASSERT_TRUE(RunPhase(c.phase, c.boxes)) << Trace();
  EXPECT_EQ(c.trace, Trace());
  EXPECT_EQ(c.boxes, box().records().size());
  (this->*c.check)();
}

INSTANTIATE_TEST_SUITE_P(Pipeline,
                         SequenceFlow,
                         testing::ValuesIn(kSequenceCases),
                         [](const testing::TestParamInfo<SequenceCase>& info) {
                           return std::string(info.param.name);
                         });

// The skin reload holds the switch to the idle state

TEST_F(SequenceTest, IdleStateWaitsForTheSkinReload) {
  InstallLauncher({{"notes.txt", "notes"}, {"resources.zip", "skin"}}, "1.0.0");
  StartServer();
  Serve(Files(), kVersion1);
  ServeLauncher({{"notes.txt", "notes"}}, "1.0.1");
  StartPipeline();

  // Thread 0, where the skin is reloaded, is held until released.
  auto release = std::make_shared<pbase::test::Event>();
  struct Releaser {
    std::shared_ptr<pbase::test::Event> event;
    ~Releaser() { event->Signal(); }
  } releaser{release};
  ASSERT_TRUE(pbase::ThreadRegistry::PostTask(0, [release] { release->Wait(kGuardMs * 2); }));

  Begin(UpdatePhase::Launcher);
  ASSERT_TRUE(RunUntil([this] { return store()->skinArchiveChanged.load() == -1; }));
  EXPECT_FALSE(dir_.Exists(L"launcher\\resources.zip"));
  for (int i = 0; i < 10; ++i)
    Tick();
  EXPECT_EQ(StateType::CheckVersion, Snapshot().currentType);

  release->Signal();
  ASSERT_TRUE(RunUntil([this] { return Snapshot().currentType == StateType::EnterGame; }));
  EXPECT_EQ(0, store()->skinArchiveChanged.load());
}

// The game start refused: the notice, and the idle state stays

struct StartRefusedCase {
  const char* name;
  // A folder (with a file in it) in the place of the game's version map.
  bool map_unreadable;
  const wchar_t* notice;
};

class GameStartRefused : public SequenceTest,
                         public testing::WithParamInterface<StartRefusedCase> {};

TEST_P(GameStartRefused, ShowsTheNoticeAndStartsNothing) {
  const StartRefusedCase& c = GetParam();
  Install(Demo().v1, kVersion1);
  if (c.map_unreadable) {
    ::DeleteFileW(dir_.Join(game_folder_name_ + L"\\version_map.txt").c_str());
    dir_.WriteFile(game_folder_name_ + L"\\version_map.txt\\inside.txt", "x");
  }
  // Held in both cases, so that nothing is ever started; the map is looked
  // at before the instance slots.
  HoldGameInstance();
  StartServer();
  Serve(Demo().v1, kVersion1);
  StartPipeline();
  ASSERT_TRUE(RunPhase(kPlay, 1)) << Trace();
  // Nothing to fetch: the installed files are the served ones.
  EXPECT_EQ(kCurrentGameTrace, Trace());
  for (const std::string& path : ServedPaths())
    EXPECT_EQ(std::string::npos, path.find("/cdn/Data/")) << path;

  const auto records = box().records();
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(L"STRING_ERROR_NOTICE", records[0].msgBox.title.text);
  EXPECT_EQ(c.notice, records[0].msgBox.content.text);
  EXPECT_EQ(L"", records[0].msgBox.cancelButton);
  EXPECT_EQ(L"STRING_CONFIRM", records[0].msgBox.confirmButton);
  for (int i = 0; i < 5; ++i)
    Tick();
  OnUi([] {});
  EXPECT_EQ(StateType::EnterGame, Snapshot().currentType);
  EXPECT_EQ(1u, box().records().size());
  EXPECT_TRUE(Messages(LauncherMessage::kHideToTray).empty());
}

const StartRefusedCase kStartRefusedCases[] = {
    {"MapUnreadable", true, L"STRING_ERROR_CHECK_GAME_FAILED"},
    {"NoFreeInstance", false, L"STRING_ERROR_EXCEED_MAX_GAME_INSTANCE"},
};

INSTANTIATE_TEST_SUITE_P(Pipeline,
                         GameStartRefused,
                         testing::ValuesIn(kStartRefusedCases),
                         [](const testing::TestParamInfo<StartRefusedCase>& info) {
                           return std::string(info.param.name);
                         });

// The local map rebuilt by hashing the game folder

struct HashCase {
  const char* name;
  // The map file's content; null: no map file.
  const char* map;
  // A file installed and served besides the game's.
  const char* extra;
  // It lies below a folder the hashing leaves out, so the check finds it
  // missing (it is then found in place and not fetched).
  bool excluded;
};

const HashCase kHashCases[] = {
    {"MissingMapSave", nullptr, "save/slot.bin", true},
    {"MissingMapUpdate", nullptr, "update/part.bin", true},
    {"MissingMapException", nullptr, "exception/log.txt", true},
    {"MissingMapCefTemp", nullptr, "cef_temp/cache.bin", true},
    {"MissingMapNestedSave", nullptr, "Data/save/slot.bin", true},
    {"MissingMapFileNamedSave", nullptr, "Data/save", false},
    {"NotJsonNestedCefTemp", "{not json", "Data/cef_temp/cache.bin", true},
    {"NotJsonOtherCase", "{not json", "Data/Save/slot.bin", false},
    {"NotAMapSimilarName", "[1, 2, 3]", "Saves/slot.bin", false},
};

class MapRebuilt : public SequenceTest, public testing::WithParamInterface<HashCase> {};

TEST_P(MapRebuilt, HashesTheGameFolderWithoutTheLauncherFolders) {
  const HashCase& c = GetParam();
  Files files = Demo().v1;
  files[c.extra] = std::string(300, 'e');
  Install(files, kVersion1);
  ::DeleteFileW(dir_.Join(game_folder_name_ + L"\\version_map.txt").c_str());
  if (c.map)
    dir_.WriteFile(game_folder_name_ + L"\\version_map.txt", c.map);
  StartServer();
  Serve(files, kVersion1);
  StartPipeline();
  ASSERT_TRUE(RunPhase(UpdatePhase::Game)) << Trace();

  EXPECT_EQ(c.excluded ? kWholeFileTrace : kCurrentGameTrace, Trace());
  // Every file was recognised in place, by its path below the game folder.
  for (const std::string& path : ServedStartingWith("GET /cdn/", 0)) {
    EXPECT_TRUE(path == "GET /cdn/version_map.txt" || path.find("/patchs/") != std::string::npos)
        << path;
  }
  Files expected = files;
  expected["version_map.txt"] = test::MapText(files, kVersion1);
  EXPECT_EQ(Digests(expected), Digests(ReadTree(game_dir())));
  EXPECT_EQ(kVersion1, LocalGameVersion());

  // The hashing's progress rises to 90 before the remote map (95).
  std::vector<LPARAM> hashing;
  for (const test::Message& message : Messages(LauncherMessage::kCheckProgress)) {
    if (message.lparam == 95)
      break;
    hashing.push_back(message.lparam);
  }
  ASSERT_FALSE(hashing.empty());
  EXPECT_TRUE(std::is_sorted(hashing.begin(), hashing.end()));
  EXPECT_EQ(90, hashing.back());
}

INSTANTIATE_TEST_SUITE_P(Pipeline,
                         MapRebuilt,
                         testing::ValuesIn(kHashCases),
                         [](const testing::TestParamInfo<HashCase>& info) {
                           return std::string(info.param.name);
                         });

// The server options of the launcher's directory reply

struct OthersCase {
  const char* name;
  // The reply's "Others" (an object is sent as JSON text).
  const char* others;
  const char* trace;
  int32_t patch_option;
  bool web_extra_param;
  bool pre_dlc_check;
  // The flag is set before the run.
  bool force_update;
  const char* activity;
  // The "TransToGame" file in the save folder (null: none).
  const char* trans_to_game;
};

const OthersCase kOthersCases[] = {
    {"AllOptions",
     R"({"PatchOption": 0, "UseWebExtraParam": true, "PreDlcCheck": true,
         "TransToGame": {"server": "eu", "slot": 2}, "ActivityAddr": "https://act.example/",
         "ForceUpdateLauncher": false, "DlcAddr": ["{base}/cdn/"]})",
     kCurrentLauncherTrace, 0, true, true, true, "https://act.example/",
     R"({"server": "eu", "slot": 2})"},
    // Values of the wrong kind are left alone; an empty force value clears
    // the flag.
    {"WrongKinds",
     R"({"PatchOption": "1", "UseWebExtraParam": "true", "PreDlcCheck": 1, "ActivityAddr": 5,
         "ForceUpdateLauncher": "", "DlcAddr": "{base}/cdn/"})",
     kCurrentLauncherTrace, 2, false, false, false, "", nullptr},
    {"ForceNull", R"({"ForceUpdateLauncher": null, "DlcAddr": ["{base}/cdn/"]})",
     kCurrentLauncherTrace, 2, false, false, false, "", nullptr},
    // The reply's own top-level "DlcAddr" does not count: the launcher
    // phase ends at once, with what was read before the addresses.
    {"AddressesOnlyOutsideOthers", R"({"PatchOption": 1, "ForceUpdateLauncher": "yes"})",
     "Prepare/0 EnterGame", 1, false, false, true, "", nullptr},
    {"OthersNotJson", R"("PatchOption=0")", "Prepare/0 EnterGame", 2, false, false, true, "",
     nullptr},
};

class DirectoryOptions : public SequenceTest, public testing::WithParamInterface<OthersCase> {};

TEST_P(DirectoryOptions, ReachTheStore) {
  const OthersCase& c = GetParam();
  const Files files = {{"notes.txt", "notes"}};
  InstallLauncher(files, "1.0.0");
  StartServer(GateWithOthers(c.others));
  Serve(Files(), kVersion1);
  ServeLauncher(files, "1.0.0");
  StartPipeline();
  store()->useWebExtraParam = false;
  store()->forceLauncherUpdate = true;
  {
    pbase::AutoLock hold(store()->lock);
    store()->activityAddress.clear();
  }
  ASSERT_TRUE(RunPhase(UpdatePhase::Launcher)) << Trace();

  EXPECT_EQ(c.trace, Trace());
  EXPECT_EQ(c.patch_option, store()->patchOption.load());
  EXPECT_EQ(c.web_extra_param, store()->useWebExtraParam.load());
  EXPECT_EQ(c.pre_dlc_check, store()->preDlcCheck.load());
  EXPECT_EQ(c.force_update, store()->forceLauncherUpdate.load());
  {
    pbase::AutoLock hold(store()->lock);
    EXPECT_EQ(c.activity, store()->activityAddress);
  }
  if (c.trans_to_game) {
    EXPECT_EQ(ParseJson(c.trans_to_game), ParseJson(dir_.ReadFile(L"launcher\\save\\TransToGame")));
  } else {
    EXPECT_FALSE(dir_.Exists(L"launcher\\save\\TransToGame"));
  }
  EXPECT_TRUE(box().records().empty());
}

INSTANTIATE_TEST_SUITE_P(Pipeline,
                         DirectoryOptions,
                         testing::ValuesIn(kOthersCases),
                         [](const testing::TestParamInfo<OthersCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
