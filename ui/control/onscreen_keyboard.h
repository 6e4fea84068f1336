// The process-wide switch for the system touch keyboard. The rich edit asks
// for it when a pen or finger presses it and lets it go when it loses the
// focus; the request is settled against the keyboard's real state by a
// check queued on the framework's timer (the next 16 ms beat), so rapid
// show and hide requests end on the last one. Does nothing before
// Windows 8.
//
// The keyboard is the system's (its window class, its COM invocation object
// and its program file); they are reached through OnScreenKeyboardPlatform,
// which tests replace, since Wine has none of them.
//
// One instance (GetInstance), living until process exit; its checks are
// bound to its weak flag. Thread 0 only.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "base/weak_callback.h"

namespace ui {

class TimerManager;

// The system pieces behind the touch keyboard.
class OnScreenKeyboardPlatform {
 public:
  virtual ~OnScreenKeyboardPlatform() = default;
  // The keyboard's window ("IPTip_Main_Window"), or null.
  virtual HWND FindKeyboardWindow() = 0;
  // GWL_STYLE of `window`.
  virtual LONG GetStyle(HWND window) = 0;
  // Posts WM_SYSCOMMAND / SC_CLOSE to `window`.
  virtual void PostClose(HWND window) = 0;
  // Creates the keyboard's invocation object and toggles the keyboard for
  // the desktop window; false when no object could be made.
  virtual bool ToggleThroughComObject() = 0;
  // The value of environment variable `name` (empty when unset).
  virtual std::wstring GetEnvironment(const wchar_t* name) = 0;
  // ShellExecute "open" of `path`, result unchecked.
  virtual void OpenProgram(const std::wstring& path) = 0;
};

// The keyboard program's path: "<CommonProgramW6432>\microsoft shared\ink\
// TabTip.exe", or the fixed path under "C:\\Program Files" when the variable
// is unset or empty.
std::wstring TabTipPath(const std::wstring& common_program_files);

// Whether a window of style `style` is a shown keyboard: visible and not
// disabled.
inline bool IsKeyboardStyleShown(LONG style) {
  return (style & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE;
}

class OnScreenKeyboardManager : public pbase::SupportWeakCallback {
 public:
  static OnScreenKeyboardManager* GetInstance();

  // Records the wanted visibility and queues one check (10 ms, once).
  void ShowOSK(bool show);
  bool IsRequestedVisible() const { return requested_visible_; }

  // The queued check: settles the keyboard on the requested visibility.
  void CheckKeyboard();
  void StartTabTip();

  // Tests put their own platform and timer manager in place; null restores
  // the system's. The version answer (ui::IsWindows6OrGreater, which tests
  // replace too) is asked again after a platform change or a reset.
  void SetPlatformForTesting(std::unique_ptr<OnScreenKeyboardPlatform> platform);
  void SetTimerManagerForTesting(TimerManager* timers) { timers_ = timers; }
  void ResetForTesting();

 private:
  OnScreenKeyboardManager();

  std::unique_ptr<OnScreenKeyboardPlatform> platform_;
  TimerManager* timers_ = nullptr;
  // -1 not asked yet, else the answer of the first ShowOSK.
  int supported_ = -1;
  bool requested_visible_ = false;
};

}  // namespace ui
