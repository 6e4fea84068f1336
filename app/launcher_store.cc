#include "app/launcher_store.h"

#include <utility>

#include "app/data/display_version.h"
#include "app/data/map_version_text.h"
#include "app/data/pre_download_folders.h"
#include "app/data/settings_apply.h"
#include "app/data/settings_files.h"
#include "app/game_launcher.h"
#include "app/single_instance_name.h"
#include "app/startup_trace.h"
#include "app/util/file_util.h"
#include "app/util/launcher_path.h"
#include "base/thread_registry.h"
#include "base/time_delta.h"
#include "update/state/state.h"

namespace {

constexpr int kUiThread = 0;
constexpr int kWorkerThread = 1;

// Phases compare as launcher (0) and anything else.
bool SamePhase(int32_t a, int32_t b) {
  return (a != 0) == (b != 0);
}

}  // namespace

// static
LauncherStore* LauncherStore::GetInstance() {
  static LauncherStore store;
  return &store;
}

LauncherStore::LauncherStore() = default;

LauncherStore::~LauncherStore() = default;

bool LauncherStore::SaveInstallLog() {
  InstallLog log;
  {
    pbase::AutoLock hold(lock);
    log = installLog;
  }
  return SettingsFiles::SaveInstallLog(
      SettingsFiles::PathIn(LauncherPath::SaveDir(), SettingsFiles::kInstallLogName), log);
}

bool LauncherStore::SaveEnvConfig() {
  EnvConfig config = GetEnvConfig();
  return SettingsFiles::SaveEnvConfig(
      SettingsFiles::PathIn(LauncherPath::SaveDir(), SettingsFiles::kEnvConfigName), config);
}

bool LauncherStore::SaveEnvConfigChange(const std::function<void(EnvConfig*)>& change) {
  EnvConfig edited = GetEnvConfig();
  change(&edited);
  if (!SettingsFiles::SaveEnvConfig(
          SettingsFiles::PathIn(LauncherPath::SaveDir(), SettingsFiles::kEnvConfigName), edited)) {
    return false;
  }
  // Applied field by field rather than copied whole, so a change the other
  // thread made meanwhile is not undone.
  pbase::AutoLock hold(lock);
  change(&envConfig);
  return true;
}

SettingsChange LauncherStore::ApplySettings(const EnvConfig& edited) {
  // Only this thread writes the record after the start, so the copy is still
  // the record when the saved change is put back. The registry and the
  // flushed file write run outside the lock, which the worker's tick takes.
  EnvConfig record = GetEnvConfig();
  SettingsChange change = ApplySettingsAndSave(
      &record, edited,
      SettingsFiles::PathIn(LauncherPath::SaveDir(), SettingsFiles::kEnvConfigName), nullptr);
  if (!change.changed)
    return change;
  {
    pbase::AutoLock hold(lock);
    envConfig = record;
  }
  if (change.languageChanged)
    languageChanged = true;
  PipelineHooks::SettingsApplied(change);
  ReportSettingEvent(change.autostartSetting, change.closeSetting, change.gameLimit,
                     change.preDownloadLimit);
  return change;
}

void LauncherStore::InitServices() {
  PipelineHooks::InitDownloadManager();

  launcherExeUpdatePending = false;
  launcherUpdatePromptDue = true;
  cefUpdatePending = false;
  fontUpdatePending = false;
  skinArchiveChanged = 0;
  languageChanged = false;
  enterGameAfterUpdate = false;

  for (const char* key : VersionMapKey::kAll)
    ResetVersionMap(key);

  // A listing failure leaves the list empty: no pre-download then.
  preDownloadFolders = PreDownloadFolders::List(LauncherPath::PreDownloadDir());

  LoadLauncherVersion();
  LoadLocalGameVersion();
}

