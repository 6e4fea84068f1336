// The launcher executable as a whole, started as a process from a copy in a
// temporary folder: its start-up and shut-down order, its single instance, the
// browser-runtime preparation and the modes that end without a window.
//
// The launcher appends each step it passes to the file named by
// TVL_STARTUP_TRACE, which these cases read while it runs and after it ended.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <sstream>
#include <string>
#include <vector>

#include "app/launcher_message.h"
#include "app/self_update/replace_test_hooks.h"
#include "base/scoped_win_handle.h"
#include "gtest/gtest.h"
#include "tests/app/launcher_process.h"
#include "tests/support/file_content.h"
#include "tests/support/temp_dir.h"
#include "tools/driver/seam_client.h"

namespace {

using test::FindLauncherWindowOf;
using test::LauncherProcess;
using test::WaitUntil;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  std::string line;
  while (std::getline(stream, line))
    lines.push_back(line);
  return lines;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

size_t Position(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

class LauncherProcessTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(::CopyFileW(TVL_LAUNCHER_EXE, dir_.Join(L"launcher.exe").c_str(), FALSE))
        << "cannot copy " << TVL_LAUNCHER_EXE;
  }

  std::wstring TracePath(const wchar_t* name = L"trace.txt") const { return dir_.Join(name); }
  std::vector<std::string> Trace(const wchar_t* name = L"trace.txt") const {
    return Lines(dir_.ReadFile(name));
  }
  bool WaitForTraceLine(const std::string& line) {
    return WaitUntil([&] { return Contains(Trace(), line); });
  }

  test::TempDir dir_;
};

// The fixed order of the two threads' start-up and clean-up steps; the ticks
// run between the two halves.
const std::vector<std::string> kOrder = {
    "MainThread::Init/LoadStartupData",
    "MainThread::Init/RegisterThread 0",
    "MainThread::Init/start MiscThread",
    "MiscThread::Init/RegisterThread 1",
    "MiscThread::Init/InitServices",
    "MiscThread::Init/clear firstTickDone",
    "MiscThread::Init/post worker tick",
    // Thread 0 goes on only once thread 1's start-up has finished.
    "MainThread::Init/MiscThread started",
    "MainThread::Init/language code",
    "MainThread::Init/OpenSkinArchive",
    "MainThread::Init/start UI framework",
    "MainThread::Init/LoadCommonConfig",
    "MainThread::Init/post 500 ms tick",
    "MainThread::Init/create main window",
    "MainThread::Cleanup/shut down UI framework",
    "MainThread::Cleanup/SaveInstallLog",
    "MainThread::Cleanup/stop download manager",
    "MainThread::Cleanup/stop MiscThread",
    "MiscThread::Cleanup/ShutdownServices",
    "MiscThread::Cleanup/UnregisterThread 1",
    "MainThread::Cleanup/UnregisterThread 0",
};

const std::vector<std::string> kTicks = {
    "MiscThread/worker tick",
    "MiscThread/worker tick again",
    "MainWindow/500 ms tick",
    "MainWindow/500 ms tick again",
};

