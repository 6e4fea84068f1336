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
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/content_items.h"
#include "app/data/settings_apply.h"
#include "app/disk_check.h"
#include "app/env_config.h"
#include "app/install_log.h"
#include "app/launcher_version.h"
#include "app/msgbox_request.h"
#include "app/pipeline_hooks.h"
#include "app/published_state.h"
#include "app/report_batch.h"
#include "app/setting_overrides.h"
#include "app/startup_load.h"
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
  // Thread 0: opens the preferred skin archive as the UI framework's archive
  // (never the outside one once it was dropped in this run).
  void OpenSkinArchive();
  // Thread 0: runs `load` (the framework's start-up or a skin reload), which
  // loads the skin from the archive just opened. From an outside archive the
  // launcher's skin cannot be built from (its global.xml fails in `load`, or
  // SkinBuildableFromArchive says no), the skin is reloaded from the
  // embedded archive instead, the outside one stays dropped for the rest of
  // the run and the start-up trace says why; no error box is shown for it.
  // Windows that exist by then (a language switch, the reload after an
  // update) are built again from the embedded skin, each as it stood.
  void LoadSkin(const std::function<void()>& load);
  // Any thread, after a launcher update replaced or removed "resources.zip":
  // posts to thread 0 the reopening of the skin archive and the reload of the
  // skin's texts; `then` is posted to thread 1 once that is done, whether or
  // not the common configuration could be read.
  void ReloadResourcesThen(std::function<void()> then);
  // Thread 0: switches the interface to the language code `language` and
  // reloads the skin's texts. Nothing when it is the current language; true
  // when it changed.
  bool ApplyLanguage(const std::wstring& language);
  // Thread 0: reads the skin's common configuration ("common_config_.json",
  // else "common_config.json", below the resource root; the skin archive
  // first, then the disk) and takes it as ApplyCommonConfig does. True when a
  // file was read and parsed; otherwise nothing changes.
  bool LoadCommonConfig();
  // Thread 0: takes the common configuration `text` (JSON) for the current
  // language: titles, links and jump links are replaced as a whole and the
  // override texts go to the language texts. False, with everything kept,
  // when the text does not parse.
  bool ApplyCommonConfig(const std::string& text);
  // Thread 0, at start-up: the overrides of "setting.json" in the save folder;
  // a missing, unreadable or malformed file keeps the defaults.
  void LoadSettingOverrides();
  // Thread 0, at start-up: the install package type of "extra_config.txt".
  // True when the file was read and parsed.
  bool LoadExtraConfig();
  // Any thread: copies taken under the lock.
  SettingOverrides GetSettingOverrides() const;
  std::string GetInstallPackageType() const;
  // Thread 0: writes the download log record to "Log.json". False when the
  // file could not be written (the old one is kept).
  bool SaveInstallLog();
  // Any thread: writes the settings to "EnvConfig.json"; false on failure.
  bool SaveEnvConfig();
  // Any thread: writes the settings with `change` applied to
  // "EnvConfig.json" and only once that has worked applies it to the record
  // too. False when the file could not be written: the record and the file
  // both keep the old settings.
  bool SaveEnvConfigChange(const std::function<void(EnvConfig*)>& change);
  // Thread 0, by the settings window: takes the edited copy of the settings,
  // writes the autostart value and "EnvConfig.json" when anything changed,
  // and tells what changed. A change that could not be saved is not taken
  // over at all (`saveFailed`, no settings event, the record as it was), so
  // that the running launcher matches what its next start loads.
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
  // window, when there is one by then. Returns at once. Progress reports
  // (ReportBatch::IsReport) are coalesced per frame: the newest of each kind
  // within kReportFrameMs is sent, all in one task; any other message sends
  // the reports before it first.
  void NotifyMainWindow(uint32_t message, WPARAM wparam, LPARAM lparam);

  // The update states (thread 1)

  // Makes `next` (may be null) the current state and owns it. A state of the
  // same type and phase as the current one is refused and deleted. Otherwise
  // the current state's Exit gets `next`, `next` becomes current and is
  // published, its Enter gets the replaced state, and the replaced state is
  // deleted last.
  void SetState(StatePtr next);
  // Any thread: the next update run. Both post to thread 1, where the new
  // PrepareState is made; StartGameUpdate first records whether the game is
  // to start at the end of the run (never with `honour_auto_enter` while
  // "DisableAutoEnterGame" is set). One start at a time: while a start asked
  // before is not yet taken by thread 1 (FlowStartAsked), neither asks
  // anything and both return false; true when the start was posted.
  bool StartLauncherUpdateCheck();
  bool StartGameUpdate(bool start_game, bool honour_auto_enter);
  // Any thread: a start of the flow is posted and thread 1 has not yet made
  // and published its state. The published snapshot still shows the flow as
  // it was, so deciders on thread 0 read this beside it.
  bool FlowStartAsked() const { return flowStartAsked.load(); }
  // Any thread: posts the start of a pre-download state when there is none.
  void StartPreDownload();
  // Ends and deletes the pre-download state: at once with `now` (thread 1
  // only), else posted to thread 1.
  void StopPreDownload(bool now);
  // Any thread: posts to thread 1 the pause of every transfer, or the resume
  // when they are paused.
  void TogglePauseDownload();
  // The state factories, for tests that stand in for the pipeline's states
  // (set before the threads run). Without them the pipeline's own are used.
  void SetStateFactoriesForTesting(std::function<StatePtr(int32_t phase)> prepare,
                                   std::function<StatePtr()> pre_download);
  StatePtr MakePrepareState(int32_t phase);
  StatePtr MakePreDownloadState();

  // The game's windows

  // Any thread: posts to thread 1 a send of the message to the game's windows
  // (those registered or found by their property, else the window of the
  // game's class). Each send waits at most kGameSendTimeoutMs and gives up on
  // a hung game, so a game that stops answering never stalls thread 1.
  void NotifyGame(uint32_t message, WPARAM wparam, LPARAM lparam);
  static constexpr UINT kGameSendTimeoutMs = 2000;
  // Rebuilds the list of game windows from the top-level windows whose
  // property "_TVL_GAME_" holds their own handle.
  void FindGameWindows();
  // Thread 0, when the game registers: forgets the listed windows that are
  // gone, then adds `window` when it is a window and was not listed.
  void RegisterGameWindow(HWND window);
  // Any thread: a copy of the list.
  std::vector<HWND> GetGameWindows() const;

  // The game (game_launcher.cc)

  // Thread 1: starts the game from the game folder with `argument` (UTF-8)
  // and the platform and slot; nothing at all unless `slot` is 0.
  void LaunchGame(const std::string& argument, int32_t slot);
  // True when "TALO.exe" in `folder` (empty: the game folder) can be read.
  bool GameExeExists(const std::wstring& folder) const;
  // Whether the game's instance mutex exists.
  bool IsGameRunning() const;
  // Replaces `free_slots` with the slots no game runs in; returns the number
  // of running games (1 or 0).
  int32_t CountRunningGames(std::vector<int32_t>* free_slots) const;
  // Thread 0: shows the game's window and makes it the foreground window.
  // False when there is none.
  bool BringGameToFront();
  // What the asset and pre-download pages ask (store_update_queries.cc)
  // Any thread: "tmp_version_map.txt" is in the configured game folder (an
  // update was interrupted and can be continued).
  bool HasTmpVersionMap() const;
  // Any thread: the local and the remote game version are both known and
  // differ.
  bool IsGameUpdateAvailable() const;
  // Any thread: the temporary map of the known pre-download version is in
  // its folder (a pre-download was interrupted and can be continued).
  bool IsPreDownloadInProgress() const;
  // Thread 0: deletes the game's version map and its remapped files, then
  // starts a game update, which checks every file again.
  void RepairGame();
  // Thread 0: opens a web address, or with `is_key` the address of a link key
  // of the common configuration, in the default browser. Only http and https
  // addresses are opened.
  void OpenUrl(const std::string& text, bool is_key);
  // Link opening seam
  // Thread 0: replaces the wide shell call OpenUrl ends in (owner window, the
  // address); null puts the real one back. Tests watch what would open.
  using ShellOpen = std::function<void(HWND owner, const std::wstring& url)>;
  void SetShellOpenForTesting(ShellOpen open) { shellOpen = std::move(open); }

  // Analytics (bodies in analytics/launcher_store_analytics.cc)

  // Any thread: each copies its texts (UTF-8) into a closure posted to thread
  // 1, where the event's body is built and handed to the download manager's
  // transport, so events leave in the order they were reported. Nothing is
  // built or sent while thread 1 is not running.
  // The launcher event, queued or sent at once.
  void ReportLauncherEvent(const std::string& print_info,
                           const std::string& speed,
                           const std::string& size,
                           const std::string& action_type,
                           const std::string& step,
                           bool send_now);
  // A click on a launcher control (queued).
  void ReportUiClick(const std::string& uitype, const std::string& action);
  // A step of the player's flow (posted at once).
  void ReportLauncherDetail(const std::string& action_id,
                            const std::string& speed,
                            const std::string& size,
                            const std::string& download_time);
  // The attribution event (sent at once).
  void ReportAttribution(const std::string& event_name,
                         const std::string& value1,
                         const std::string& value2,
                         const std::string& value3);
  // A change of the settings (queued); empty texts are left out.
  void ReportSettingEvent(const std::string& if_autostart,
                          const std::string& close_set,
                          int32_t install_speed_limit,
                          int32_t pre_install_speed_limit);

  // Thread 1, inside the posted closures: build the body from the store, the
  // system and the download statistics as they are now, hand it to the
  // transport and return it.
  std::string BuildUiClickJson(const std::string& uitype, const std::string& action);
  std::string BuildLauncherDetailJson(const std::string& action_id,
                                      const std::string& speed,
                                      const std::string& size,
                                      const std::string& download_time);
  std::string BuildAttributionQuery(const std::string& event_name,
                                    const std::string& value1,
                                    const std::string& value2,
                                    const std::string& value3);
  std::string BuildLauncherEventJson(const std::string& print_info,
                                     const std::string& speed,
                                     const std::string& size,
                                     const std::string& action_type,
                                     const std::string& step,
                                     bool send_now);
  std::string BuildSettingEventJson(const std::string& if_autostart,
                                    const std::string& close_set,
                                    int32_t install_speed_limit,
                                    int32_t pre_install_speed_limit);

  // External address

  // Thread 1, by the launcher-phase PrepareState on entering: while the
  // external address is unknown, asks the address-echo service (a blocking
  // request) with OnExternalAddress as its completion.
  void RequestExternalAddress();
  // The echo request's completion (a download-manager callback) for the
  // launcher's store: TakeExternalAddress.
  static void OnExternalAddress(int32_t user_data,
                                int32_t code,
                                std::string url,
                                const char* data,
                                int32_t size,
                                std::string message);
  // Thread 1: stores the replied address, or this machine's own when the
  // request failed or the reply is not an address, then reports the start
  // (detail event "13" and attribution event "click_launch_start_open"),
  // whatever the address.
  void TakeExternalAddress(int32_t code, const char* data, int32_t size);
  // The first IPv4 address of this machine as dotted text, or "".
  static std::string GetLocalAddress();
  // Any thread: a copy of the stored address.
  std::string GetExternalIp() const;
  // Points the echo request at a test server (set before the threads run).
  void SetAddressEchoUrlForTesting(const std::string& url);

  // Message boxes (msgbox_request.cc)

  // Any thread: counts a box as open, marks that a box was shown and posts the
  // box to thread 0. Texts are language text ids; an empty button id hides
  // its button.
  void ShowMsgBox(HWND owner,
                  const std::wstring& title_id,
                  const std::wstring& content_id,
                  const std::wstring& cancel_button_id,
                  const std::wstring& confirm_button_id,
                  BoxResultCallback callback,
                  bool swap_styles);
  // Any thread: posts a box with ids or literal texts; counts nothing.
  void PostMsgBoxRequest(HWND owner,
                         const std::wstring& title_id,
                         const std::wstring& title_text,
                         const std::wstring& content_id,
                         const std::wstring& content_text,
                         const std::wstring& cancel_button_id,
                         const std::wstring& confirm_button_id,
                         const std::wstring& cancel_button_text,
                         const std::wstring& confirm_button_text,
                         BoxResultCallback callback,
                         bool swap_styles);
  // Any thread: the box telling that the settings could not be saved and the
  // previous ones stay in use (one button); `callback` may be empty.
  void ShowSettingsSaveError(HWND owner, BoxResultCallback callback);
  // Any thread: a task that shows the error box when run on thread 0.
  std::function<void()> MakeErrorBoxTask(const ErrorBoxRequest& request);
  // Any thread: posts an options box over the main window with the first
  // option selected; the callback gets the chosen index.
  void ShowOptionsBox(const std::wstring& content_id,
                      const std::wstring& group_name,
                      const std::vector<std::wstring>& option_ids,
                      const std::wstring& button_id,
                      BoxResultCallback callback);
  // Thread 0: the posted bodies. A request without owner and main window, or
  // without a presenter, is dropped: no box, no callback.
  void BuildMsgBox(const MsgBoxRequest& request);
  void BuildErrorBox(const ErrorBoxRequest& request);
  void BuildOptionsBox(const OptionsBoxRequest& request);
  // Thread 0: the window that shows the boxes installs its presenter here and
  // removes it (null) before it goes.
  void SetBoxPresenter(BoxPresenter* presenter) { boxPresenter = presenter; }

  // Disk space (disk_check.cc)

  // Whether the drive of `path` has the space an update needs. A short drive
  // gets the shortage box with `content` (literal) and the two button ids; a
  // drive that cannot be measured gets a notice and counts as enough. The
  // player's answer reaches `callback` on thread 0.
  bool CheckFreeSpace(const std::wstring& path,
                      const std::wstring& content,
                      const std::wstring& cancel_button_id,
                      const std::wstring& confirm_button_id,
                      BoxResultCallback callback);
  // Thread 1 before a game update downloads, thread 0 before an install: the
  // game folder's drive, then (when that one is not short) the launcher's.
  bool CheckUpdateDiskSpace(BoxResultCallback callback);
  bool CheckInstallDiskSpace(BoxResultCallback callback);

  // Any thread: the update flow as thread 1 last published it.
  PublishedStateInfo GetStateSnapshot() const { return published.Get(); }

  // Any thread: a copy of the settings, taken under the lock.
  EnvConfig GetEnvConfig() const;

  // Guards the members that both threads touch: envConfig, gameWindows, the
  // overrides and the texts (versions, addresses, configuration maps). Hold it
  // only for copying in or out, never across a call into a window.
  mutable pbase::CriticalSection lock;

  SettingOverrides settingOverrides;
  EnvConfig envConfig;
  InstallLog installLog;
  // Contents of "gid.txt".
  std::string gid;
  // From "extra_config.txt"; empty when that file cannot be read.
  std::string installPackageType;
  std::atomic<HWND> mainWindow{nullptr};
  // Thread 0: OpenUrl's shell call when replaced (link opening seam).
  ShellOpen shellOpen;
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
  // Thread 0 only: the archive the skin is read from, and whether the
  // outside one was dropped in this run.
  SkinArchiveSource skinSource = SkinArchiveSource::kNone;
  bool outsideSkinDropped = false;
  std::atomic<bool> languageChanged{false};
  std::atomic<bool> enterGameAfterUpdate{false};
  std::string launcherVersion = TVL_LAUNCHER_VERSION_TEXT;
  std::string localGameVersion;
  std::string downloadGameVersion;
  std::string displayVersion;
  std::string remoteGameVersion;
  // Thread 1 only.
  std::vector<std::string> preDownloadFolders;
  // Written on thread 1 under the lock (thread 0 reads a copy under it).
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

  // Thread 0 only: shows the requested boxes; null while no window can.
  BoxPresenter* boxPresenter = nullptr;
  // How the disk checks measure a drive; set before the threads run.
  DiskCheck::FreeSpaceQuery freeSpaceQuery = DiskCheck::QuerySystemFreeSpace;

 private:
  // Thread 0: sends the main window the reports of `batch` not yet sent.
  void DeliverReports(const std::shared_ptr<std::vector<ReportBatch::Report>>& batch);
  void PostBoxRequest(MsgBoxRequest request);
  // Counts `request` as an open, shown box and posts it.
  void PostCountedMsgBox(MsgBoxRequest request);
  void ShowRequestedMsgBox(const MsgBoxRequest& request, const BoxText& detail);
  HWND ResolveBoxOwner(HWND owner) const;
  // Drops the open-box count by one, never below 0.
  void ReleaseOpenBoxCount();
  // The body of NotifyGame, on thread 1.
  void SendToGameWindows(uint32_t message, WPARAM wparam, LPARAM lparam);
  void StopPreDownloadNow();
  // Posts the making of a PrepareState of `phase` to thread 1, which clears
  // `flowStartAsked` once it is published; clears it at once when thread 1
  // takes no tasks.
  bool PostFlowStart(int32_t phase);

  // Set by the start that posts, cleared on thread 1 after its state is set.
  std::atomic<bool> flowStartAsked{false};
  std::function<StatePtr(int32_t phase)> makePrepareStateForTesting_;
  std::function<StatePtr()> makePreDownloadStateForTesting_;
  // Empty: the launcher's address-echo service.
  std::string addressEchoUrl_;
  // The progress reports on their way to the main window.
  ReportBatch reports_;
};
