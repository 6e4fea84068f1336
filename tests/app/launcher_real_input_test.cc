// launcher.exe driven with a player's real mouse (SendInput through the
// system's hit test, cursor and activation), its windows found through the
// test seam: the caption's buttons take their clicks, a rest on a control
// shows its tooltip, and the launcher ends on an exit request whatever is
// under way, leaving the way open for a new launcher.
#include <windows.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "app/launcher_message.h"
#include "gtest/gtest.h"
#include "tests/app/launcher_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tooltip_window.h"
#include "tools/driver/real_input.h"
#include "tools/driver/seam_client.h"

namespace {

using test::LauncherProcess;
using test::ShownWindowOf;
using test::WaitUntil;

class LauncherRealInputTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(::CopyFileW(TVL_LAUNCHER_EXE, dir_.Join(L"launcher.exe").c_str(), FALSE));
    real_input::Rest();
  }
  void TearDown() override {
    // A test that failed with the button held must not leave it so.
    real_input::Release();
    real_input::Rest();
  }

  // Starts the launcher with the seam on; its main window once it is laid
  // out and its update flow has come to rest (null when it never did). While
  // the flow still checks, the close button asks to confirm instead of where
  // closing should go, and the settings' game folder search is disabled: a
  // loaded machine checks for seconds.
  HWND StartLauncher(LauncherProcess* launcher) {
    if (!launcher->Start(dir_.path(), L"", dir_.Join(L"trace.txt"), L"launcher.exe",
                         L"TVL_UI_TEST_SEAM", L"1"))
      return nullptr;
    HWND window = launcher->WaitForShownWindow();
    if (!window || !WaitLaidOut(window, "btn_settings") || !WaitAtRest(window) ||
        !seam::Sync(window))
      return nullptr;
    return window;
  }

  static bool WaitAtRest(HWND window) {
    return WaitUntil([&] {
      std::string tree;
      std::string type;
      std::string phase;
      return seam::Ask(window, seam::kTree, &tree) &&
             seam::ReadField(tree, "", "stateType", &type) &&
             seam::ReadField(tree, "", "statePhase", &phase) && type == "7" && phase == "1";
    });
  }

  static bool WaitLaidOut(HWND window, const char* name) {
    return WaitUntil([&] {
      std::string tree;
      seam::ControlInfo control;
      return seam::Ask(window, seam::kTree, &tree) &&
             seam::FindVisibleControl(tree, name, &control) &&
             control.rect.right > control.rect.left && control.rect.bottom > control.rect.top;
    });
  }

  // The shown settings window once its close button is laid out.
  static HWND WaitForSettings() {
    HWND found = nullptr;
    WaitUntil([&] {
      found = ::FindWindowW(L"SettingForm", nullptr);
      return found && ::IsWindowVisible(found) && WaitLaidOut(found, "btn_close");
    });
    return found;
  }

  static RECT WindowRect(HWND window) {
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    return rect;
  }

  // A point of the caption strip that no control of its own takes: the
  // title's label, whose click drags the window ("wnd_title", or "title" in
  // the install-folder window).
  static bool TitlePoint(HWND window, POINT* point) {
    std::string tree;
    seam::ControlInfo title;
    if (!seam::Ask(window, seam::kTree, &tree) ||
        (!seam::FindVisibleControl(tree, "wnd_title", &title) &&
         !seam::FindVisibleControl(tree, "title", &title)))
      return false;
    *point = real_input::CentreOnScreen(window, title.rect);
    return true;
  }

  // Turns the wheel over the scrolled box `box` of `window` until its
  // control `name` lies wholly inside it and the scrolling has come to rest;
  // the control's place then.
  static bool ScrollIntoView(HWND window,
                             const char* box,
                             const char* name,
                             seam::ControlInfo* control) {
    RECT before = {};
    for (int turn = 0; turn < 50; ++turn) {
      seam::ControlInfo pages;
      // Each turn is awaited until the box has moved and come to rest: a
      // control aimed at while the box glides is no longer there.
      const bool resting = test::WaitUntil([&] {
        std::string tree;
        std::string scrolling;
        return seam::Ask(window, seam::kTree, &tree) &&
               seam::FindVisibleControl(tree, box, &pages) &&
               seam::FindVisibleControl(tree, name, control) &&
               !seam::ReadField(tree, box, "scrolling", &scrolling) &&
               (turn == 0 || ::EqualRect(&before, &control->rect) == FALSE);
      });
      if (!resting)
        return false;
      if (control->rect.top >= pages.rect.top && control->rect.bottom <= pages.rect.bottom)
        return true;
      before = control->rect;
      const POINT over = real_input::CentreOnScreen(window, pages.rect);
      if (!real_input::MoveTo(over) ||
          !real_input::WheelAt(over, control->rect.bottom > pages.rect.bottom ? -WHEEL_DELTA
                                                                              : WHEEL_DELTA)) {
        return false;
      }
    }
    return false;
  }

  test::TempDir dir_;
};