TEST_F(LauncherProcessTest, StartsTicksAndShutsDownInOrder) {
  LauncherProcess launcher;
  ASSERT_TRUE(launcher.Start(dir_.path(), L"", TracePath()));
  HWND window = launcher.WaitForWindow();
  ASSERT_NE(nullptr, window);
  ASSERT_TRUE(WaitForTraceLine("MainWindow/500 ms tick again"));
  ASSERT_TRUE(WaitForTraceLine("MiscThread/worker tick again"));

  ::PostMessageW(window, LauncherMessage::kExitLauncher, 0, 0);
  EXPECT_EQ(0, launcher.WaitForExit());
  EXPECT_EQ(nullptr, FindLauncherWindowOf(launcher.pid()));
  EXPECT_TRUE(dir_.IsDirectory(L"save"));

  std::vector<std::string> trace = Trace();
  for (const std::string& tick : kTicks)
    EXPECT_EQ(1, std::count(trace.begin(), trace.end(), tick)) << tick;
  EXPECT_LT(Position(trace, "MiscThread::Init/post worker tick"),
            Position(trace, "MiscThread/worker tick"));
  EXPECT_LT(Position(trace, "MainThread::Init/create main window"),
            Position(trace, "MainWindow/500 ms tick"));
  for (const std::string& tick : kTicks) {
    EXPECT_LT(Position(trace, tick), Position(trace, "MainThread::Cleanup/shut down UI framework"))
        << tick;
  }

  // The update flow's own steps ("Flow/...") run beside start-up and shut-down
  // at their own pace; the order asked here is that of the threads' set-up.
  std::vector<std::string> steps;
  for (const std::string& line : trace) {
    if (!Contains(kTicks, line) && line.rfind("Flow/", 0) != 0)
      steps.push_back(line);
  }
  EXPECT_EQ(kOrder, steps);
}

TEST_F(LauncherProcessTest, ClosingTheWindowEndsTheProcessWithZero) {
  LauncherProcess launcher;
  ASSERT_TRUE(launcher.Start(dir_.path(), L"set_language de taa", TracePath()));
  HWND window = launcher.WaitForWindow();
  ASSERT_NE(nullptr, window);
  ::PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(0, launcher.WaitForExit());
  EXPECT_EQ(nullptr, FindLauncherWindowOf(launcher.pid()));
  std::vector<std::string> trace = Trace();
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ("MainThread::Cleanup/UnregisterThread 0", trace.back());
}

TEST_F(LauncherProcessTest, SecondStartShowsTheFirstFromTheTrayAndEnds) {
  LauncherProcess first;
  ASSERT_TRUE(first.Start(dir_.path(), L"", TracePath()));
  // Hidden once shown, as only a shown window can be: the window exists a
  // moment before start-up shows it, and a hide asked for in that moment
  // came after the show, when the second launcher had already found the
  // window shown and left it as it was.
  HWND window = first.WaitForShownWindow();
  ASSERT_NE(nullptr, window);
  ::PostMessageW(window, LauncherMessage::kHideToTray, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return !::IsWindowVisible(window); }));

  LauncherProcess second;
  ASSERT_TRUE(second.Start(dir_.path(), L"", TracePath(L"second.txt")));
  EXPECT_EQ(0, second.WaitForExit());
  EXPECT_EQ((std::vector<std::string>{"wWinMain/another launcher runs"}), Trace(L"second.txt"));
  EXPECT_TRUE(WaitUntil([&] { return ::IsWindowVisible(window) != FALSE; }));
  EXPECT_EQ(window, FindLauncherWindowOf(first.pid()));

  ::PostMessageW(window, LauncherMessage::kExitLauncher, 0, 0);
  EXPECT_EQ(0, first.WaitForExit());
}

// The program's window is the skinned main window: started with the test
// seam, it answers with its tree once laid out, the game button among its
// controls, and its root carries the flow's published state, which comes to
// rest in the game phase's idle state (nothing to install from here).
TEST_F(LauncherProcessTest, ShowsTheSkinnedMainWindowWithTheFlowOnItsSeamRoot) {
  LauncherProcess launcher;
  ASSERT_TRUE(
      launcher.Start(dir_.path(), L"", TracePath(), L"launcher.exe", L"TVL_UI_TEST_SEAM", L"1"));
  HWND window = launcher.WaitForWindow();
  ASSERT_NE(nullptr, window);
  wchar_t class_name[32] = {};
  ::GetClassNameW(window, class_name, 32);
  EXPECT_STREQ(L"Launcher", class_name);
  std::string tree;
  std::string type;
  std::string phase;
  seam::ControlInfo button;
  // Every rectangle is empty until the window's first layout.
  const bool at_rest = WaitUntil([&] {
    return seam::Ask(window, seam::kTree, &tree) &&
           seam::FindVisibleControl(tree, "btn_game", &button) &&
           button.rect.right > button.rect.left && seam::ReadField(tree, "", "stateType", &type) &&
           seam::ReadField(tree, "", "statePhase", &phase) && type == "7" && phase == "1";
  });
  EXPECT_TRUE(at_rest) << "state " << type << " phase " << phase << " in " << tree.substr(0, 300);
  std::string text_id;
  EXPECT_TRUE(seam::ReadField(tree, "btn_game", "textid", &text_id));
  EXPECT_EQ(0u, text_id.find("STRING_")) << text_id;

  ::PostMessageW(window, LauncherMessage::kExitLauncher, 0, 0);
  EXPECT_EQ(0, launcher.WaitForExit());
}