void LauncherStore::ShutdownServices() {
  PipelineHooks::StopDownloadManager();

  if (currentState) {
    PipelineHooks::ExitState(currentState.get());
    published.SetCurrent(0, 0);
    currentState.reset();
  }
  if (preDownloadState) {
    // Dropped without its exit: the worker runs nothing after this that
    // could act on what an exit would start.
    published.SetPreDownload(false, 0);
    preDownloadState.reset();
  }

  for (const char* key : VersionMapKey::kAll)
    versionMaps.erase(key);
}

void LauncherStore::LoadLauncherVersion() {
  std::string version;
  VersionMapUtil::ReadVersion(L".\\launcher_version_map.txt", &version, TVL_LAUNCHER_VERSION_TEXT,
                              VersionUtil::VersionForm::kLauncher);
  pbase::AutoLock hold(lock);
  launcherVersion = version;
}

void LauncherStore::LoadLocalGameVersion() {
  std::wstring game_path = GetEnvConfig().gamePath;
  std::string version;
  if (!game_path.empty()) {
    VersionMapUtil::ReadVersion(SettingsFiles::PathIn(game_path, L"version_map.txt"), &version, "",
                                VersionUtil::VersionForm::kGame);
  }
  pbase::AutoLock hold(lock);
  localGameVersion = version;
  // Until a directory reply names a newer version, the game is taken to be
  // current.
  remoteGameVersion = version;
  displayVersion = version.empty() ? std::string() : VersionUtil::MakeDisplayVersion(version);
}

VersionMap& LauncherStore::ResetVersionMap(std::string key) {
  VersionMap& map = versionMaps[std::move(key)];
  map.clear();
  return map;
}

std::map<std::wstring, std::wstring> LauncherStore::GetPathRemapTable() const {
  pbase::AutoLock hold(lock);
  return pathRemapTable;
}

void LauncherStore::SetMainWindow(HWND window) {
  if (window) {
    mainWindow = window;
    ::SetPropW(window, kLauncherInstanceName, window);
    return;
  }
  HWND old_window = mainWindow.exchange(nullptr);
  if (old_window)
    ::RemovePropW(old_window, kLauncherInstanceName);
}

void LauncherStore::NotifyMainWindow(uint32_t message, WPARAM wparam, LPARAM lparam) {
  if (ReportBatch::IsReport(message)) {
    if (auto batch = reports_.Add(message, wparam, lparam)) {
      pbase::ThreadRegistry::PostDelayedTask(
          kUiThread, [this, batch]() { DeliverReports(batch); },
          pbase::TimeDelta::FromMilliseconds(kReportFrameMs));
    }
    return;
  }
  // Reports sent before this message reach the window before it.
  auto pending = reports_.Close();
  pbase::ThreadRegistry::PostTask(kUiThread, [this, pending, message, wparam, lparam]() {
    DeliverReports(pending);
    if (HWND window = mainWindow.load())
      ::SendMessageW(window, message, wparam, lparam);
  });
}

void LauncherStore::DeliverReports(const std::shared_ptr<std::vector<ReportBatch::Report>>& batch) {
  for (const ReportBatch::Report& report : reports_.Take(batch)) {
    if (HWND window = mainWindow.load())
      ::SendMessageW(window, report.message, report.wparam, report.lparam);
  }
}

EnvConfig LauncherStore::GetEnvConfig() const {
  pbase::AutoLock hold(lock);
  return envConfig;
}

void LauncherStore::SetState(StatePtr next) {
  const int32_t old_type = currentState ? currentState->GetType() : -1;
  const int32_t new_type = next ? next->GetType() : -1;
  if (old_type == new_type &&
      (!currentState || !next || SamePhase(currentState->phase, next->phase))) {
    return;  // `next` is deleted on the way out
  }
  StartupTrace::Note("Flow/state " + std::to_string(old_type) + " -> " +
                     std::to_string(new_type));
  if (currentState)
    currentState->Exit(next.get());
  StatePtr replaced = std::move(currentState);
  currentState = std::move(next);
  // Thread 0 sees the new state before the old one is gone, so it never reads
  // a type and phase that no longer exist.
  published.SetCurrent(currentState ? currentState->GetType() : 0,
                       currentState ? currentState->phase : 0);
  if (currentState)
    currentState->Enter(replaced.get());
  replaced.reset();
}

