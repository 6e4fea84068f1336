/*
 * Runs the launcher's resting state: entering it shows the launcher restart prompt or starts the
 * game, and each tick then compares process-wide timestamps with their periods. When the poll is
 * due, step_ moves through the discovery steps; OnRequestDone hands each reply to the handler of
 * the current step, which keeps its result and issues the next request. As a reply arrives inside
 * the request call, step_ has to be set before the request goes out. Versions and maps gather in
 * the store, and ReportPreDownloadStatus ends the full chain by starting the pre-download or
 * sending the main window a status.
 */
#include "update/state/enter_game_state.h"

#include <windows.h>

#include <algorithm>
#include <fstream>

#include "app/data/gate_reply.h"
#include "app/data/map_version_text.h"
#include "app/data/pre_download_folders.h"
#include "app/data/version_compare.h"
#include "app/data/version_map.h"
#include "app/data/version_map_diff.h"
#include "app/data/version_map_registry.h"
#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "app/self_update/self_update.h"
#include "app/setting_overrides.h"
#include "app/startup_trace.h"
#include "app/util/file_md5.h"
#include "app/util/file_util.h"
#include "app/util/launcher_path.h"
#include "update/download/download_manager.h"
#include "update/state/pipeline_support.h"
#include "update/state/state_paths.h"
#include "update/state/state_routing.h"

namespace {

constexpr uint32_t kMinuteMs = 60000;
constexpr uint32_t kDefaultRefreshMs = 28800000;  // 8 hours
constexpr uint32_t kDefaultRecheckMs = 43200000;  // 12 hours
constexpr uint32_t kDefaultPollBaseMs = 1800000;  // 30 minutes

// Names the reply being waited for, in the order the poll asks for them. A step that fails to
// parse or has nothing further to ask falls back to kIdle, which lets Update start the next poll.
enum DiscoveryStep : int32_t {
  kIdle = 0,
  kPreDownloadInfo = 1,
  kGateReply = 2,
  kGameMap = 3,
  kPreDownloadMap = 4,
  kPreDownloadPatchList = 5,
};

// Process-wide: a new idle state keeps the refresh period running.
uint32_t g_lastRefresh = 0;
// Unlike g_lastRefresh, this one and g_lastPoll are rewritten by each Enter, so their periods do
// not carry over from an earlier idle state.
uint32_t g_lastRecheck = 0;
uint32_t g_lastPoll = 0;

// Unsigned subtraction keeps the result right when the 32-bit millisecond clock wraps: then =
// 0xFFFFFFF0 and now = 0x10 give 0x20, that is 32 ms.
uint32_t Since(uint32_t now, uint32_t then) {
  return static_cast<uint32_t>(now - then);
}

// Any difference counts, not only a newer remote version. While either version is unknown the
// answer is false.
bool IsGameUpdateAvailable() {
  const std::string remote = Pipeline::RemoteGameVersion();
  const std::string local = Pipeline::LocalGameVersion();
  return !remote.empty() && !local.empty() && remote != local;
}

// Runs on thread 0 when the launcher-update prompt closes with a restart: the
// main window goes, and the replacement copy starts the launcher again.
void RestartForUpdate() {
  LauncherStore* store = LauncherStore::GetInstance();
  HWND window = store->GetMainWindow();
  if (!window || !::IsWindow(window))
    return;
  // Reads and clears the flag in one step, so the replacement is requested once. It comes after
  // the window check, which leaves the flag set when there is no window to close.
  const bool executable_pending = store->launcherExeUpdatePending.exchange(false);
  ::PostMessageW(window, WM_CLOSE, 0, 0);
  SysUtil::RelaunchForSelfUpdate(std::wstring(L".\\") + kLauncherExeName, executable_pending);
}

}  // namespace

EnterGameState::EnterGameState() : State() {}

EnterGameState::~EnterGameState() = default;

int32_t EnterGameState::GetType() const {
  return StateType::EnterGame;
}

// static
uint32_t EnterGameState::RefreshIntervalMs(const SettingOverrides& overrides) {
  // A result of 0 or less means the setting is not usable and selects the default. A setting of 30
  // gives 30 * 60000 = 1800000 ms; the largest usable one, 99, gives 5940000, far below the 32-bit
  // limit.
  const int32_t minutes = UsableIntervalMinutes(overrides.RefreshInterval);
  return minutes > 0 ? static_cast<uint32_t>(minutes) * kMinuteMs : kDefaultRefreshMs;
}