TEST_F(LauncherProcessTest, PreparesTheBrowserRuntimeOnlyWhenItsFolderExists) {
  ASSERT_TRUE(::CreateDirectoryW(dir_.Join(L"cef").c_str(), nullptr));
  LauncherProcess launcher;
  ASSERT_TRUE(launcher.Start(dir_.path(), L"", TracePath()));
  HWND window = launcher.WaitForWindow();
  ASSERT_NE(nullptr, window);
  ::PostMessageW(window, LauncherMessage::kExitLauncher, 0, 0);
  EXPECT_EQ(0, launcher.WaitForExit());
  std::vector<std::string> trace = Trace();
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ("wWinMain/prepare browser runtime", trace.front());
  EXPECT_EQ("wWinMain/shut down browser runtime", trace.back());
}

// A dialog box (class "#32770") that the process `pid` shows: what the
// system puts up for a library it cannot load when nobody turned its error
// boxes off. Null when there is none.
HWND ShownDialogOf(DWORD pid) {
  struct Search {
    DWORD pid;
    HWND found;
  } search{pid, nullptr};
  ::EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        auto* s = reinterpret_cast<Search*>(context);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        wchar_t class_name[16] = {};
        ::GetClassNameW(window, class_name, 16);
        if (owner == s->pid && ::IsWindowVisible(window) && wcscmp(class_name, L"#32770") == 0) {
          s->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A "cef" folder whose library a killed copy cut short, a foreign library
// under its name and one that refuses the interface: launcher.exe starts
// without a box, says why in its start-up trace, shows the web panel's
// placeholder and exits as usual.
struct BrokenRuntime {
  const char* name;
  // The library to copy; null for the test runtime's library cut short.
  const wchar_t* library;
  const char* trace_line;
};

class LauncherBrokenRuntime : public LauncherProcessTest,
                              public testing::WithParamInterface<BrokenRuntime> {
 protected:
  // Writes the case's library into the "cef" folder, beside the helper.
  void MakeCefFolder() {
    ASSERT_TRUE(::CreateDirectoryW(dir_.Join(L"cef").c_str(), nullptr));
    ASSERT_TRUE(::CopyFileW(TVL_CEF_HELPER_PATH, dir_.Join(L"cef\\cef_helper.exe").c_str(), FALSE));
    if (GetParam().library) {
      ASSERT_TRUE(
          ::CopyFileW(GetParam().library, dir_.Join(L"cef\\pux_libcef.dll").c_str(), FALSE));
      return;
    }
    // The headers whole, the sections cut off where a killed copy stops.
    std::string image = test::ReadFileContent(TVL_PUX_LIBCEF_PATH);
    ASSERT_GT(image.size(), 8192u);
    image.resize(image.size() / 3);
    dir_.WriteFile(L"cef\\pux_libcef.dll", image);
  }
};

TEST_P(LauncherBrokenRuntime, StartsWithThePlaceholderAndNoBox) {
  ASSERT_NO_FATAL_FAILURE(MakeCefFolder());
  LauncherProcess launcher;
  ASSERT_TRUE(
      launcher.Start(dir_.path(), L"", TracePath(), L"launcher.exe", L"TVL_UI_TEST_SEAM", L"1"));
  HWND window = launcher.WaitForWindow();
  ASSERT_NE(nullptr, window);
  std::string tree;
  std::string panel_class;
  seam::ControlInfo button;
  // Laid out, with the game button in place.
  EXPECT_TRUE(WaitUntil([&] {
    return seam::Ask(window, seam::kTree, &tree) &&
           seam::FindVisibleControl(tree, "btn_game", &button) &&
           button.rect.right > button.rect.left;
  })) << tree.substr(0, 300);
  EXPECT_TRUE(seam::ReadField(tree, "webview", "class", &panel_class));
  EXPECT_NE(std::string::npos, panel_class.find("CefDummyControl")) << panel_class;
  EXPECT_EQ(nullptr, ShownDialogOf(launcher.pid()));

  ::PostMessageW(window, LauncherMessage::kExitLauncher, 0, 0);
  EXPECT_EQ(0, launcher.WaitForExit());
  const std::vector<std::string> trace = Trace();
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ("wWinMain/prepare browser runtime", trace.front());
  ASSERT_GT(trace.size(), 1u);
  EXPECT_EQ(std::string("wWinMain/no browser runtime: ") + GetParam().trace_line, trace[1]);
  EXPECT_EQ("wWinMain/shut down browser runtime", trace.back());
}

INSTANTIATE_TEST_SUITE_P(
    Libraries,
    LauncherBrokenRuntime,
    testing::Values(BrokenRuntime{"Truncated", nullptr, "the library could not be loaded"},
                    BrokenRuntime{"WithoutTheExport", TVL_LIBCEF_WITHOUT_EXPORT_PATH,
                                  "the library has no pux_cef_runtime"},
                    BrokenRuntime{"RefusingTheInterface", TVL_LIBCEF_REFUSING_PATH,
                                  "the library refused the interface version"}),
    [](const testing::TestParamInfo<BrokenRuntime>& info) { return info.param.name; });

// The pid after "sub-process ready: pid " in the runtime's log; 0 before.
DWORD ReadyHelperPid(const std::string& log) {
  const std::string key = "sub-process ready: pid ";
  const size_t at = log.find(key);
  return at == std::string::npos
             ? 0
             : static_cast<DWORD>(std::strtoul(log.c_str() + at + key.size(), nullptr, 10));
}

// With the test runtime's library and helper in its "cef" folder, the
// launcher's set-up names the helper as the runtime's sub-process (relative
// to its own folder, where it runs), the runtime starts it from there for the
// main window's web panel, and the launcher's shut-down ends it before the
// launcher exits.
TEST_F(LauncherProcessTest, TheRuntimeStartsItsHelperFromTheCefFolderAndEndsItAtShutdown) {
  ASSERT_TRUE(::CreateDirectoryW(dir_.Join(L"cef").c_str(), nullptr));
  ASSERT_TRUE(::CopyFileW(TVL_PUX_LIBCEF_PATH, dir_.Join(L"cef\\pux_libcef.dll").c_str(), FALSE));
  ASSERT_TRUE(::CopyFileW(TVL_CEF_HELPER_PATH, dir_.Join(L"cef\\cef_helper.exe").c_str(), FALSE));
  LauncherProcess launcher;
  ASSERT_TRUE(launcher.Start(dir_.path(), L"", TracePath()));
  HWND window = launcher.WaitForWindow();
  ASSERT_NE(nullptr, window);
  const std::wstring log = L"cef_temp\\cef.log";
  DWORD helper_pid = 0;
  EXPECT_TRUE(WaitUntil([&] { return (helper_pid = ReadyHelperPid(dir_.ReadFile(log))) != 0; }))
      << dir_.ReadFile(log);
  EXPECT_NE(std::string::npos, dir_.ReadFile(log).find(
                                   "\".\\cef\\cef_helper.exe\" --type=renderer --browser-process=" +
                                   std::to_string(launcher.pid())))
      << dir_.ReadFile(log);
  HANDLE helper = helper_pid ? ::OpenProcess(SYNCHRONIZE, FALSE, helper_pid) : nullptr;
  EXPECT_NE(nullptr, helper);

  ::PostMessageW(window, LauncherMessage::kExitLauncher, 0, 0);
  EXPECT_EQ(0, launcher.WaitForExit());
  if (helper) {
    EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(helper, 0))
        << "the helper outlived the launcher";
    ::CloseHandle(helper);
  }
  EXPECT_NE(std::string::npos,
            dir_.ReadFile(log).find("sub-process ended: pid " + std::to_string(helper_pid) +
                                    ", exit code 0"))
      << dir_.ReadFile(log);
}

// The replacement run of launcher.exe, the executable players get: it copies
// and ends without a window, and the test hooks' variables, which only the
// tests' build of the launcher answers, neither end it early nor hold it.
struct ReplaceEnvironment {
  const char* name;
  const wchar_t* variable;
  const wchar_t* value;
};

class LauncherReplaceMode : public LauncherProcessTest,
                            public testing::WithParamInterface<ReplaceEnvironment> {};

TEST_P(LauncherReplaceMode, CopiesAndEndsWithoutAWindow) {
  dir_.WriteFile(L"update\\launcher.exe", "new launcher");
  dir_.WriteFile(L"old.exe", "old launcher");
  // What a held run would signal, and the go it would wait for in vain.
  pbase::ScopedWinHandle held(
      ::CreateEventW(nullptr, TRUE, FALSE, ReplaceHoldEventName(dir_.path(), false).c_str()));
  pbase::ScopedWinHandle go(
      ::CreateEventW(nullptr, TRUE, FALSE, ReplaceHoldEventName(dir_.path(), true).c_str()));
  ASSERT_TRUE(held.IsValid() && go.IsValid());
  LauncherProcess replace;
  ASSERT_TRUE(replace.Start(dir_.path(), L"replace \".\\update\\launcher.exe\" \".\\old.exe\" \"\"",
                            TracePath(), L"launcher.exe", GetParam().variable,
                            GetParam().value ? GetParam().value : L""));
  // Far below the minute a held run would wait.
  EXPECT_EQ(0, replace.WaitForExit(20000));
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), ::WaitForSingleObject(held.Get(), 0));
  EXPECT_EQ("new launcher", dir_.ReadFile(L"old.exe"));
  EXPECT_FALSE(dir_.Exists(L"update\\launcher.exe"));
  EXPECT_TRUE(Trace().empty());
  EXPECT_FALSE(dir_.Exists(L"save"));
}

