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
#include "tests/app/launcher_under_way.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tooltip_window.h"
#include "tools/driver/real_input.h"
#include "tools/driver/seam_client.h"
#include "tools/driver/tray_menu.h"
#include "tools/driver/x_keys.h"

namespace {

using test::LauncherProcess;
using test::ShownWindowOf;
using test::TitlePoint;
using test::UnderWayCase;
using test::WaitForSettings;
using test::WaitLaidOut;
using test::WaitUntil;
using test::WindowRect;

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
  // out and its update flow has come to rest (null when it never did, with
  // the failed step, the process's end and its steps reported).
  HWND StartLauncher(LauncherProcess* launcher) {
    std::string why;
    HWND main = test::StartLauncherAtRest(launcher, dir_.path(), dir_.Join(L"trace.txt"), &why);
    if (!main)
      ADD_FAILURE() << why << "; its steps:\n" << dir_.ReadFile(L"trace.txt");
    return main;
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
          !real_input::WheelAt(
              window, over,
              control->rect.bottom > pages.rect.bottom ? -WHEEL_DELTA : WHEEL_DELTA)) {
        return false;
      }
    }
    return false;
  }

  test::TempDir dir_;
};

std::string Describe(const RECT& rect) {
  return std::to_string(rect.left) + "," + std::to_string(rect.top) + " " +
         std::to_string(rect.right - rect.left) + "x" + std::to_string(rect.bottom - rect.top);
}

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
      << Describe(main_before) << " -> " << Describe(main_after);

  // The close fades the window out; the system then hides and destroys it: its
  // place is read on every poll until it is gone or hidden, each read that
  // still found the window. A single read after the hide could come after
  // the destruction too, and find no window at all.
  const RECT settings_before = WindowRect(settings);
  ASSERT_TRUE(real_input::ClickControl(settings, "btn_close"));
  RECT settings_moved = settings_before;
  EXPECT_TRUE(WaitUntil([&] {
    RECT now = {};
    if (::GetWindowRect(settings, &now) && !::EqualRect(&now, &settings_before) &&
        ::EqualRect(&settings_moved, &settings_before)) {
      settings_moved = now;
    }
    return !::IsWindow(settings) || !::IsWindowVisible(settings);
  }));
  EXPECT_TRUE(::EqualRect(&settings_before, &settings_moved))
      << Describe(settings_before) << " -> " << Describe(settings_moved);
  const RECT main_end = WindowRect(main);
  EXPECT_TRUE(::EqualRect(&main_before, &main_end))
      << Describe(main_before) << " -> " << Describe(main_end);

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

