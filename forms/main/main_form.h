// The launcher's one main window: a skinned, layered top-level window built
// from "main/skin.xml" that shows the title bar, the headlines, the web panel,
// the pre-download area, the asset area with the game button and the link row,
// and owns the tray icon. Every LauncherMessage the store, the update pipeline
// and the game send arrives here (main_form_messages.cc).
//
// Made with `new` by thread 0's start-up; deletes itself after its final
// message (ui::WindowImplBase). Control pointers are not owned (the controls
// belong to the window's tree) and stay null when the skin lacks the control
// or it has another type; every use checks. The tray icon is owned here.
// Thread 0 only; handlers are bound through the window's weak flag.
//
// Controls bound by name: "btn_close", "wnd_title", "text_version",
// "text_title_main", "text_title_sub", "scroll_pages", "dot_list",
// "btn_scroll_left", "btn_scroll_right", "tab_labels", "tab_pages",
// "tab_assets", "btn_game", "poster_frame", "webview", "webview_debug",
// "tab_predlc", "jump_links"; "btn_settings" is handled as a bubbled click.
//
// The file split, one concern per file: main_form.cc (creation, skin,
// initialisation, titles, tear-down), main_form_messages.cc (the message
// switch), close_and_tray.cc (close request, close choice, tray, balloon),
// settings_window.cc (the settings button and the open settings window),
// game_button.cc (asset area and game button), predownload_area.cc (the
// pre-download area and the page-facing message branches), seam_state.cc
// (the published state in the test seam's tree), skin_rebuild.cc (the window
// built again from another skin, as it stood), content_area.cc (poster
// carousel and news tabs), jump_links.cc (the link row), web_panel.cc (the
// browser panel and its control factory).
#pragma once

#include <windows.h>

#include <stdint.h>

#include <memory>
#include <string>

#include "base/time_delta.h"
#include "base/weak_callback.h"
#include "forms/main/pages/progress_pacer.h"
#include "ui/core/window_impl_base.h"

class LauncherStore;
class NotifyTrayData;

namespace pux_comp {
class CefControlBase;
}

namespace ui {
class Box;
class Control;
class HBox;
class ListBox;
class TabBox;
struct EventArgs;
template <typename B>
class LabelTemplate;
template <typename B>
class ButtonTemplate;
}  // namespace ui

class MainForm : public ui::WindowImplBase {
 public:
  // Class name and window text: a second launcher and the game look for it.
  static constexpr wchar_t kClassName[] = L"Launcher";
  static constexpr wchar_t kWindowText[] = L"Launcher";
  // Caption, system menu, sizing frame and minimise box; the framework takes
  // the caption bits off again after creation.
  static constexpr DWORD kStyle = 0x00CE0000;
  // The window's size in skin units, as "main\skin.xml" gives it, and with
  // its shadow's margin: the largest window, to which the display scale is
  // fitted at start-up.
  static constexpr SIZE kSkinSize = {1340, 750};
  static constexpr SIZE kWindowUnits = {kSkinSize.cx + 2 * ui::kDefaultShadowMargin,
                                        kSkinSize.cy + 2 * ui::kDefaultShadowMargin};
  // The window property that holds the tray object.
  static constexpr wchar_t kTrayProperty[] = L"NotifyTrayData";
  // The exact tag the factory builds; anything else is not ours.
  static constexpr wchar_t kCefTag[] = L"CefControl";
  // The game button's text while the game's downloads are paused.
  static constexpr wchar_t kPausedTextId[] = L"STRING_DLC_PAUSED";
  // The carousel turns to the next poster every two seconds.
  static constexpr pbase::TimeDelta kPosterInterval = pbase::TimeDelta::FromSeconds(2);
  // Timer ticks a manual poster change holds the carousel still for.
  static constexpr int32_t kPosterHoldOffTicks = 3;

  // `store` is not owned and must outlive the window (the process-wide store
  // in the program, a test's own store in tests).
  explicit MainForm(LauncherStore* store);
  ~MainForm() override;

  // Creates the native window as the program does (no owner, layered, empty
  // rectangle), centres it and shows it with the focus. Null when the native
  // window cannot be made; the object has then deleted itself.
  HWND CreateAndShow();

  // ui::WindowImplBase:
  std::wstring GetWindowClassName() const override;
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void InitWindow() override;
  ui::Control* CreateControl(const std::wstring& tag) override;
  LRESULT OnClose(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) override;
  LRESULT OnSysCommand(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) override;
  std::wstring GetSkinFolder() override;
  std::wstring GetSkinFile() override;
  // The skin built again (skin_rebuild.cc): the window's pages, progress
  // and pre-download figures are noted, and shown again on the new tree.
  void ReleaseSkinControls() override;
  void OnSkinRebuilt() override;

