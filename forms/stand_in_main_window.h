// The launcher's main window until the skinned MainForm replaces it: a plain
// Win32 window named "Launcher" that registers itself with the store as the
// main window, answers the launcher's show, hide-to-tray and exit messages and
// the running game's requests, shows the boxes the store is asked for (the
// skinned message and options boxes, or a presenter a test gives it), switches the language when
// the settings changed it (checked on the 500 ms tick), and ends thread 0's UI loop when it closes
// for good.
//
// Owned by MainThread and used on thread 0 only. The object owns its window
// and its box presenter: destroying the object destroys a window still open
// (without ending the UI loop), and neither the window nor the store ever
// calls into an object that is gone.
#pragma once

#include <windows.h>

#include "app/msgbox_request.h"
#include "base/weak_callback.h"
#include "forms/dialogs/skinned_box_presenter.h"

class LauncherStore;

class StandInMainWindow : public pbase::SupportWeakCallback {
 public:
  static constexpr wchar_t kWindowClassName[] = L"TarnvaleLauncherMainWindow";
  static constexpr wchar_t kWindowName[] = L"Launcher";
  // Caption, system menu, sizing frame and minimise box; no maximise box.
  static constexpr DWORD kStyle = 0x00CE0000;
  // Stand-in only, for scripts that drive the launcher without the skinned
  // window: the player's click on the pre-download page ("download now").
  // While the game phase idles, the window marks the pre-download as wanted
  // and has the store start it; at any other time the message does nothing.
  // No parameters. The skinned main window never receives it.
  static constexpr UINT kStartPreDownloadMessage = WM_APP + 0x7E6;
  // Stand-in only, for scripts that must know where the update flow stands
  // (a demo that looks at the folder only once the flow is at rest): answers
  // the published state, MAKELRESULT(type id, phase), or 0 with no state.
  static constexpr UINT kQueryStateMessage = WM_APP + 0x7E7;

  // `boxes` shows the store's boxes in place of the skinned ones (tests give
  // a recording double); it must outlive the window.
  explicit StandInMainWindow(LauncherStore* store, BoxPresenter* boxes = nullptr);
  ~StandInMainWindow() override;
  StandInMainWindow(const StandInMainWindow&) = delete;
  StandInMainWindow& operator=(const StandInMainWindow&) = delete;

  // Creates the window, registers it with the store, centres it on the work
  // area and shows it with the focus. False when the window cannot be made.
  bool Create();

  HWND hwnd() const { return hwnd_; }
  // How many pre-download ticks have reached the window.
  int pre_download_ticks() const { return pre_download_ticks_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void ShowAndActivate();
  void HideToTray();
  // The update flow a show request may start (wParam 1: the game phase, with
  // the game started when lParam is 1; wParam 2: the launcher check), only
  // while no update runs.
  void StartRequestedUpdate(WPARAM what, LPARAM start_game);
  // The stand-in's pre-download click (kStartPreDownloadMessage).
  void StartRequestedPreDownload();
  // The game's questions, answered through the store on thread 1. This window
  // has no pre-download page, so every value is 0.
  void AnswerGame(UINT question);
  // When the settings changed the language, clears the store's flag and
  // posts the language switch to thread 0, outside this window's message.
  void ApplyChangedLanguage();
  void OnClose();
  void Paint();
  void Detach();

  LauncherStore* store_;
  HWND hwnd_ = nullptr;
  int pre_download_ticks_ = 0;
  SkinnedBoxPresenter skinned_boxes_;
  BoxPresenter* boxes_;
};
