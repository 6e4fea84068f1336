// The launcher's main window until the skinned MainForm replaces it: a plain
// Win32 window named "Launcher" that registers itself with the store as the
// main window, answers the launcher's show, hide-to-tray and exit messages, and
// ends thread 0's UI loop when it closes for good.
//
// Owned by MainThread and used on thread 0 only. The object owns its window:
// destroying the object destroys a window still open (without ending the UI
// loop), and the window never calls into an object that is gone.
#pragma once

#include <windows.h>

#include "base/weak_callback.h"

class LauncherStore;

class StandInMainWindow : public pbase::SupportWeakCallback {
 public:
  static constexpr wchar_t kWindowClassName[] = L"TarnvaleLauncherMainWindow";
  static constexpr wchar_t kWindowName[] = L"Launcher";
  // Caption, system menu, sizing frame and minimise box; no maximise box.
  static constexpr DWORD kStyle = 0x00CE0000;

  explicit StandInMainWindow(LauncherStore* store);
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
  void OnClose();
  void Paint();
  void Detach();

  LauncherStore* store_;
  HWND hwnd_ = nullptr;
  int pre_download_ticks_ = 0;
};