  // Titles (main_form.cc).
  void InitTitles();
  void RefreshTitles();

  // Asset area and game button (game_button.cc).
  void InitAssetArea();
  void RefreshGameButton();
  bool OnGameButtonClick(ui::EventArgs* args);
  // Stores a check or apply report and has it drawn through the pacer.
  void OnCheckProgress(WPARAM w, LPARAM p);
  // Draws the stored check or apply report on the shown page.
  void ShowCheckProgress();
  // OnClose's part: the pages let go of their controls, the tab box drops
  // them and both pointers are forgotten.
  void ReleaseAssetArea();

  // Pre-download area (predownload_area.cc).
  void InitPreDownloadArea();
  void OnPreDownloadStatus(WPARAM w, LPARAM l);
  void OnPreDownloadTick();
  void ReleasePreDownloadArea();

  // The page-facing branches of the download messages. The message switch
  // decides whether a message belongs to the pre-download (its state exists
  // at step 5) or to the asset area, and calls one of these; each does
  // nothing when its tab box or the shown page is not the right one.
  void ShowPreDownloadSpeed(int32_t seconds, int32_t bytes_per_second);
  void ShowPreDownloadSizes(int64_t total, int64_t done);
  void SetPreDownloadPaused(LPARAM paused);
  void ShowAssetSpeed(int32_t seconds, double bytes_per_second);
  void ShowAssetProgress(int64_t total, int64_t done);
  void SetAssetPagePaused(LPARAM paused);
  // kReloadAll's refresh of the shown pre-download page (-11).
  void RefreshPreDownloadTexts(int32_t status);
  // Replies to the game's pre-download questions, through the store.
  void ReplyPreDownloadState();
  void ReplyPreDownloadValues();
  void ReplyGameSpeed();

  // Close, tray and exit (close_and_tray.cc).
  void RequestClose();
  void CloseToTrayOrExit();

  // Posters and news (content_area.cc): the shipped skin has none of their
  // controls; each operation checks its fields and does nothing without them.
  void InitPosters();
  void InitNews();
  void RefreshPosters();
  void RefreshNews();
  void ClearPosters();
  void ClearNews();
  void SelectPoster(int32_t index, bool animate);
  void ShowNextPoster();
  bool OnPosterDotEvent(ui::EventArgs* args);
  // One tick of the carousel's two-second timer.
  void OnPosterTimer();
  void SelectNewsTab(int32_t index);
  bool OnNewsTabEvent(ui::EventArgs* args);
  // The carousel's timer runs only while it has something to turn, more than
  // one poster, in a window not hidden to the tray; the interval is the two seconds unless a test
  // sets its own (it applies from the next refresh).
  bool IsPosterTimerRunning() const { return poster_timer_running_; }
  void SetPosterIntervalForTesting(pbase::TimeDelta interval) { poster_interval_ = interval; }
  int32_t current_poster() const { return current_poster_; }
  int32_t poster_hold_off() const { return poster_hold_off_; }

  // Web panel (web_panel.cc).
  // The control for the skin tag "CefControl": an offscreen browser control
  // with the runtime (a windowed one when offscreen rendering is off), the
  // placeholder without it. Null when out of memory.
  ui::Control* CreateBrowserControl();
  void InitWebPanel();
  void LoadWebPanel();
  void OnWebPanelLoadEnd(int status);
  // Called on the runtime's thread; always false (the panel keeps its page).
  bool OnWebPanelPopup(const std::wstring& url);
  // Null when the skin's tag is the placeholder.
  pux_comp::CefControlBase* webview() const { return webview_; }
  pux_comp::CefControlBase* webview_debug() const { return webview_debug_; }

  // Links (jump_links.cc).
  void RefreshJumpLinks();

  // The settings window (settings_window.cc). The bubbled click of the root:
  // "btn_settings" opens it.
  bool OnRootClick(ui::EventArgs* args);
  // Opens the settings window over this one, which stays disabled until it
  // closes; nothing when it cannot be made.
  void OpenSettings();
  // Applies a language change the settings made (ui::kMsgTopWindowChanged).
  void ApplyPendingLanguage();

  LauncherStore* store() const { return store_; }
  NotifyTrayData* tray() const { return tray_.get(); }
  ui::ButtonTemplate<ui::Control>* game_button() const { return game_button_; }
  ui::TabBox* asset_tabs() const { return asset_tabs_; }
  ui::TabBox* predownload_tabs() const { return predownload_tabs_; }
  const std::wstring& saved_game_button_text_id() const { return saved_game_button_text_id_; }

 private:
  friend class MainFormTestAccess;

  // Binds the skin's controls and fills them (main_form.cc): at creation and
  // after the skin was built again.
  void BindSkinControls();
  // Lets go of every control of the tree: at close and before the skin is
  // built again.
  void ReleaseControls();