// static
uint32_t EnterGameState::RecheckIntervalMs(const SettingOverrides& overrides) {
  const int32_t minutes = UsableIntervalMinutes(overrides.UpdateInterval);
  return minutes > 0 ? static_cast<uint32_t>(minutes) * kMinuteMs : kDefaultRecheckMs;
}

// static
uint32_t EnterGameState::PollIntervalMs(const SettingOverrides& overrides) {
  // Shares its setting with the re-check but runs one minute longer: a setting of 10 gives 600000
  // ms for the re-check and 660000 for the poll. Without a usable setting the poll takes 30 + 1
  // minutes, 1860000 ms.
  const int32_t minutes = UsableIntervalMinutes(overrides.UpdateInterval);
  return (minutes > 0 ? static_cast<uint32_t>(minutes) * kMinuteMs : kDefaultPollBaseMs) +
         kMinuteMs;
}

// static
uint32_t EnterGameState::MsUntilDue(uint32_t now, uint32_t last, uint32_t period) {
  // With now = 1000, last = 400 and period = 1000, 600 ms have passed and 400 are left. The
  // comparison comes first because period - since would wrap to a huge wait once the clock is
  // overdue.
  const uint32_t since = Since(now, last);
  return since >= period ? 0 : period - since;
}

// static
void EnterGameState::ResetClocksForTesting() {
  g_lastRefresh = 0;
  g_lastRecheck = 0;
  g_lastPoll = 0;
}

void EnterGameState::Enter(State* /*previous*/) {
  LauncherStore* store = LauncherStore::GetInstance();
  store->NotifyMainWindow(LauncherMessage::kRefreshState, 0, 0);
  result = 0;
  step_ = kIdle;
  cdnUrls_.clear();
  preDownloadUrls_.clear();
  const SettingOverrides overrides = store->GetSettingOverrides();
  refreshInterval_ = RefreshIntervalMs(overrides);
  recheckInterval_ = RecheckIntervalMs(overrides);
  pollInterval_ = PollIntervalMs(overrides);
  // The re-check waits a full period from entry, while a last poll of 0 makes the poll due on the
  // first tick if the clock already reads at least pollInterval_. At a reading of 1000000 and the
  // default 1860000, it waits another 860000 ms.
  g_lastRecheck = Pipeline::NowMs();
  g_lastPoll = 0;

  const bool update_pending = store->launcherExeUpdatePending.load() ||
                              store->cefUpdatePending.load() || store->fontUpdatePending.load();
  // The prompt takes precedence over a requested game start and ends Enter. The due flag is
  // cleared when it is shown, so a later Enter can go on to the game even if the update is still
  // pending.
  if (update_pending && store->launcherUpdatePromptDue.load()) {
    StartupTrace::Note("Flow/at rest: the launcher's update asked first");
    ShowLauncherUpdatePrompt();
    return;
  }
  const bool start_game = store->enterGameAfterUpdate.load();
  StartupTrace::Note(start_game ? "Flow/at rest: the game next" : "Flow/at rest");
  if (start_game)
    StartGame();
}

void EnterGameState::ShowLauncherUpdatePrompt() {
  LauncherStore* store = LauncherStore::GetInstance();
  store->launcherUpdatePromptDue = false;
  store->NotifyMainWindow(LauncherMessage::kShowMainWindow, 0, 0);
  // A forced update offers no cancel text and its callback ignores the answer, so closing the box
  // by either way restarts. Otherwise only a nonzero answer does.
  if (store->forceLauncherUpdate.load()) {
    store->ShowMsgBox(
        nullptr, L"STRING_UPDATE_NOTICE", L"STRING_UPDATE_LAUNCHER", L"", L"STRING_CONFIRM",
        [](int32_t) { RestartForUpdate(); }, false);
  } else {
    store->ShowMsgBox(
        nullptr, L"STRING_UPDATE_NOTICE", L"STRING_UPDATE_LAUNCHER", L"STRING_CANCEL",
        L"STRING_CONFIRM",
        [](int32_t confirmed) {
          if (confirmed != 0)
            RestartForUpdate();
        },
        false);
  }
}

