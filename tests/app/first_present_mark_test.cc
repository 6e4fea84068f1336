// launcher.exe notes its main window's first present for the start-up
// benchmark (bench/mainwindow) when TVL_FIRST_PRESENT_MARK names a file: one
// whole line "first-present <ms>", written once, so later presents never move
// it.
#include <windows.h>

#include <stdlib.h>

#include <string>

#include "app/launcher_message.h"
#include "gtest/gtest.h"
#include "tests/app/launcher_process.h"
#include "tests/support/temp_dir.h"

namespace {

using test::LauncherProcess;
using test::WaitUntil;

TEST(FirstPresentMarkTest, TheMainWindowNotesItsFirstPresentOnce) {
  test::TempDir dir;
  ASSERT_TRUE(::CopyFileW(TVL_LAUNCHER_EXE, dir.Join(L"launcher.exe").c_str(), FALSE));
  LauncherProcess launcher;
  ASSERT_TRUE(launcher.Start(dir.path(), L"", dir.Join(L"trace.txt"), L"launcher.exe",
                             L"TVL_FIRST_PRESENT_MARK", dir.Join(L"mark.txt")));
  HWND window = launcher.WaitForWindow();
  ASSERT_NE(nullptr, window);
  auto whole_line = [&] {
    const std::string text = dir.ReadFile(L"mark.txt");
    return !text.empty() && text.back() == '\n';
  };
  ASSERT_TRUE(WaitUntil(whole_line)) << "no mark: " << dir.ReadFile(L"mark.txt");
  const std::string first = dir.ReadFile(L"mark.txt");
  const std::string prefix = "first-present ";
  ASSERT_EQ(0u, first.compare(0, prefix.size(), prefix)) << first;
  char* end = nullptr;
  const double ms = strtod(first.c_str() + prefix.size(), &end);
  EXPECT_GT(ms, 0.0) << first;
  EXPECT_STREQ("\n", end) << first;

  // A show request repaints the close button: its paint is posted before the
  // exit request, so it runs before the launcher ends.
  DWORD_PTR answer = 0;
  ASSERT_NE(0, ::SendMessageTimeoutW(window, LauncherMessage::kShowMainWindow, 0, 0,
                                     SMTO_ABORTIFHUNG, 10000, &answer));
  ::PostMessageW(window, LauncherMessage::kExitLauncher, 0, 0);
  EXPECT_EQ(0, launcher.WaitForExit());
  EXPECT_EQ(first, dir.ReadFile(L"mark.txt"));
}

}  // namespace