  // What a rebuilt tree must show again (skin_rebuild.cc).
  struct ShownState {
    int32_t predownload_page = -1;
    bool predownload_progress = false;
    int32_t predownload_status = 0;
    int64_t predownload_total = 0;
    int64_t predownload_done = 0;
    int32_t predownload_seconds = 0;
    int32_t predownload_speed = 0;
  };
  ShownState shown_before_rebuild_;

  // The message switch's helpers (main_form_messages.cc).
  void ShowMainWindow(WPARAM w, LPARAM l);
  // The retake timer's tick after a restore, and its end (noted in the
  // launcher's steps with `why`).
  void OnRetakeKeyboardTick();
  void StopRetakingKeyboard(const std::string& why);
  void HideToTray();
  void ExitLauncher();
  void OnRefreshState();
  void OnDownloadSpeed(WPARAM w, LPARAM l);
  void OnDownloadProgress(WPARAM w, LPARAM l);
  void OnDownloadPaused(LPARAM paused);
  void OnReloadAll();
  void OnPeriodicRefresh();
  bool PreDownloadIsDownloading() const;

  // The carousel's repeating task (content_area.cc): started or stopped as
  // the posters and the window's tray state make it due or not.
  void UpdatePosterTimer();
  void StartPosterTimer();
  void StopPosterTimer();
  // The settings window's side (settings_window.cc): whether an available
  // update may start by itself now, the window's answer, and what
  // kRefreshState and kHideToTray do to an open settings window.
  bool AutomaticUpdateAllowed() const;
  void OnSettingsResult(int32_t result, bool update_was_allowed);
  void RefreshOpenSettings();
  void CloseOpenSettings();

  // Tray (close_and_tray.cc).
  void CreateTray();
  void RemoveTray();
  bool OnTrayNotify(LPARAM lparam);
  bool OnTrayCommand(WPARAM wparam);

  LauncherStore* store_;

  // Fields in the order the window's description gives them.
  ui::ButtonTemplate<ui::Control>* close_button_ = nullptr;
  ui::LabelTemplate<ui::Control>* title_label_ = nullptr;
  ui::LabelTemplate<ui::Control>* version_label_ = nullptr;
  ui::LabelTemplate<ui::Control>* title_main_label_ = nullptr;
  ui::LabelTemplate<ui::Control>* title_sub_label_ = nullptr;
  ui::ListBox* poster_list_ = nullptr;
  ui::ListBox* dot_list_ = nullptr;
  int32_t current_poster_ = -1;
  int32_t poster_hold_off_ = -1;
  ui::ButtonTemplate<ui::Control>* poster_left_ = nullptr;
  ui::ButtonTemplate<ui::Control>* poster_right_ = nullptr;
  ui::ListBox* news_labels_ = nullptr;
  ui::TabBox* news_pages_ = nullptr;
  ui::TabBox* asset_tabs_ = nullptr;
  ui::ButtonTemplate<ui::Control>* game_button_ = nullptr;
  std::wstring saved_game_button_text_id_;
  // The newest check or apply report (kCheckProgress: files counted, percent)
  // and the pacer that draws it at most four times a second.
  WPARAM check_count_ = 0;
  LPARAM check_percent_ = 0;
  MainComponents::ProgressPacer check_pacer_{[this] { ShowCheckProgress(); }};
  ui::Box* poster_frame_ = nullptr;
  // The web panel and its developer-tools twin: browser controls when the
  // runtime runs; null when they are placeholders.
  pux_comp::CefControlBase* webview_ = nullptr;
  pux_comp::CefControlBase* webview_debug_ = nullptr;
  ui::TabBox* predownload_tabs_ = nullptr;
  ui::HBox* jump_links_ = nullptr;
  std::unique_ptr<NotifyTrayData> tray_;
  // The carousel's timer: its repeating task is bound to this flag, which is
  // cancelled whenever the posters are cleared.
  pbase::WeakCallbackFlag poster_timer_flag_;
  bool poster_timer_running_ = false;
  // Hidden to the tray (kHideToTray) until the next kShowMainWindow.
  bool hidden_to_tray_ = false;
  // Ticks of the keyboard's retake timer since the last restore (-1 when it
  // does not run), and how many of them asked for the keyboard; a press
  // holds the asking off, past a bound the timer gives up.
  int retake_ticks_ = -1;
  int retakes_ = 0;
  pbase::TimeDelta poster_interval_ = kPosterInterval;
  // The window's weak flag as thread 0 took it for the panel's popup answer,
  // which runs on the runtime's thread.
  std::weak_ptr<pbase::WeakFlag> popup_flag_;
  // How many 500 ms ticks reached the window (the start-up trace notes the
  // first two: the window is up and its loop runs).
  int ticks_ = 0;
};
