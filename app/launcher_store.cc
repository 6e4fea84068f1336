#include "app/launcher_store.h"

#include <utility>

#include "app/data/display_version.h"
#include "app/data/map_version_text.h"
#include "app/data/pre_download_folders.h"
#include "app/data/settings_apply.h"
#include "app/data/settings_files.h"
#include "app/single_instance_name.h"
#include "app/util/file_util.h"
#include "app/util/launcher_path.h"
#include "base/thread_registry.h"

// static
LauncherStore* LauncherStore::GetInstance() {
  static LauncherStore store;
  return &store;
}

LauncherStore::LauncherStore() = default;

LauncherStore::~LauncherStore() = default;

void LauncherStore::LoadStartupData() {
  // Every file read at start-up lives in the save folder; a first run has
  // none yet.
  const std::wstring& save_dir = LauncherPath::SaveDir();
  if (!FileUtil::IsDirectory(save_dir))
    FileUtil::CreateDirectories(save_dir);
  firstRun = false;
  askCloseChoice = false;
  // The readers of the save-folder files, the first-run defaults, the
  // language choice, the service overrides, the fonts and the path remap
  // table follow here, in that order, as they are added.
}

void LauncherStore::OpenSkinArchive() {
  // The skin archive needs the UI framework's archive reader; until it is
  // there the main window draws itself without a skin.
}

bool LauncherStore::LoadCommonConfig() {
  // Read from the skin archive once the UI framework can open it.
  return false;
}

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

SettingsChange LauncherStore::ApplySettings(const EnvConfig& edited) {
  SettingsChange change;
  {
    pbase::AutoLock hold(lock);
    change = ApplySettingsAndSave(
        &envConfig, edited,
        SettingsFiles::PathIn(LauncherPath::SaveDir(), SettingsFiles::kEnvConfigName), nullptr);
  }
  if (change.languageChanged)
    languageChanged = true;
  // The new speed limits and the settings event reach the download manager
  // and the analytics queue once those exist.
  PipelineHooks::SettingsApplied(change);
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
  VersionMapUtil::ReadVersion(L".\\launcher_version_map.txt", &version, "1.0.0",
                              VersionUtil::VersionForm::kLauncher);
  pbase::AutoLock hold(lock);
  launcherVersion = version;
}

void LauncherStore::LoadLocalGameVersion() {
  std::wstring game_path = GetEnvConfig().gamePath;
  std::string version;
  if (!game_path.empty()) {
    VersionMapUtil::ReadVersion(SettingsFiles::PathIn(game_path, L"version_map.txt"), &version,
                                "", VersionUtil::VersionForm::kGame);
  }
  pbase::AutoLock hold(lock);
  localGameVersion = version;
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
  pbase::ThreadRegistry::PostTask(0, [this, message, wparam, lparam]() {
    if (HWND window = mainWindow.load())
      ::SendMessageW(window, message, wparam, lparam);
  });
}

EnvConfig LauncherStore::GetEnvConfig() const {
  pbase::AutoLock hold(lock);
  return envConfig;
}