// Checks come before side effects on the window: without a readable version map or a free instance
// slot, a message box is shown and the launcher is not hidden. The map's MD5 computed here is
// handed to LaunchGame.
void EnterGameState::StartGame() {
  LauncherStore* store = LauncherStore::GetInstance();
  const std::wstring game = Pipeline::GameFolder();
  std::ifstream map(Pipeline::JoinPath(game, L"version_map.txt").c_str(),
                    std::ios::in | std::ios::binary);
  std::string md5;
  int32_t size = 0;
  if (game.empty() || !FileUtil::StreamMd5(map, &md5, &size)) {
    StartupTrace::Note("Flow/game not started: no version map");
    store->ShowMsgBox(nullptr, L"STRING_ERROR_NOTICE", L"STRING_ERROR_CHECK_GAME_FAILED", L"",
                      L"STRING_CONFIRM", nullptr, false);
    return;
  }
  {
    pbase::AutoLock hold(store->lock);
    store->installLog.downloadSize = 0;
    store->installLog.downloadSpeed = 0;
    store->installLog.downloadTime = 0;
  }
  // CopyFileW does not create folders, so the save folder has to exist before the copies below.
  const std::wstring game_save = Pipeline::JoinPath(game, L"save");
  if (!FileUtil::IsDirectory(game_save))
    FileUtil::CreateDirectories(game_save);
  // Moves each file into the game's save folder, overwriting one already there. The source is
  // deleted only after a successful copy, so a failed copy leaves it in place for the next start.
  for (const wchar_t* name : {L"gid.txt", L"TransToGame"}) {
    const std::wstring source = Pipeline::JoinPath(LauncherPath::SaveDir(), name);
    if (Pipeline::FileExists(source) &&
        ::CopyFileW(source.c_str(), Pipeline::JoinPath(game_save, name).c_str(), FALSE)) {
      ::DeleteFileW(source.c_str());
    }
  }
  std::vector<int32_t> free_slots;
  store->CountRunningGames(&free_slots);
  if (free_slots.empty()) {
    StartupTrace::Note("Flow/game not started: every instance in use");
    store->ShowMsgBox(nullptr, L"STRING_ERROR_NOTICE", L"STRING_ERROR_EXCEED_MAX_GAME_INSTANCE",
                      L"", L"STRING_CONFIRM", nullptr, false);
    return;
  }
  StartupTrace::Note("Flow/game started");
  store->NotifyMainWindow(LauncherMessage::kHideToTray, 0, 0);
  store->LaunchGame(md5, free_slots.front());
  bool first_install;
  {
    // Reads and clears the flag under one lock, then saves after the lock is released, and only if
    // the flag was set. Later starts therefore do not rewrite the log for it.
    pbase::AutoLock hold(store->lock);
    first_install = store->installLog.firstInstall;
    store->installLog.firstInstall = false;
  }
  if (first_install)
    store->SaveInstallLog();
}

// The refresh is checked before step_, so it keeps running during a poll. Each timestamp is moved
// before its work begins, so work that fails waits a full period instead of being repeated every
// tick.
void EnterGameState::Update() {
  LauncherStore* store = LauncherStore::GetInstance();
  const uint32_t now = Pipeline::NowMs();
  if (Since(now, g_lastRefresh) >= refreshInterval_) {
    g_lastRefresh = now;
    store->NotifyMainWindow(LauncherMessage::kPeriodicRefresh, 0, 0);
  }
  if (step_ != kIdle)
    return;
  DownloadManager& manager = DownloadManager::GetInstance();
  manager.SendQueuedEvent();
  // A due re-check ends the tick before the poll is looked at. g_lastPoll stays as it was, so a
  // poll due at the same time remains due for the next tick of this state.
  if (Since(now, g_lastRecheck) >= recheckInterval_) {
    g_lastRecheck = now;
    store->StartLauncherUpdateCheck();
    return;
  }
  if (Since(now, g_lastPoll) < pollInterval_)
    return;
  // Returns before g_lastPoll is moved, so the poll is not put off by a period during which no
  // game was installed.
  if (Pipeline::LocalGameVersion().empty())
    return;
  g_lastPoll = now;
  step_ = kPreDownloadInfo;
  manager.UseGateUrls();
  manager.RequestData(MakePreDownloadPath(), std::string(), &ForwardRequestDone, GetType());
}

