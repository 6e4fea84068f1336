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
// game_button.cc (asset area and game button), predownload_area.cc (the
// pre-download area and the page-facing message branches), seam_state.cc
// (the published state in the test seam's tree).
#pragma once

#include <windows.h>

#include <stdint.h>

#include <memory>
#include <string>

#include "ui/core/window_impl_base.h"

class LauncherStore;
class NotifyTrayData;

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
  // The window property that holds the tray object.
  static constexpr wchar_t kTrayProperty[] = L"NotifyTrayData";
  // The exact tag the factory builds; anything else is not ours.
  static constexpr wchar_t kCefTag[] = L"CefControl";
  // The game button's text while the game's downloads are paused.
  static constexpr wchar_t kPausedTextId[] = L"STRING_DLC_PAUSED";

  // `store` is not owned and must outlive the window (the process-wide store
  // in the program, a test's own store in tests).
  explicit MainForm(LauncherStore* store);
  ~MainForm() override;

  // Creates the native window as the program does (no owner, layered, empty
  // rectangle), centres it and shows it with the focus. Null when the native
  // window cannot be made; the caller then deletes the object.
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

  // Titles (main_form.cc).
  void InitTitles();
  void RefreshTitles();

  // Asset area and game button (game_button.cc).
  void InitAssetArea();
  void RefreshGameButton();
  bool OnGameButtonClick(ui::EventArgs* args);
  void OnCheckProgress(WPARAM w, LPARAM p);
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

  // Posters, news, links and web panel: the shipped skin has none of their
  // controls but "jump_links"; each checks its fields.
  void InitPosters() {}
  void InitNews() {}
  void RefreshPosters() {}
  void RefreshNews() {}
  void ClearPosters() {}
  void ClearNews() {}
  void InitWebPanel() {}
  void LoadWebPanel() {}
  void RefreshJumpLinks();

  // The bubbled click of the root: "btn_settings".
  bool OnRootClick(ui::EventArgs* args);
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

  // The message switch's helpers (main_form_messages.cc).
  void ShowMainWindow(WPARAM w, LPARAM l);
  void HideToTray();
  void ExitLauncher();
  void OnRefreshState();
  void OnDownloadSpeed(WPARAM w, LPARAM l);
  void OnDownloadProgress(WPARAM w, LPARAM l);
  void OnDownloadPaused(LPARAM paused);
  void OnReloadAll();
  void OnPeriodicRefresh();
  bool PreDownloadIsDownloading() const;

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
  ui::Box* poster_frame_ = nullptr;
  // The web panel and its developer-tools twin: browser controls when the
  // runtime runs, placeholders otherwise.
  ui::Control* webview_ = nullptr;
  ui::Control* webview_debug_ = nullptr;
  ui::TabBox* predownload_tabs_ = nullptr;
  ui::HBox* jump_links_ = nullptr;
  std::unique_ptr<NotifyTrayData> tray_;
  // How many 500 ms ticks reached the window (the start-up trace notes the
  // first two: the window is up and its loop runs).
  int ticks_ = 0;
};