// The settings window's download-limit "?" in Arabic under a player's
// pointer: its tip reads right to left. The sentence ends in the Latin
// "KB/S.", which belongs at the left end of the last line, and every line
// is flush right (Wine's own tooltip drew them aligned left, "KB/S." at the
// right end of its line, where it is read first). Probed in the tip's
// pixels against the system's own measure of "KB/S." in the tip's font (the
// message font for status text, which the tooltip takes).
TEST_F(LauncherRealInputTest, TheArabicDownloadLimitTipReadsRightToLeft) {
  LauncherProcess launcher;
  std::string why;
  HWND main = test::StartLauncherAtRest(&launcher, dir_.path(), dir_.Join(L"trace.txt"), &why,
                                        L"set_language ar");
  ASSERT_NE(nullptr, main) << why;
  ASSERT_TRUE(real_input::ClickControl(main, "btn_settings"));
  HWND settings = WaitForSettings();
  ASSERT_NE(nullptr, settings);
  seam::ControlInfo control;
  ASSERT_TRUE(ScrollIntoView(settings, "setting_pages", "speed_tip", &control));
  std::string tree;
  std::string expected;
  ASSERT_TRUE(seam::Ask(settings, seam::kTree, &tree));
  ASSERT_TRUE(seam::ReadField(tree, "speed_tip", "tooltip", &expected));
  ASSERT_NE(std::string::npos, expected.find(" KB/S.")) << expected;
  ASSERT_TRUE(real_input::GlideTo(real_input::CentreOnScreen(settings, control.rect), 4));
  HWND tip = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (tip = test::ShownTooltipOf(settings)) != nullptr; }, 2000))
      << "no tooltip after resting on the control";
  EXPECT_EQ(expected, WindowTextUtf8(tip));

  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof(metrics);
  ASSERT_TRUE(::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0));
  HFONT font = ::CreateFontIndirectW(&metrics.lfStatusFont);
  const SIZE unit = test::TextExtentIn(font, L"KB/S.");
  const SIZE space = test::TextExtentIn(font, L" ");
  // A line is as tall as the font.
  const SIZE line = test::TextExtentIn(font, L"A");
  ::DeleteObject(font);

  // The last line's rows (the tip keeps two pixels to its text on every
  // side), less a row above and below that marks of a neighbour may reach.
  RECT client = {};
  ASSERT_TRUE(::GetClientRect(tip, &client));
  const int bottom = client.bottom - 2 - 1;
  const int top = client.bottom - 2 - line.cy + 1;
  std::vector<std::pair<int, int>> words;
  // Until the tip has drawn its last line.
  EXPECT_TRUE(WaitUntil([&] {
    words = test::InkWordsOnScreen(tip, top, bottom, 1, client.right - 1, space.cx);
    return !words.empty();
  }));
  ASSERT_FALSE(words.empty());
  std::string seen;
  for (const auto& word : words)
    seen += "[" + std::to_string(word.first) + "," + std::to_string(word.second) + ") ";
  EXPECT_GE(words.back().second, client.right - 2 - 3) << "the last line ends short of the right: "
                                                       << seen;
  const int first = words.front().second - words.front().first;
  EXPECT_TRUE(first >= unit.cx - 4 && first <= unit.cx + 1)
      << "the last line's leftmost word is " << first << " px wide, \"KB/S.\" " << unit.cx << ": "
      << seen;

  ASSERT_TRUE(real_input::Rest());
  ::PostMessageW(main, LauncherMessage::kExitLauncher, 0, 0);
  EXPECT_EQ(0, launcher.WaitForExit());
}

// How a tray menu is closed without a choice.
enum class CloseBy { kClickBeside, kEscape };

struct TrayMenuCase {
  const char* name;
  bool hidden;  // the main window hidden to the tray
  CloseBy close_by;
};

void PrintTo(const TrayMenuCase& c, std::ostream* out) {
  *out << c.name;
}

class LauncherTrayMenuTest : public LauncherRealInputTest,
                             public testing::WithParamInterface<TrayMenuCase> {};

