// The launcher's process-wide store: the player's settings, the download log,
// the service overrides and server options, the registry of version maps, the
// current update state and the pre-download state, the main window and the
// game windows, the version texts, the pre-download bookkeeping, the skin's
// common configuration and the flags that hand decisions from one stage of the
// update flow to the next.
//
// The launcher reaches the one store through GetInstance; tests may make their
// own. The store owns both update states. Each member has an owner thread
// (thread 0 the UI, thread 1 the worker); members read on the other thread are
// atomics, or are guarded by `lock` and handed out as copies. Thread 0 learns
// about the update flow only through `published`, never from a state object.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "app/content_items.h"
#include "app/data/settings_apply.h"
#include "app/env_config.h"
#include "app/install_log.h"
#include "app/pipeline_hooks.h"
#include "app/published_state.h"
#include "app/setting_overrides.h"
#include "app/version_map.h"
#include "base/critical_section.h"

class LauncherStore {
 public:
  // The launcher's store, built on first use from any thread and destroyed at
  // process exit.
  static LauncherStore* GetInstance();

  LauncherStore();
  ~LauncherStore();
  LauncherStore(const LauncherStore&) = delete;
  LauncherStore& operator=(const LauncherStore&) = delete;

  // Thread 0, once, before any window exists: makes the save folder and reads
  // the save-folder files, the settings and the overrides.
  void LoadStartupData();
  // Thread 0: opens the preferred skin archive as the UI framework's archive.
  void OpenSkinArchive();
  // Thread 0: reads the skin's common configuration (titles, links). True when
  // it was read.
  bool LoadCommonConfig();
  // Thread 0: writes the download log record to "Log.json". False when the
  // file could not be written (the old one is kept).
  bool SaveInstallLog();
  // Any thread: writes the settings to "EnvConfig.json"; false on failure.
  bool SaveEnvConfig();
  // Thread 0, by the settings window: takes the edited copy of the settings,
  // writes the autostart value and "EnvConfig.json" when anything changed,
  // and tells what changed.
  SettingsChange ApplySettings(const EnvConfig& edited);

  // Thread 1, before its first tick: sets up the download manager, resets the
  // registry of version maps and the pending-update flags, lists the
  // pre-download folders and reads the installed versions.
  void InitServices();
  // Thread 1, after its last tick: stops the download manager, ends and
  // deletes both states and clears the version maps.
  void ShutdownServices();

  // Thread 1: the versions of the installed launcher and game.
  void LoadLauncherVersion();
  void LoadLocalGameVersion();

  // Replaces the registry entry of `key` with an empty map (adding the key
  // when absent) and returns it. Thread 1.
  VersionMap& ResetVersionMap(std::string key);

  // A copy of the table of file names that differ between the version maps
  // and the disk.
  std::map<std::wstring, std::wstring> GetPathRemapTable() const;

  // Thread 0, by the main window: a window registers itself (and gets the
  // single-instance property "_TVL_LAUNCHER_" with its own handle as value);
  // null removes the property from the registered window and forgets it.
  void SetMainWindow(HWND window);
  HWND GetMainWindow() const { return mainWindow.load(); }

  // Any thread: posts to thread 0 a task that sends the message to the main
  // window, when there is one by then. Returns at once.
  void NotifyMainWindow(uint32_t message, WPARAM wparam, LPARAM lparam);

  // Any thread: the update flow as thread 1 last published it.
  PublishedStateInfo GetStateSnapshot() const { return published.Get(); }

  // Any thread: a copy of the settings, taken under the lock.
  EnvConfig GetEnvConfig() const;

  // Guards the members that both threads touch: envConfig, gameWindows and
  // the texts (versions, addresses, configuration maps). Hold it only for
  // copying in or out.
  mutable pbase::CriticalSection lock;

  SettingOverrides settingOverrides;
  EnvConfig envConfig;
  InstallLog installLog;
  // Contents of "gid.txt".
  std::string gid;
  // From "extra_config.txt"; empty when that file cannot be read.
  std::string installPackageType;
  std::atomic<HWND> mainWindow{nullptr};
  std::vector<HWND> gameWindows;
  // Thread 1 only; replaced by the state switch, deleted by the store.
  StatePtr currentState;
  StatePtr preDownloadState;
  // Thread 1 only.
  std::map<std::string, VersionMap> versionMaps;
  std::map<std::wstring, std::wstring> pathRemapTable;
  std::atomic<bool> firstTickDone{false};
  // "EnvConfig.json" was missing at start-up.
  std::atomic<bool> firstRun{false};
  // The main window asks tray-or-exit at its next close.
  std::atomic<bool> askCloseChoice{false};
  std::atomic<bool> launcherExeUpdatePending{false};
  std::atomic<bool> launcherUpdatePromptDue{true};
  std::atomic<bool> cefUpdatePending{false};
  std::atomic<bool> fontUpdatePending{false};
  std::atomic<bool> forceLauncherUpdate{false};
  // 1: "resources.zip" was replaced, -1: removed, 0: unchanged.
  std::atomic<int32_t> skinArchiveChanged{0};
  std::atomic<bool> languageChanged{false};
  std::atomic<bool> enterGameAfterUpdate{false};
  std::string launcherVersion = "1.0.0";
  std::string localGameVersion;
  std::string downloadGameVersion;
  std::string displayVersion;
  std::string remoteGameVersion;
  // Thread 1 only.
  std::vector<std::string> preDownloadFolders;
  std::string preDownloadVersion;
  std::atomic<uint64_t> preDownloadTotalBytes{0};
  std::atomic<bool> preDownloadWanted{false};
  std::atomic<bool> preDownloadPaused{false};
  std::atomic<bool> preDlcCheck{false};
  std::map<std::string, std::wstring> titleTexts;
  std::map<std::string, std::string> linkUrls;
  std::vector<JumpLinkInfo> jumpLinks;
  // Nothing fills these two; a skin and a store that provide them are shown.
  std::vector<PosterInfo> posters;
  std::vector<NewsCategory> newsItems;
  std::string activityAddress;
  // Above 0 patches are used; 0 or below only whole files.
  std::atomic<int32_t> patchOption{2};
  std::atomic<bool> useWebExtraParam{false};
  std::string externalIp;
  std::atomic<bool> errorShown{false};
  // Number of message boxes requested and not yet closed. A count rather than
  // a flag, so that closing one of two boxes does not report none open.
  std::atomic<int32_t> msgBoxOpen{0};
  std::atomic<bool> msgBoxShown{false};

  PublishedState published;
};
