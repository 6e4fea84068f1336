// What can be under way in a running launcher.exe when the player asks it to
// end, and how a player brings each about with the real pointer: the settings
// window, its system folder browser, a box, the install-folder window, or a
// window move with the button still held. Shared by the exit test (the
// process ends whatever is under way) and the exit benchmark (how long that
// takes), so both walk the same table. Also the waits on the launcher's
// windows through the test seam that those steps need.
//
// Callers hold the pointer lock (one user of the real pointer at a time).
// Any thread; the launcher runs in its own process.
#pragma once

#include <windows.h>

#include <string>

#include "tests/app/launcher_process.h"
#include "tools/driver/real_input.h"
#include "tools/driver/seam_client.h"

namespace test {

// What is under way when the exit request comes.
enum class UnderWay {
  kNothing,
  kSettingsOpen,
  kMainWindowMoving,
  kSettingsMoving,
  kOptionsBoxOpen,
  kFolderBrowserOpen,
  // The settings' game folder chosen in the folder browser is no game's:
  // the message box says so, over the settings window.
  kMessageBoxOpen,
  // The install page's folder button opens the install-folder window.
  kInstallFolderOpen,
  kInstallFolderMoving
};

struct UnderWayCase {
  const char* name;
  UnderWay under_way;
};

constexpr UnderWayCase kUnderWay[] = {
    {"NothingOpen", UnderWay::kNothing},
    {"SettingsOpen", UnderWay::kSettingsOpen},
    {"MainWindowBeingMoved", UnderWay::kMainWindowMoving},
    {"SettingsBeingMoved", UnderWay::kSettingsMoving},
    {"OptionsBoxOpen", UnderWay::kOptionsBoxOpen},
    {"FolderBrowserOpen", UnderWay::kFolderBrowserOpen},
    {"MessageBoxOpen", UnderWay::kMessageBoxOpen},
    {"InstallFolderOpen", UnderWay::kInstallFolderOpen},
    {"InstallFolderBeingMoved", UnderWay::kInstallFolderMoving},
};

// A window move holds the button down: the system's move loop has the
// pointer, and no click reaches the tray until the release.
inline bool IsMove(UnderWay under_way) {
  return under_way == UnderWay::kMainWindowMoving || under_way == UnderWay::kSettingsMoving ||
         under_way == UnderWay::kInstallFolderMoving;
}

inline RECT WindowRect(HWND window) {
  RECT rect = {};
  ::GetWindowRect(window, &rect);
  return rect;
}

// True when the top-level `window` is the active window of its thread and
// the foreground one, and the keyboard focus lies in it.
inline bool IsActiveWithFocus(HWND window) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof(info);
  const DWORD thread = ::GetWindowThreadProcessId(window, nullptr);
  return thread && ::GetGUIThreadInfo(thread, &info) && info.hwndActive == window &&
         ::GetForegroundWindow() == window && info.hwndFocus != nullptr &&
         (info.hwndFocus == window || ::IsChild(window, info.hwndFocus));
}

// True once the visible control `name` of `window` is laid out (a rectangle
// that is not empty).
inline bool WaitLaidOut(HWND window, const char* name) {
  return WaitUntil([&] {
    std::string tree;
    seam::ControlInfo control;
    return seam::Ask(window, seam::kTree, &tree) &&
           seam::FindVisibleControl(tree, name, &control) &&
           control.rect.right > control.rect.left && control.rect.bottom > control.rect.top;
  });
}

// True once the launcher's update flow rests (the idle state, done).
inline bool WaitAtRest(HWND window) {
  return WaitUntil([&] {
    std::string tree;
    std::string type;
    std::string phase;
    return seam::Ask(window, seam::kTree, &tree) &&
           seam::ReadField(tree, "", "stateType", &type) &&
           seam::ReadField(tree, "", "statePhase", &phase) && type == "7" && phase == "1";
  });
}

// The shown settings window once its close button is laid out.
inline HWND WaitForSettings() {
  HWND found = nullptr;
  WaitUntil([&] {
    found = ::FindWindowW(L"SettingForm", nullptr);
    return found && ::IsWindowVisible(found) && WaitLaidOut(found, "btn_close");
  });
  return found;
}

// A point of the caption strip that no control of its own takes: the
// title's label, whose click drags the window ("wnd_title", or "title" in
// the install-folder window).
inline bool TitlePoint(HWND window, POINT* point) {
  std::string tree;
  seam::ControlInfo title;
  if (!seam::Ask(window, seam::kTree, &tree) ||
      (!seam::FindVisibleControl(tree, "wnd_title", &title) &&
       !seam::FindVisibleControl(tree, "title", &title)))
    return false;
  *point = real_input::CentreOnScreen(window, title.rect);
  return true;
}

// Starts `folder`\launcher.exe with the seam on (and `arguments`, if any);
// its main window once it is laid out and its update flow has come to rest
// (null when it never did).
// While the flow still checks, the close button asks to confirm instead of
// where closing should go, and the settings' game folder search is
// disabled: a loaded machine checks for seconds. The last step waits until
// the window has handled what came before, as long as a player waits for an
// answer: whatever its skin draws, the window's thread answers within half
// a second. When it returns null, `why` (when given) says which step failed
// and how the process stands.
inline HWND StartLauncherAtRest(LauncherProcess* launcher,
                                const std::wstring& folder,
                                const std::wstring& trace,
                                std::string* why = nullptr,
                                const std::wstring& arguments = L"") {
  std::string step;
  HWND window = nullptr;
  if (!launcher->Start(folder, arguments, trace, L"launcher.exe", L"TVL_UI_TEST_SEAM", L"1"))
    step = "the process did not start";
  else if (!(window = launcher->WaitForShownWindow()))
    step = "no main window showed";
  else if (!WaitLaidOut(window, "btn_settings"))
    step = "the main window's gear was never laid out";
  else if (!WaitAtRest(window))
    step = "the update flow never came to rest";
  else if (!seam::Sync(window))
    step = "the main window did not answer the seam";
  if (step.empty())
    return window;
  if (why)
    *why = step + "; the launcher " + launcher->EndState();
  return nullptr;
}