// Right click after right click on the tray icon, each opens the menu, and a
// click beside it or Escape closes it again without a choice: the main
// window stays shown or hidden as it was, and the launcher runs on. Every
// click and key is real input, once each, as a player's; the keys are the
// display's own events, which reach only the window holding its keyboard
// focus. After Escape a shown main window has the keyboard again: Alt+F4
// closes it (the first close asks where closing should go).
TEST_P(LauncherTrayMenuTest, EveryRightClickOpensTheMenuAndItClosesWithoutAChoice) {
  constexpr int kRightClicks = 6;
  const TrayMenuCase& c = GetParam();
  LauncherProcess launcher;
  HWND main = StartLauncher(&launcher);
  ASSERT_NE(nullptr, main);
  if (c.hidden) {
    ::PostMessageW(main, LauncherMessage::kHideToTray, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindowVisible(main); }));
  }
  // A point of the bare screen, away from the tray, the menu and the window.
  const POINT beside = {::GetSystemMetrics(SM_CXSCREEN) - 40, ::GetSystemMetrics(SM_CYSCREEN) - 40};
  // One mark per right click: '+' a menu opened, '-' none; '!' after a '+'
  // when that menu stayed open.
  std::string opened;
  for (int click = 0; click < kRightClicks; ++click) {
    std::string why;
    HWND menu = tray_menu::Open(&why);
    opened += menu ? '+' : '-';
    if (!menu)
      continue;
    if (c.close_by == CloseBy::kEscape) {
      ASSERT_TRUE(x_keys::Type("Escape", &why)) << why;
    } else {
      ASSERT_TRUE(real_input::GlideTo(beside, 4));
      ASSERT_TRUE(real_input::Click(beside));
    }
    const bool closed = WaitUntil(
        [] { return real_input::ShownWindowOfClass(L"#32768") == nullptr; }, 5000);
    if (!closed) {
      opened += '!';
      ASSERT_TRUE(real_input::Key(VK_ESCAPE));  // so the next click meets no open menu
    }
    ::Sleep(tray_menu::kPlayerPauseMs);  // the player sees the menu gone
    ASSERT_TRUE(seam::Sync(main));
    ASSERT_EQ(c.hidden, !::IsWindowVisible(main)) << "closing the menu chose an item";
  }
  EXPECT_EQ(std::string(kRightClicks, '+'), opened)
      << "each right click: a menu opened (+) or none (-), then stayed open (!); its steps:\n"
      << dir_.ReadFile(L"trace.txt");
  if (!c.hidden && c.close_by == CloseBy::kEscape) {
    std::string why;
    ASSERT_TRUE(x_keys::Type("alt+F4", &why)) << why;
    EXPECT_TRUE(WaitUntil([&] { return ShownWindowOf(launcher.pid(), L"OptionsBox") != nullptr; }))
        << "the main window did not take the keyboard back after the menu";
  }
  ::PostMessageW(main, LauncherMessage::kExitLauncher, 0, 0);
  EXPECT_EQ(0, launcher.WaitForExit());
}

INSTANTIATE_TEST_SUITE_P(
    Tray,
    LauncherTrayMenuTest,
    testing::Values(TrayMenuCase{"ShownClickBeside", false, CloseBy::kClickBeside},
                    TrayMenuCase{"ShownEscape", false, CloseBy::kEscape},
                    TrayMenuCase{"HiddenClickBeside", true, CloseBy::kClickBeside},
                    TrayMenuCase{"HiddenEscape", true, CloseBy::kEscape}),
    [](const testing::TestParamInfo<TrayMenuCase>& info) { return info.param.name; });

// The keyboard alone chooses in the tray menu: Down marks its first item,
// "Open main window", and Enter chooses it; the window hidden to the tray
// comes to the front and takes the keys.
TEST_F(LauncherRealInputTest, DownThenEnterInTheTrayMenuBringsTheMainWindowToTheFront) {
  LauncherProcess launcher;
  HWND main = StartLauncher(&launcher);
  ASSERT_NE(nullptr, main);
  ::PostMessageW(main, LauncherMessage::kHideToTray, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return !::IsWindowVisible(main); }));
  std::string why;
  ASSERT_NE(nullptr, tray_menu::Open(&why)) << why;
  ASSERT_TRUE(x_keys::Type("Down Return", &why)) << why;
  EXPECT_TRUE(WaitUntil([] { return tray_menu::Shown() == nullptr; }, 5000))
      << "the menu stayed open";
  EXPECT_TRUE(WaitUntil([&] { return ::IsWindowVisible(main) && ::GetForegroundWindow() == main; }))
      << "the main window did not come to the front";
  ::Sleep(tray_menu::kPlayerPauseMs);  // the player sees the window
  ASSERT_TRUE(x_keys::Type("alt+F4", &why)) << why;
  EXPECT_TRUE(WaitUntil([&] { return ShownWindowOf(launcher.pid(), L"OptionsBox") != nullptr; }))
      << "the main window in front did not take the keyboard";
  ::PostMessageW(main, LauncherMessage::kExitLauncher, 0, 0);
  EXPECT_EQ(0, launcher.WaitForExit());
}

// How the main window left the screen, and how the player brings it back.
enum class PutAway { kMinimised, kHidden };
enum class BringBack { kTrayDoubleClick, kTrayMenuOpen, kSecondStart };