// The gear in the main window's caption opens the settings window, and the
// settings window's own close button (in its caption too) closes it: both
// clicks made with the real pointer, neither window moving.
TEST_F(LauncherRealInputTest, TheCaptionsButtonsTakeARealClickAndNoWindowMoves) {
  LauncherProcess launcher;
  HWND main = StartLauncher(&launcher);
  ASSERT_NE(nullptr, main);
  const RECT main_before = WindowRect(main);

  ASSERT_TRUE(real_input::ClickControl(main, "btn_settings"));
  HWND settings = WaitForSettings();
  ASSERT_NE(nullptr, settings) << "the gear's click opened no settings window";
  const RECT main_after = WindowRect(main);
  EXPECT_TRUE(::EqualRect(&main_before, &main_after))
      << main_before.left << "," << main_before.top << " -> " << main_after.left << ","
      << main_after.top;

  const RECT settings_before = WindowRect(settings);
  ASSERT_TRUE(real_input::ClickControl(settings, "btn_close"));
  EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(settings) || !::IsWindowVisible(settings); }));
  if (::IsWindow(settings)) {
    const RECT settings_after = WindowRect(settings);
    EXPECT_TRUE(::EqualRect(&settings_before, &settings_after));
  }

  ::PostMessageW(main, LauncherMessage::kExitLauncher, 0, 0);
  EXPECT_EQ(0, launcher.WaitForExit());
}

// A press and drag on the caption's plain part moves the main window by the
// drag's distance and lets go on the release, fifty times in a row, while
// the launcher's own tasks keep arriving: afterwards a move with no button
// held carries nothing along.
TEST_F(LauncherRealInputTest, ACaptionDragMovesTheWindowAndLetsGoEveryTime) {
  LauncherProcess launcher;
  HWND main = StartLauncher(&launcher);
  ASSERT_NE(nullptr, main);
  for (int i = 0; i < 50; ++i) {
    const RECT before = WindowRect(main);
    POINT from = {};
    ASSERT_TRUE(TitlePoint(main, &from));
    const int dx = i % 2 == 0 ? 24 : -24;
    const int dy = i % 3 == 0 ? 8 : -4;
    ASSERT_TRUE(real_input::Drag(from, POINT{from.x + dx, from.y + dy}, 3));
    RECT now = {};
    HWND holder = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
      now = WindowRect(main);
      holder = real_input::CaptureHolder(main);
      return now.left == before.left + dx && now.top == before.top + dy && holder == nullptr;
    })) << "drag " << i << " did not end where it was let go: moved by "
        << now.left - before.left << "," << now.top - before.top << ", capture "
        << (holder ? "held" : "free");
    // The button is up: the pointer moves on alone.
    const RECT dropped = WindowRect(main);
    ASSERT_TRUE(real_input::GlideTo(POINT{from.x + dx + 40, from.y + dy + 30}, 2));
    ASSERT_TRUE(seam::Sync(main));
    const RECT after = WindowRect(main);
    ASSERT_TRUE(::EqualRect(&dropped, &after)) << "drag " << i << " stuck to the pointer";
  }
  ::PostMessageW(main, LauncherMessage::kExitLauncher, 0, 0);
  EXPECT_EQ(0, launcher.WaitForExit());
}


std::string WindowTextUtf8(HWND window) {
  wchar_t text[512] = {};
  DWORD_PTR ignored = 0;
  ::SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                        5000, &ignored);
  char utf8[2048] = {};
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof(utf8), nullptr, nullptr);
  return utf8;
}