// Brings `under_way` about in the launcher whose main window is `main`, with
// the real pointer, as a player does. A move is left with the button held
// (the caller releases it). False, with `why` set, when a step showed
// nothing.
inline bool BringAbout(UnderWay under_way,
                       const LauncherProcess& launcher,
                       HWND main,
                       std::string* why) {
  HWND moved = nullptr;
  if (under_way == UnderWay::kSettingsOpen || under_way == UnderWay::kSettingsMoving ||
      under_way == UnderWay::kFolderBrowserOpen || under_way == UnderWay::kMessageBoxOpen) {
    HWND settings = nullptr;
    if (!real_input::ClickControl(main, "btn_settings") || !(settings = WaitForSettings())) {
      *why = "the gear opened no settings window";
      return false;
    }
    if (under_way == UnderWay::kSettingsMoving)
      moved = settings;
    if (under_way == UnderWay::kFolderBrowserOpen || under_way == UnderWay::kMessageBoxOpen) {
      // The game folder's search, on the resource page, opens the system's
      // folder browser.
      if (!real_input::ClickControl(settings, "1") || !WaitLaidOut(settings, "btn_find_game")) {
        *why = "the resource page showed no search button";
        return false;
      }
      // In view and at rest: the tab scrolls the pages with an animation,
      // and a click aimed at a button still moving lands beside it.
      const bool at_rest = WaitUntil([&] {
        std::string tree;
        std::string scrolling;
        seam::ControlInfo find;
        seam::ControlInfo pages;
        if (!seam::Ask(settings, seam::kTree, &tree) ||
            !seam::FindVisibleControl(tree, "btn_find_game", &find) ||
            !seam::FindVisibleControl(tree, "setting_pages", &pages) || !find.enabled ||
            find.rect.top < pages.rect.top || find.rect.bottom > pages.rect.bottom) {
          return false;
        }
        return !seam::ReadField(tree, "setting_pages", "scrolling", &scrolling);
      });
      if (!at_rest) {
        *why = "the search button never came into view";
        return false;
      }
      HWND browser = nullptr;
      if (!real_input::ClickControl(settings, "btn_find_game") ||
          !WaitUntil(
              [&] { return (browser = ShownWindowOf(launcher.pid(), L"#32770")) != nullptr; })) {
        *why = "no folder browser showed";
        return false;
      }
      if (under_way == UnderWay::kMessageBoxOpen) {
        // Its OK on the folder it opened with, which holds no game, once the
        // browser is the active window with the keyboard focus inside it, as
        // a player sees it before clicking. The browser runs on a thread of
        // its own and the system activates it a moment after it shows; on a
        // busy machine a click sent before that activation was now and then
        // lost: the browser stayed open, its OK enabled, no click taken.
        HWND ok = ::GetDlgItem(browser, IDOK);
        if (!ok || !WaitUntil([&] {
              return ::IsWindowEnabled(ok) != FALSE && IsActiveWithFocus(browser);
            })) {
          *why = "the folder browser's OK never took a click";
          return false;
        }
        const POINT point = real_input::WindowCentreOnScreen(ok);
        if (!real_input::GlideTo(point, 4) || !real_input::Click(point) ||
            !WaitUntil([&] { return ShownWindowOf(launcher.pid(), L"MsgBox") != nullptr; })) {
          *why = "no message box said the folder holds no game";
          return false;
        }
      }
    }
  } else if (under_way == UnderWay::kInstallFolderOpen ||
             under_way == UnderWay::kInstallFolderMoving) {
    HWND install_folder = nullptr;
    if (!real_input::ClickControl(main, "btn_set_path") || !WaitUntil([&] {
          install_folder = ShownWindowOf(launcher.pid(), L"SetupPathForm");
          return install_folder && WaitLaidOut(install_folder, "btn_close");
        })) {
      *why = "the folder button opened no install-folder window";
      return false;
    }
    if (under_way == UnderWay::kInstallFolderMoving)
      moved = install_folder;
  } else if (under_way == UnderWay::kOptionsBoxOpen) {
    // The first close of a first run asks where closing should go.
    if (!real_input::ClickControl(main, "btn_close") ||
        !WaitUntil([&] { return ShownWindowOf(launcher.pid(), L"OptionsBox") != nullptr; })) {
      *why = "no box asked where closing should go";
      return false;
    }
  } else if (under_way == UnderWay::kMainWindowMoving) {
    moved = main;
  }
  if (moved) {
    // Pressed on the title and moved, the button kept down: the system's
    // move loop runs until the release.
    POINT from = {};
    if (!TitlePoint(moved, &from)) {
      *why = "the window shows no title to hold";
      return false;
    }
    const RECT before = WindowRect(moved);
    if (!real_input::MoveTo(from) || !real_input::Press() ||
        !real_input::GlideTo(POINT{from.x + 30, from.y + 20}, 3) ||
        !WaitUntil([&] { return WindowRect(moved).left != before.left; })) {
      *why = "the window never followed the held button";
      return false;
    }
  }
  return true;
}

}  // namespace test