struct RestoreCase {
  const char* name;
  PutAway put_away;
  BringBack bring_back;
};

void PrintTo(const RestoreCase& c, std::ostream* out) {
  *out << c.name;
}

// A second from a window's return to the player's first key. Keys typed
// sooner reach the window too once the display has taken its request, which
// the window makes again every tenth of a second; with every core busy its
// timer runs late, and a key typed as the focus moves splits Alt from F4.
constexpr DWORD kReachForTheKeysMs = 1000;

// Whether the update flow rests again after the window's last return from
// the tray, judged by the launcher's steps: a double click on the tray icon
// also asks whether the launcher is current, and while that check runs a
// close asks to confirm, as at the start, instead of where closing should
// go. The player sees the check end before reaching for the keys. A return
// that asked for no check, or a minimised window a second start restored
// by itself, leaves the flow as it was, at rest.
bool RestoredFlowAtRest(const std::string& steps) {
  const size_t shown = steps.rfind("MainWindow/shown from the tray");
  if (shown == std::string::npos)
    return true;
  const size_t asked = steps.find("Flow/launcher check asked", shown);
  return asked == std::string::npos || steps.find("Flow/at rest", asked) != std::string::npos;
}

class LauncherRestoreTest : public LauncherRealInputTest,
                            public testing::WithParamInterface<RestoreCase> {};

// The main window minimised with its caption's button, or hidden to the
// tray, comes back with the keyboard whichever way the player brings it
// back: a double click on the tray icon, the tray menu's "Open main window",
// or a second start. The keys are the display's own events, which reach only
// the window holding its keyboard focus: Alt+F4 asks the first close's
// question, and Escape then closes the question again.
TEST_P(LauncherRestoreTest, TheRestoredWindowHasTheKeyboard) {
  const RestoreCase& c = GetParam();
  LauncherProcess launcher;
  HWND main = StartLauncher(&launcher);
  ASSERT_NE(nullptr, main);
  if (c.put_away == PutAway::kMinimised) {
    ASSERT_TRUE(real_input::ClickControl(main, "minbtn"));
    ASSERT_TRUE(WaitUntil([&] { return ::IsIconic(main) != FALSE; }))
        << "the caption's button did not minimise the window";
  } else {
    ::PostMessageW(main, LauncherMessage::kHideToTray, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindowVisible(main); }));
  }
  ::Sleep(tray_menu::kPlayerPauseMs);  // the player sees the window gone

  std::string why;
  switch (c.bring_back) {
    case BringBack::kTrayDoubleClick:
      ASSERT_TRUE(tray_menu::DoubleClickIcon(&why)) << why;
      break;
    case BringBack::kTrayMenuOpen:
      ASSERT_TRUE(tray_menu::Choose(0, test::kTrayMenuItems, &why)) << why;
      break;
    case BringBack::kSecondStart: {
      LauncherProcess second;
      ASSERT_TRUE(second.Start(dir_.path(), L"", dir_.Join(L"second.txt")));
      EXPECT_EQ(0, second.WaitForExit());
      break;
    }
  }
  ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(main) && !::IsIconic(main); }))
      << "the window did not come back";
  // The restore has been handled whole, so the check it may have asked for
  // is noted in the steps; then that check has come to rest.
  ASSERT_TRUE(seam::Sync(main, test::kLauncherWaitMs));
  ASSERT_TRUE(WaitUntil([&] { return RestoredFlowAtRest(dir_.ReadFile(L"trace.txt")); }))
      << "the check the restore asked for never came to rest; its steps:\n"
      << dir_.ReadFile(L"trace.txt");
  // The player sees the window come back, then reaches for the keys.
  ::Sleep(kReachForTheKeysMs);
  ASSERT_TRUE(x_keys::Type("alt+F4", &why)) << why;
  HWND question = nullptr;
  EXPECT_TRUE(WaitUntil(
      [&] { return (question = ShownWindowOf(launcher.pid(), L"OptionsBox")) != nullptr; }))
      << "the restored window did not take the keyboard; its steps:\n"
      << dir_.ReadFile(L"trace.txt");
  if (question) {
    ::Sleep(tray_menu::kPlayerPauseMs);  // the player reads the question
    ASSERT_TRUE(x_keys::Type("Escape", &why)) << why;
    EXPECT_TRUE(
        WaitUntil([&] { return ShownWindowOf(launcher.pid(), L"OptionsBox") == nullptr; }))
        << "Escape did not reach the question";
    EXPECT_TRUE(::IsWindowVisible(main)) << "the question's Escape chose a way to close";
  }
  ::PostMessageW(main, LauncherMessage::kExitLauncher, 0, 0);
  EXPECT_EQ(0, launcher.WaitForExit());
}