// The pointer resting a second on each control that carries a tooltip, in
// the main window and in the settings window (its pages scrolled until the
// control lies inside them, as a player would), shows the tooltip window
// with the control's own text; moving away hides it.
TEST_F(LauncherRealInputTest, ARealHoverShowsTheControlsTooltip) {
  LauncherProcess launcher;
  HWND main = StartLauncher(&launcher);
  ASSERT_NE(nullptr, main);
  auto hover = [&](HWND window, const char* box, const char* name) {
    SCOPED_TRACE(name);
    seam::ControlInfo control;
    std::string tree;
    std::string expected;
    if (box) {
      ASSERT_TRUE(ScrollIntoView(window, box, name, &control));
    } else {
      ASSERT_TRUE(seam::Ask(window, seam::kTree, &tree));
      ASSERT_TRUE(seam::FindVisibleControl(tree, name, &control));
    }
    ASSERT_TRUE(seam::Ask(window, seam::kTree, &tree));
    ASSERT_TRUE(seam::ReadField(tree, name, "tooltip", &expected));
    ASSERT_FALSE(expected.empty());
    ASSERT_TRUE(real_input::GlideTo(real_input::CentreOnScreen(window, control.rect), 4));
    HWND tip = nullptr;
    // A second's rest, with room for a loaded machine.
    EXPECT_TRUE(WaitUntil([&] { return (tip = test::ShownTooltipOf(window)) != nullptr; }, 2000))
        << "no tooltip after resting on the control";
    if (tip) {
      EXPECT_EQ(expected, WindowTextUtf8(tip));
    }
    ASSERT_TRUE(real_input::Rest());
    EXPECT_TRUE(WaitUntil([&] { return test::ShownTooltipOf(window) == nullptr; }));
  };
  hover(main, nullptr, "btn_set_path");
  ASSERT_TRUE(real_input::ClickControl(main, "btn_settings"));
  HWND settings = WaitForSettings();
  ASSERT_NE(nullptr, settings);
  for (const char* name : {"speed_tip", "predlc_speed_tip"})
    hover(settings, "setting_pages", name);

  ::PostMessageW(main, LauncherMessage::kExitLauncher, 0, 0);
  EXPECT_EQ(0, launcher.WaitForExit());
}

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

// How the player asks the launcher to end.
enum class AskedBy {
  // The exit request itself, as a second launcher and the tray menu send it.
  kRequest,
  // The real pointer: a right click on the launcher's icon in the system's
  // notification area, then a click on the menu's Exit.
  kTrayMenu
};

struct UnderWayCase {
  const char* name;
  UnderWay under_way;
};

// Each state, asked to end both ways.
using ExitCase = std::tuple<UnderWayCase, AskedBy>;

class LauncherExitTest : public LauncherRealInputTest,
                         public testing::WithParamInterface<ExitCase> {};

