// launcher.exe asked to end while it installs a game of five large files, a
// whole batch of transfers under way at full speed: the process is gone
// within 2 s of the request, and a new launcher then finishes the install
// from what the first one left, every file whole and as served.
#include <windows.h>

#include <cstdio>
#include <string>

#include "app/launcher_message.h"
#include "gtest/gtest.h"
#include "tests/app/launcher_process.h"
#include "tests/support/file_content.h"
#include "tests/support/temp_dir.h"
#include "tests/update/dev_server.h"
#include "tests/update/download_under_way.h"

namespace {

using test::LauncherProcess;

constexpr ULONGLONG kExitMs = 2000;

TEST(ExitDuringDownload, EndsWithinTwoSecondsAndTheNextRunFinishesTheInstall) {
  test::TempDir dir;
  const std::wstring content = dir.Join(L"content");
  const std::wstring run = dir.Join(L"run");
  ::CreateDirectoryW(dir.Join(L"work").c_str(), nullptr);
  ASSERT_TRUE(test::LargeContent(content));
  test::DevServer server(content, dir.Join(L"work"), test::kLargeDownloadService);
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(test::PrepareLargeDownload(run, TVL_LAUNCHER_EXE, server));

  {
    LauncherProcess launcher;
    std::string why;
    HWND main = test::StartLargeDownload(&launcher, run, dir.Join(L"trace1.txt"), &why);
    ASSERT_NE(nullptr, main) << why << "; its steps:\n" << dir.ReadFile(L"trace1.txt");
    const ULONGLONG asked = ::GetTickCount64();
    ::PostMessageW(main, LauncherMessage::kExitLauncher, 0, 0);
    ASSERT_EQ(0, launcher.WaitForExit(test::kExitBoundMs)) << "still running after the request";
    const ULONGLONG took = ::GetTickCount64() - asked;
    std::printf("the launcher ended %llu ms after the exit request\n",
                static_cast<unsigned long long>(took));
    EXPECT_LE(took, kExitMs) << "the launcher took " << took << " ms to end; its steps:\n"
                             << dir.ReadFile(L"trace1.txt");
  }

  // The next run takes the install up and finishes it.
  LauncherProcess launcher;
  std::string why;
  const std::wstring trace = dir.Join(L"trace2.txt");
  HWND main = test::StartLargeInstall(&launcher, run, trace, &why);
  ASSERT_NE(nullptr, main) << why;
  ASSERT_TRUE(test::WaitUntil(
      [&] {
        return test::ReadFileContent(trace, FILE_SHARE_READ | FILE_SHARE_WRITE)
                   .find("Flow/at rest\n") != std::string::npos &&
               ::GetFileAttributesW((run + L"\\Tarnvale Game\\version_map.txt").c_str()) !=
                   INVALID_FILE_ATTRIBUTES;
      },
      240000))
      << "the second run never finished the install; its steps:\n"
      << dir.ReadFile(L"trace2.txt");
  for (int i = 0; i < test::kLargeFiles; ++i) {
    const std::wstring name = L"\\Data\\Large\\part" + std::to_wstring(i) + L".pak";
    EXPECT_TRUE(test::ReadFileContent(run + L"\\Tarnvale Game" + name) ==
                test::ReadFileContent(content + name))
        << "part" << i << ".pak is not as served";
  }
  ::PostMessageW(main, LauncherMessage::kExitLauncher, 0, 0);
  EXPECT_EQ(0, launcher.WaitForExit(test::kExitBoundMs));
}

}  // namespace