INSTANTIATE_TEST_SUITE_P(
    Environments,
    LauncherReplaceMode,
    testing::Values(ReplaceEnvironment{"Plain", nullptr, nullptr},
                    ReplaceEnvironment{"EndAtItsStart", L"TVL_REPLACE_END_AT", L"1"},
                    ReplaceEnvironment{"EndWithTheCopyWritten", L"TVL_REPLACE_END_AT", L"3"},
                    ReplaceEnvironment{"HoldAtItsStart", L"TVL_REPLACE_HOLD_AT", L"1"}),
    [](const testing::TestParamInfo<ReplaceEnvironment>& info) { return info.param.name; });

TEST_F(LauncherProcessTest, VersionMapModesEndWithoutAWindow) {
  for (const wchar_t* arguments : {L"make_version 1.0.7", L"make_dependence_version 1.0.7"}) {
    LauncherProcess maker;
    ASSERT_TRUE(maker.Start(dir_.path(), arguments, TracePath()));
    EXPECT_EQ(0, maker.WaitForExit()) << arguments;
  }
  EXPECT_TRUE(Trace().empty());
  EXPECT_FALSE(dir_.Exists(L"save"));
  EXPECT_TRUE(dir_.Exists(L"launcher_version_map.txt"));
}

}  // namespace