void EnterGameState::OnRequestDone(int32_t code,
                                   std::string /*url*/,
                                   const char* data,
                                   int32_t size,
                                   std::string /*message*/) {
  // The pre-download info and the patch list are optional: their failure is handled as an empty
  // object, so the game's version is still looked up and the status still reported. A failure at
  // another step ends this poll, and the next one starts after pollInterval_.
  if (code < 0) {
    if (step_ == kPreDownloadInfo)
      OnPreDownloadInfo("{}");
    else if (step_ == kPreDownloadPatchList)
      OnPreDownloadPatchList("{}");
    else
      step_ = kIdle;
    return;
  }
  // Read where it lies: the map may be as long as the download manager's cap.
  const std::string_view body =
      (data && size > 0) ? std::string_view(data, static_cast<size_t>(size)) : std::string_view();
  switch (step_) {
    case kPreDownloadInfo:
      OnPreDownloadInfo(body);
      break;
    case kGateReply: {
      // Going idle first means a reply that does not parse ends the poll at the break below. The
      // last argument tells the parser whether the earlier info step left the pre-download
      // addresses empty.
      step_ = kIdle;
      std::string error;
      if (!GateReply::ParseDlcAddr(body, &cdnUrls_, &preDownloadUrls_, &error,
                                   preDownloadUrls_.empty())) {
        break;
      }
      DownloadManager& manager = DownloadManager::GetInstance();
      manager.SetCdnUrls(cdnUrls_);
      step_ = kGameMap;
      manager.UseCdnUrls();
      manager.RequestData("version_map.txt", std::string(), &ForwardRequestDone, GetType());
      break;
    }
    case kGameMap:
      OnGameVersionMap(body);
      break;
    case kPreDownloadMap:
      OnPreDownloadVersionMap(body);
      break;
    case kPreDownloadPatchList:
      OnPreDownloadPatchList(body);
      break;
    default:
      break;
  }
}

void EnterGameState::OnPreDownloadInfo(std::string_view body) {
  step_ = kIdle;
  std::string error;
  // The parse result is not checked, since the gate request follows either way; whether there are
  // pre-download addresses is decided later, in OnGameVersionMap.
  GateReply::ParsePreDownloadAddr(body, &preDownloadUrls_, &error);
  step_ = kGateReply;
  DownloadManager& manager = DownloadManager::GetInstance();
  manager.UseGateUrls();
  manager.RequestData(MakeGateUrlsPath(), std::string(), &ForwardRequestDone, GetType());
}

void EnterGameState::OnGameVersionMap(std::string_view body) {
  LauncherStore* store = LauncherStore::GetInstance();
  step_ = kIdle;
  // The map's version as a text (the form the launcher's own map maker
  // writes) or as an object with "md5"; it later names folders and CDN paths,
  // so only a game version counts.
  std::string remote;
  if (!VersionMapUtil::VersionFromText(body, VersionUtil::VersionForm::kGame, &remote))
    return;
  // Has to precede IsGameUpdateAvailable, which reads the remote version back from Pipeline.
  Pipeline::SetRemoteGameVersion(remote);
  if (IsGameUpdateAvailable())
    store->NotifyMainWindow(LauncherMessage::kGameButtonRefresh, 0, 0);
  // A pre-download that is running or paused ends the poll here, before its folders are pruned,
  // its status is overwritten or its remote map is replaced.
  if (store->preDownloadState || store->preDownloadPaused.load())
    return;
  if (!store->preDownloadFolders.empty()) {
    if (PreDownloadFolders::RemoveOutdated(LauncherPath::PreDownloadDir(),
                                           Pipeline::LocalGameVersion(),
                                           &store->preDownloadFolders) <= 0) {
      store->NotifyMainWindow(LauncherMessage::kPreDownloadStatus, 0, 0);
    }
  }
  if (preDownloadUrls_.empty()) {
    store->NotifyMainWindow(LauncherMessage::kPreDownloadStatus, 0, 0);
    return;
  }
  DownloadManager& manager = DownloadManager::GetInstance();
  // The file requested has the same name as the game's own map; only the address list tells the
  // two apart, so it must be switched before the request. The next poll puts the game's list back
  // at the gate step.
  manager.SetCdnUrls(preDownloadUrls_);
  step_ = kPreDownloadMap;
  manager.UseCdnUrls();
  manager.RequestData("version_map.txt", std::string(), &ForwardRequestDone, GetType());
}

void EnterGameState::OnPreDownloadVersionMap(std::string_view body) {
  LauncherStore* store = LauncherStore::GetInstance();
  step_ = kIdle;
  VersionMap& remote = store->versionMaps[VersionMapKey::kRemotePreDownload];
  if (!VersionMapUtil::Parse(body, &remote, nullptr, VersionUtil::VersionForm::kGame))
    return;
  const std::string version = VersionMapUtil::GetVersion(remote);
  if (version.empty())
    return;
  {
    // The pages read it on thread 0.
    pbase::AutoLock hold(store->lock);
    store->preDownloadVersion = version;
  }
  // The offered version is weighed against both the installed and the current remote game version;
  // any result but kCandidateNewer reports status 0 and ends the poll.
  if (VersionUtil::Compare(version, Pipeline::LocalGameVersion(), Pipeline::RemoteGameVersion()) !=
      VersionUtil::kCandidateNewer) {
    store->NotifyMainWindow(LauncherMessage::kPreDownloadStatus, 0, 0);
    return;
  }
  // With patches switched off the patch list is not requested, and the status is worked out
  // straight away.
  if (store->patchOption.load() <= 0) {
    ReportPreDownloadStatus();
    return;
  }
  DownloadManager& manager = DownloadManager::GetInstance();
  manager.SetCdnUrls(preDownloadUrls_);
  step_ = kPreDownloadPatchList;
  manager.UseCdnUrls();
  manager.RequestData(MakePatchPath("patch_list.txt"), std::string(), &ForwardRequestDone,
                      GetType());
}