bool LauncherStore::StartLauncherUpdateCheck() {
  if (flowStartAsked.exchange(true)) {
    StartupTrace::Note("Flow/launcher check not asked: a start asked before is not yet taken");
    return false;
  }
  StartupTrace::Note("Flow/launcher check asked");
  enterGameAfterUpdate = false;
  return PostFlowStart(UpdatePhase::Launcher);
}

bool LauncherStore::StartGameUpdate(bool start_game, bool honour_auto_enter) {
  if (flowStartAsked.exchange(true)) {
    StartupTrace::Note("Flow/game update not asked: a start asked before is not yet taken");
    return false;
  }
  enterGameAfterUpdate =
      start_game && !(honour_auto_enter && GetSettingOverrides().DisableAutoEnterGame);
  StartupTrace::Note(enterGameAfterUpdate.load() ? "Flow/game update asked, then the game"
                                                 : "Flow/game update asked");
  return PostFlowStart(UpdatePhase::Game);
}

bool LauncherStore::PostFlowStart(int32_t phase) {
  const bool posted = pbase::ThreadRegistry::PostTask(kWorkerThread, [this, phase]() {
    if (StatePtr prepare = MakePrepareState(phase))
      SetState(std::move(prepare));
    // Only now, with the new state published, does thread 0 read the flow as
    // busy; until then the snapshot still reads "at rest" and a refresh or a
    // second click would ask the same start again.
    flowStartAsked = false;
  });
  if (!posted)
    flowStartAsked = false;
  return posted;
}

void LauncherStore::StartPreDownload() {
  pbase::ThreadRegistry::PostTask(kWorkerThread, [this]() {
    if (preDownloadState)
      return;
    // Only beside the flow at rest: an update asked for meanwhile (its start
    // may be queued before this task) owns the downloads.
    if (currentState && currentState->GetType() != StateType::EnterGame)
      return;
    StatePtr state = MakePreDownloadState();
    if (!state)
      return;
    preDownloadState = std::move(state);
    published.SetPreDownload(true, 0);
    preDownloadState->Enter(nullptr);
  });
}

void LauncherStore::StopPreDownload(bool now) {
  if (now) {
    StopPreDownloadNow();
    return;
  }
  pbase::ThreadRegistry::PostTask(kWorkerThread, [this]() { StopPreDownloadNow(); });
}

void LauncherStore::StopPreDownloadNow() {
  if (!preDownloadState)
    return;
  preDownloadState->Exit(nullptr);
  published.SetPreDownload(false, 0);
  preDownloadState.reset();
}

void LauncherStore::TogglePauseDownload() {
  pbase::ThreadRegistry::PostTask(kWorkerThread, []() {
    if (PipelineHooks::DownloadsPaused())
      PipelineHooks::ResumeTransfers();
    else
      PipelineHooks::PauseAllTransfers();
  });
}

void LauncherStore::SetStateFactoriesForTesting(std::function<StatePtr(int32_t phase)> prepare,
                                                std::function<StatePtr()> pre_download) {
  makePrepareStateForTesting_ = std::move(prepare);
  makePreDownloadStateForTesting_ = std::move(pre_download);
}

StatePtr LauncherStore::MakePrepareState(int32_t phase) {
  if (makePrepareStateForTesting_)
    return makePrepareStateForTesting_(phase);
  return PipelineHooks::MakePrepareState(phase);
}

StatePtr LauncherStore::MakePreDownloadState() {
  if (makePreDownloadStateForTesting_)
    return makePreDownloadStateForTesting_();
  return PipelineHooks::MakePreDownloadState();
}