// An exit request (what the tray menu's Exit and a second launcher send)
// ends the process at once whatever is open or under way: the settings
// window, a box, the system's folder browser, the install-folder window, or
// a window move with the button still held; a new launcher then shows its
// window. The tray rows ask it the player's way, through the icon's menu
// with the real pointer.
TEST_P(LauncherExitTest, ExitEndsTheProcessWhateverIsUnderWay) {
  LauncherProcess launcher;
  HWND main = StartLauncher(&launcher);
  ASSERT_NE(nullptr, main);
  HWND moved = nullptr;
  const UnderWay under_way = std::get<0>(GetParam()).under_way;
  if (under_way == UnderWay::kSettingsOpen || under_way == UnderWay::kSettingsMoving ||
      under_way == UnderWay::kFolderBrowserOpen || under_way == UnderWay::kMessageBoxOpen) {
    ASSERT_TRUE(real_input::ClickControl(main, "btn_settings"));
    HWND settings = WaitForSettings();
    ASSERT_NE(nullptr, settings);
    if (under_way == UnderWay::kSettingsMoving)
      moved = settings;
    if (under_way == UnderWay::kFolderBrowserOpen || under_way == UnderWay::kMessageBoxOpen) {
      // The game folder's search, on the resource page, opens the system's
      // folder browser.
      ASSERT_TRUE(real_input::ClickControl(settings, "1"));
      ASSERT_TRUE(WaitLaidOut(settings, "btn_find_game"));
      // In view and at rest: the tab scrolls the pages with an animation,
      // and a click aimed at a button still moving lands beside it.
      ASSERT_TRUE(WaitUntil([&] {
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
      })) << "the search button never came into view";
      ASSERT_TRUE(real_input::ClickControl(settings, "btn_find_game"));
      HWND browser = nullptr;
      ASSERT_TRUE(WaitUntil(
          [&] { return (browser = ShownWindowOf(launcher.pid(), L"#32770")) != nullptr; }))
          << "no folder browser showed";
      if (under_way == UnderWay::kMessageBoxOpen) {
        // Its OK on the folder it opened with, which holds no game.
        HWND ok = ::GetDlgItem(browser, IDOK);
        ASSERT_TRUE(ok && WaitUntil([&] { return ::IsWindowEnabled(ok) != FALSE; }))
            << "the folder browser's OK never took a click";
        const POINT point = real_input::WindowCentreOnScreen(ok);
        ASSERT_TRUE(real_input::GlideTo(point, 4) && real_input::Click(point));
        EXPECT_TRUE(WaitUntil([&] { return ShownWindowOf(launcher.pid(), L"MsgBox") != nullptr; }))
            << "no message box said the folder holds no game";
      }
    }
  } else if (under_way == UnderWay::kInstallFolderOpen ||
             under_way == UnderWay::kInstallFolderMoving) {
    ASSERT_TRUE(real_input::ClickControl(main, "btn_set_path"));
    HWND install_folder = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
      install_folder = ShownWindowOf(launcher.pid(), L"SetupPathForm");
      return install_folder && WaitLaidOut(install_folder, "btn_close");
    })) << "the folder button opened no install-folder window";
    if (under_way == UnderWay::kInstallFolderMoving)
      moved = install_folder;
  } else if (under_way == UnderWay::kOptionsBoxOpen) {
    // The first close of a first run asks where closing should go.
    ASSERT_TRUE(real_input::ClickControl(main, "btn_close"));
    EXPECT_TRUE(WaitUntil([&] { return ShownWindowOf(launcher.pid(), L"OptionsBox") != nullptr; }))
        << "no box asked";
  } else if (under_way == UnderWay::kMainWindowMoving) {
    moved = main;
  }
  if (moved) {
    // Pressed on the title and moved, the button kept down: the system's
    // move loop runs until the release.
    POINT from = {};
    ASSERT_TRUE(TitlePoint(moved, &from));
    const RECT before = WindowRect(moved);
    ASSERT_TRUE(real_input::MoveTo(from));
    ASSERT_TRUE(real_input::Press());
    ASSERT_TRUE(real_input::GlideTo(POINT{from.x + 30, from.y + 20}, 3));
    EXPECT_TRUE(WaitUntil([&] {
      const RECT now = WindowRect(moved);
      return now.left != before.left;
    })) << "the window never followed the held button";
  }

  std::string why;
  EXPECT_TRUE(launcher.AskToEnd(main, std::get<1>(GetParam()) == AskedBy::kTrayMenu, &why))
      << why << "; its steps:\n"
      << dir_.ReadFile(L"trace.txt");
  real_input::Release();

  EXPECT_TRUE(LauncherProcess::NextStartShowsItsWindow(dir_.path(), dir_.Join(L"trace2.txt"), &why))
      << why;
}

const UnderWayCase kUnderWay[] = {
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

bool IsMove(UnderWay under_way) {
  return under_way == UnderWay::kMainWindowMoving || under_way == UnderWay::kSettingsMoving ||
         under_way == UnderWay::kInstallFolderMoving;
}

// Every state with both ways of asking, but a move with the tray menu: while
// the button holds a window, the system's move loop has the pointer, and no
// click reaches the tray.
std::vector<ExitCase> ExitCases() {
  std::vector<ExitCase> cases;
  for (const UnderWayCase& state : kUnderWay) {
    cases.emplace_back(state, AskedBy::kRequest);
    if (!IsMove(state.under_way))
      cases.emplace_back(state, AskedBy::kTrayMenu);
  }
  return cases;
}

void PrintTo(const ExitCase& exit_case, std::ostream* out) {
  *out << std::get<0>(exit_case).name
       << (std::get<1>(exit_case) == AskedBy::kTrayMenu ? " through the tray menu" : "");
}

INSTANTIATE_TEST_SUITE_P(Exit,
                         LauncherExitTest,
                         testing::ValuesIn(ExitCases()),
                         [](const testing::TestParamInfo<ExitCase>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == AskedBy::kTrayMenu ? "TrayMenu"
                                                                                  : "");
                         });

}  // namespace