INSTANTIATE_TEST_SUITE_P(
    Tray,
    LauncherRestoreTest,
    testing::Values(
        RestoreCase{"MinimisedDoubleClick", PutAway::kMinimised, BringBack::kTrayDoubleClick},
        RestoreCase{"MinimisedMenu", PutAway::kMinimised, BringBack::kTrayMenuOpen},
        RestoreCase{"MinimisedSecondStart", PutAway::kMinimised, BringBack::kSecondStart},
        RestoreCase{"HiddenDoubleClick", PutAway::kHidden, BringBack::kTrayDoubleClick},
        RestoreCase{"HiddenMenu", PutAway::kHidden, BringBack::kTrayMenuOpen},
        RestoreCase{"HiddenSecondStart", PutAway::kHidden, BringBack::kSecondStart}),
    [](const testing::TestParamInfo<RestoreCase>& info) { return info.param.name; });

// The launcher asked to end while its tray menu is open (the exit request a
// second start sends, then a close as a logoff sends it): the menu's own
// loop runs the end, which takes the tray away under the menu. The menu
// closes and the process ends cleanly (a crash ends it with another code).
TEST_F(LauncherRealInputTest, EndingTheLauncherWhileItsTrayMenuIsOpenEndsTheProcess) {
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "window hidden to the tray" : "window shown");
    LauncherProcess launcher;
    HWND main = StartLauncher(&launcher);
    ASSERT_NE(nullptr, main);
    if (hidden) {
      ::PostMessageW(main, LauncherMessage::kHideToTray, 0, 0);
      ASSERT_TRUE(WaitUntil([&] { return !::IsWindowVisible(main); }));
    }
    std::string why;
    HWND menu = tray_menu::Open(&why);
    ASSERT_NE(nullptr, menu) << why;
    ::PostMessageW(main, LauncherMessage::kExitLauncher, 0, 0);
    ::PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(0, launcher.WaitForExit(test::kExitBoundMs))
        << "the launcher did not end cleanly; its steps:\n"
        << dir_.ReadFile(L"trace.txt");
  }
}

// How the player asks the launcher to end.
enum class AskedBy {
  // The exit request itself, as a second launcher and the tray menu send it.
  kRequest,
  // The real pointer: a right click on the launcher's icon in the system's
  // notification area, then a click on the menu's Exit.
  kTrayMenu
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
  std::string why;
  ASSERT_TRUE(test::BringAbout(std::get<0>(GetParam()).under_way, launcher, main, &why)) << why;

  EXPECT_TRUE(launcher.AskToEnd(main, std::get<1>(GetParam()) == AskedBy::kTrayMenu, &why))
      << why << "; its steps:\n"
      << dir_.ReadFile(L"trace.txt");
  real_input::Release();

  EXPECT_TRUE(LauncherProcess::NextStartShowsItsWindow(dir_.path(), dir_.Join(L"trace2.txt"), &why))
      << why;
}

// Every state with both ways of asking, but a move with the tray menu: while
// the button holds a window, the system's move loop has the pointer, and no
// click reaches the tray.
std::vector<ExitCase> ExitCases() {
  std::vector<ExitCase> cases;
  for (const UnderWayCase& state : test::kUnderWay) {
    cases.emplace_back(state, AskedBy::kRequest);
    if (!test::IsMove(state.under_way))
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