void LauncherStore::NotifyGame(uint32_t message, WPARAM wparam, LPARAM lparam) {
  pbase::ThreadRegistry::PostTask(kWorkerThread, [this, message, wparam, lparam]() {
    SendToGameWindows(message, wparam, lparam);
  });
}

void LauncherStore::SendToGameWindows(uint32_t message, WPARAM wparam, LPARAM lparam) {
  // The list is copied and sent to outside the lock: the game may answer by
  // sending to the main window, whose thread takes the lock to register it.
  auto send = [message, wparam, lparam](HWND window) {
    DWORD_PTR reply = 0;
    ::SendMessageTimeoutW(window, message, wparam, lparam, SMTO_ABORTIFHUNG, kGameSendTimeoutMs,
                          &reply);
  };
  std::vector<HWND> windows = GetGameWindows();
  if (windows.empty()) {
    FindGameWindows();
    windows = GetGameWindows();
  }
  if (windows.empty()) {
    if (HWND game = ::FindWindowW(GameLaunch::kWindowClassName, nullptr))
      send(game);
    return;
  }
  for (HWND window : windows) {
    if (::IsWindow(window))
      send(window);
  }
}

void LauncherStore::FindGameWindows() {
  // The system's own walk of the top-level windows: a step-by-step walk ends
  // early when the window it stands on is destroyed meanwhile.
  std::vector<HWND> found;
  ::EnumWindows(
      [](HWND window, LPARAM list) -> BOOL {
        if (::GetPropW(window, GameLaunch::kWindowPropertyName) == window)
          reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  pbase::AutoLock hold(lock);
  gameWindows = std::move(found);
}

void LauncherStore::RegisterGameWindow(HWND window) {
  pbase::AutoLock hold(lock);
  bool listed = false;
  std::vector<HWND> alive;
  for (HWND entry : gameWindows) {
    listed = listed || entry == window;
    if (::IsWindow(entry))
      alive.push_back(entry);
  }
  if (!listed && window && ::IsWindow(window))
    alive.push_back(window);
  gameWindows = std::move(alive);
}

std::vector<HWND> LauncherStore::GetGameWindows() const {
  pbase::AutoLock hold(lock);
  return gameWindows;
}

void LauncherStore::ReportLauncherEvent(const std::string& print_info,
                                        const std::string& speed,
                                        const std::string& size,
                                        const std::string& action_type,
                                        const std::string& step,
                                        bool send_now) {
  pbase::ThreadRegistry::PostTask(kWorkerThread, [=]() {
    PipelineHooks::SendLauncherEvent(print_info, speed, size, action_type, step, send_now);
  });
}

void LauncherStore::ReportUiClick(const std::string& uitype, const std::string& action) {
  pbase::ThreadRegistry::PostTask(kWorkerThread, [=]() { BuildUiClickJson(uitype, action); });
}

void LauncherStore::ReportLauncherDetail(const std::string& action_id,
                                         const std::string& speed,
                                         const std::string& size,
                                         const std::string& download_time) {
  pbase::ThreadRegistry::PostTask(
      kWorkerThread, [=]() { BuildLauncherDetailJson(action_id, speed, size, download_time); });
}

void LauncherStore::ReportAttribution(const std::string& event_name,
                                      const std::string& value1,
                                      const std::string& value2,
                                      const std::string& value3) {
  pbase::ThreadRegistry::PostTask(
      kWorkerThread, [=]() { BuildAttributionQuery(event_name, value1, value2, value3); });
}

void LauncherStore::ReportSettingEvent(const std::string& if_autostart,
                                       const std::string& close_set,
                                       int32_t install_speed_limit,
                                       int32_t pre_install_speed_limit) {
  pbase::ThreadRegistry::PostTask(kWorkerThread, [=]() {
    BuildSettingEventJson(if_autostart, close_set, install_speed_limit, pre_install_speed_limit);
  });
}