void EnterGameState::OnPreDownloadPatchList(std::string_view body) {
  step_ = kIdle;
  VersionMap& patches = LauncherStore::GetInstance()->versionMaps[VersionMapKey::kPreDownloadPatch];
  // The result is not checked because patches only affect the size reported; the status is due in
  // either case.
  VersionMapUtil::Parse(body, &patches, nullptr, VersionUtil::VersionForm::kGame);
  ReportPreDownloadStatus();
}

// Sends 0 when the local pre-download map or the installed game's map cannot be loaded, 3 when
// nothing is left to fetch, and 1 when there are files to offer. If the player already asked for
// the pre-download, it is started instead and no status is sent from here.
void EnterGameState::ReportPreDownloadStatus() {
  LauncherStore* store = LauncherStore::GetInstance();
  const int32_t loaded = PreDownloadFolders::LoadLocalMap(
      LauncherPath::PreDownloadDir(), store->preDownloadVersion, store->preDownloadFolders,
      &store->versionMaps[VersionMapKey::kLocalPreDownload]);
  if (loaded < 0) {
    store->NotifyMainWindow(LauncherMessage::kPreDownloadStatus, 0, 0);
    return;
  }
  if (loaded == 0) {
    store->NotifyMainWindow(LauncherMessage::kPreDownloadStatus, 3, 0);
    return;
  }
  if (store->preDownloadWanted.load()) {
    store->StartPreDownload();
    return;
  }
  if (!Pipeline::LoadLocalGameVersionMap()) {
    store->NotifyMainWindow(LauncherMessage::kPreDownloadStatus, 0, 0);
    return;
  }
  VersionMap& updates = store->versionMaps[VersionMapKey::kUpdatePreDownload];
  std::vector<std::string> scratch;
  VersionMapUtil::Diff(&store->versionMaps[VersionMapKey::kLocalGame],
                       store->versionMaps[VersionMapKey::kRemotePreDownload], &updates, &scratch);
  if (updates.empty()) {
    store->NotifyMainWindow(LauncherMessage::kPreDownloadStatus, 3, 0);
    return;
  }
  const VersionMap& patches = store->versionMaps[VersionMapKey::kPreDownloadPatch];
  const bool patch_mode = Pipeline::PatchMode(patches);
  uint64_t total = 0;
  // Sums what would really be fetched: the patch's size where patch mode has one, otherwise the
  // whole file's. Files of 100 and 50 bytes, with a 10-byte patch for the first, give 60 in patch
  // mode and 150 without. The total is stored before status 1 is sent, so it is ready when the
  // window handles the message.
  for (const auto& entry : updates) {
    auto patch = patch_mode ? patches.find(entry.first) : patches.end();
    total += static_cast<uint64_t>(patch != patches.end() ? patch->second.size : entry.second.size);
  }
  store->preDownloadTotalBytes = total;
  store->NotifyMainWindow(LauncherMessage::kPreDownloadStatus, 1, 0);
}

// Has to stay in step with Update: a clock added there but not here could come due during a wait
// computed without it.
uint32_t EnterGameState::MsUntilWork() const {
  if (step_ != kIdle)
    return 0;
  // The same clocks and conditions Update checks, in the same order.
  const uint32_t now = Pipeline::NowMs();
  uint32_t rest = MsUntilDue(now, g_lastRefresh, refreshInterval_);
  rest = std::min(rest, MsUntilDue(now, g_lastRecheck, recheckInterval_));
  // Without an installed game the poll does nothing when due, so it is no
  // reason to wake; installing one changes the state first.
  if (!Pipeline::LocalGameVersion().empty())
    rest = std::min(rest, MsUntilDue(now, g_lastPoll, pollInterval_));
  return rest;
}

// Nothing to undo, as Enter resets the step, the address lists and the periods.
void EnterGameState::Exit(State* /*next*/) {}
