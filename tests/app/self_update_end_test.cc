// A self-update ended at each step of its replacement run, as a crash or a
// power cut would end it. Afterwards one start of launcher.exe must show a
// working launcher (old or new) within 10 s, launcher.exe must be one of the
// two executables whole, and the next replacement run must complete the
// update. Also: a start of launcher.exe while the run waits for the old
// launcher hands itself to the run instead of blocking it, and an old
// launcher killed beside its run gets a launcher back within 10 s.
#include <windows.h>

#include <string>

#include "app/launcher_message.h"
#include "app/self_update/replace_handoff.h"
#include "app/self_update/replace_mode.h"
#include "app/self_update/self_update.h"
#include "gtest/gtest.h"
#include "tests/app/launcher_process.h"
#include "tests/support/file_content.h"
#include "tests/support/temp_dir.h"

namespace {

using test::LauncherProcess;
using test::WaitUntil;

constexpr DWORD kWindowDueMs = 10000;
constexpr wchar_t kOldLauncherRole[] = L"TVL_TEST_OLD_LAUNCHER_OF";

// Started by a case with kOldLauncherRole naming a folder, this program plays
// the old launcher there: it starts the replacement copy as the launcher does
// at its update and then waits to be killed. It never reaches the tests.
const bool g_old_launcher_role = [] {
  wchar_t folder[MAX_PATH] = {};
  const DWORD length = ::GetEnvironmentVariableW(kOldLauncherRole, folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH)
    return false;
  ::SetCurrentDirectoryW(folder);
  SysUtil::RelaunchForSelfUpdate(std::wstring(L".\\") + kLauncherExeName, true);
  ::Sleep(INFINITE);
  return true;
}();
constexpr wchar_t kReplaceArguments[] =
    L"replace \".\\update\\launcher.exe\" \".\\launcher.exe\" \".\\launcher.exe\"";
constexpr wchar_t kReplaceWithoutRestart[] =
    L"replace \".\\update\\launcher.exe\" \".\\launcher.exe\" \"\"";

// Asks the launcher whose main window is `window` to exit and waits until its
// process has ended.
bool ExitLauncher(HWND window) {
  DWORD pid = 0;
  ::GetWindowThreadProcessId(window, &pid);
  HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
  ::PostMessageW(window, LauncherMessage::kExitLauncher, 0, 0);
  if (!process)
    return WaitUntil([&] { return !::IsWindow(window); });
  const bool ended = ::WaitForSingleObject(process, test::kLauncherWaitMs) == WAIT_OBJECT_0;
  ::CloseHandle(process);
  return ended;
}

class SelfUpdateEnd : public testing::Test {
 protected:
  void SetUp() override { Prepare(); }

  // The old launcher in place and the new one waiting in the update folder.
  void Prepare() {
    old_ = test::ReadFileContent(TVL_LAUNCHER_EXE);
    ASSERT_GT(old_.size(), 1u << 20) << "the copy must take more than one chunk";
    // Bytes after the image change the digest, not the program.
    new_ = old_ + "TVL-TEST-NEW-LAUNCHER" + std::string(43, '\0');
    dir_.WriteFile(L"launcher.exe", old_);
    dir_.WriteFile(L"update\\launcher.exe", new_);
  }

  // Starts the replacement copy as the old launcher does: a fresh copy of
  // launcher.exe beside it, in replacement mode.
  bool StartReplacement(LauncherProcess* run, const wchar_t* arguments, int end_at) {
    ::DeleteFileW(dir_.Join(L"replace-trace.txt").c_str());
    if (!::CopyFileW(dir_.Join(L"launcher.exe").c_str(), dir_.Join(L"launcher_temp.exe").c_str(),
                     FALSE)) {
      return false;
    }
    return run->Start(dir_.path(), arguments, dir_.Join(L"replace-trace.txt"), L"launcher_temp.exe",
                      end_at > 0 ? L"TVL_REPLACE_END_AT" : nullptr, std::to_wstring(end_at));
  }

  // One start of launcher.exe: within 10 s it shows its window, or it ends
  // and another launcher's window (one that already ran, or that a
  // replacement run brings up) is there. Ends every launcher again.
  void StartShowsALauncher(const std::string& label) {
    ::DeleteFileW(dir_.Join(L"trace.txt").c_str());
    const ULONGLONG started = ::GetTickCount64();
    LauncherProcess start;
    ASSERT_TRUE(start.Start(dir_.path(), L"", dir_.Join(L"trace.txt"))) << label;
    HWND window = start.WaitForWindow(kWindowDueMs);
    if (!window) {
      EXPECT_EQ(0, start.WaitForExit(kWindowDueMs)) << label;
      const ULONGLONG spent = ::GetTickCount64() - started;
      const DWORD left = spent < kWindowDueMs ? static_cast<DWORD>(kWindowDueMs - spent) : 0;
      WaitUntil([&] { return (window = test::FindLauncherWindowOf(0)) != nullptr; }, left);
    }
    EXPECT_NE(nullptr, window) << label << ": no launcher window within 10 s";
    while (HWND any = test::FindLauncherWindowOf(0))
      ASSERT_TRUE(ExitLauncher(any)) << label;
    EXPECT_EQ(0, start.WaitForExit()) << label;
  }

  test::TempDir dir_;
  std::string old_;
  std::string new_;
};

TEST_F(SelfUpdateEnd, AnEndAtAnyStepLeavesAWorkingLauncherAndTheNextRunCompletes) {
  for (int step = 1; step <= kReplaceStepCount; ++step) {
    const std::string label = "ended at step " + std::to_string(step);
    Prepare();
    {
      LauncherProcess run;
      ASSERT_TRUE(StartReplacement(&run, kReplaceArguments, step)) << label;
      ASSERT_EQ(static_cast<int>(kReplaceEndedExitCode), run.WaitForExit()) << label;
    }
    const bool moved = step >= static_cast<int>(ReplaceStep::kMoved);
    EXPECT_TRUE(test::ReadFileContent(dir_.Join(L"launcher.exe")) == (moved ? new_ : old_))
        << label << ": launcher.exe is not the " << (moved ? "new" : "old") << " one whole";

    if (step == static_cast<int>(ReplaceStep::kRestarted)) {
      // The player's start comes after the restarted launcher is up, not in
      // the same instant as its start.
      EXPECT_TRUE(WaitUntil([] { return test::FindLauncherWindowOf(0) != nullptr; }, kWindowDueMs))
          << label << ": the restarted launcher shows no window";
    }
    StartShowsALauncher(label);

    if (!moved) {
      // The next start's update check finds the executable still old and
      // starts the run again; this time nothing ends it.
      LauncherProcess run;
      ASSERT_TRUE(StartReplacement(&run, kReplaceWithoutRestart, 0)) << label;
      EXPECT_EQ(0, run.WaitForExit()) << label;
    }
    EXPECT_TRUE(test::ReadFileContent(dir_.Join(L"launcher.exe")) == new_)
        << label << ": not completed";

    // The start after the completed update tidies what the ended run left.
    StartShowsALauncher(label);
    EXPECT_TRUE(WaitUntil([&] { return !dir_.Exists(L"launcher_temp.exe"); })) << label;
    EXPECT_FALSE(dir_.Exists(L"launcher.exe.tvl-tmp")) << label;
    EXPECT_FALSE(dir_.Exists(L"update\\launcher.exe")) << label;
  }
}

// The old launcher is killed while its replacement run waits for its
// executable, which stays in use after the kill (as a process the kill left
// behind would keep it). The run does not wait out its minute: it brings the
// old launcher back within 10 s and leaves the update for the next run.
TEST_F(SelfUpdateEnd, AnOldLauncherKilledBesideItsRunGetsALauncherBackSoon) {
  HANDLE held = ::CreateFileW(dir_.Join(L"launcher.exe").c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  wchar_t self[MAX_PATH] = {};
  ASSERT_NE(0u, ::GetModuleFileNameW(nullptr, self, MAX_PATH));
  std::wstring command = L"\"" + std::wstring(self) + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION old_launcher = {};
  ::SetEnvironmentVariableW(kOldLauncherRole, dir_.path().c_str());
  const BOOL started = ::CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                                        dir_.path().c_str(), &startup, &old_launcher);
  ::SetEnvironmentVariableW(kOldLauncherRole, nullptr);
  ASSERT_TRUE(started);
  EXPECT_TRUE(WaitUntil([&] { return ReplacementRunUnderWay(dir_.path()); }));
  ::TerminateProcess(old_launcher.hProcess, 1);
  EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(old_launcher.hProcess, test::kLauncherWaitMs));
  ::CloseHandle(old_launcher.hThread);
  ::CloseHandle(old_launcher.hProcess);

  HWND window = nullptr;
  EXPECT_TRUE(
      WaitUntil([&] { return (window = test::FindLauncherWindowOf(0)) != nullptr; }, kWindowDueMs))
      << "no launcher window within 10 s of the old launcher's end";
  ::CloseHandle(held);
  EXPECT_TRUE(test::ReadFileContent(dir_.Join(L"launcher.exe")) == old_);
  EXPECT_TRUE(test::ReadFileContent(dir_.Join(L"update\\launcher.exe")) == new_)
      << "the update waits for the next run";
  while (HWND any = test::FindLauncherWindowOf(0))
    ASSERT_TRUE(ExitLauncher(any));
  // The run has ended and deleted its copy.
  EXPECT_TRUE(WaitUntil([&] { return !dir_.Exists(L"launcher_temp.exe"); }));
}

TEST_F(SelfUpdateEnd, AStartDuringTheRunIsHandedToTheRun) {
  // The old launcher is still ending: its executable cannot be replaced yet.
  HANDLE old_launcher = ::CreateFileW(dir_.Join(L"launcher.exe").c_str(), GENERIC_READ,
                                      FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, old_launcher);
  LauncherProcess run;
  ASSERT_TRUE(StartReplacement(&run, kReplaceWithoutRestart, 0));
  ASSERT_TRUE(WaitUntil([&] { return ReplacementRunUnderWay(dir_.path()); }));

  // The player starts the launcher meanwhile: that start ends without a
  // window, rather than holding the old executable for the run's whole wait.
  LauncherProcess start;
  ASSERT_TRUE(start.Start(dir_.path(), L"", dir_.Join(L"trace.txt")));
  EXPECT_EQ(0, start.WaitForExit(kWindowDueMs));
  EXPECT_EQ("wWinMain/handed to the replacement run\n", dir_.ReadFile(L"trace.txt"));

  ::CloseHandle(old_launcher);
  // Without a restart target of its own, the run starts the new launcher.
  HWND window = nullptr;
  EXPECT_TRUE(
      WaitUntil([&] { return (window = test::FindLauncherWindowOf(0)) != nullptr; }, kWindowDueMs));
  EXPECT_EQ(0, run.WaitForExit());
  EXPECT_TRUE(test::ReadFileContent(dir_.Join(L"launcher.exe")) == new_);
  if (window) {
    EXPECT_TRUE(ExitLauncher(window));
  }
}

}  // namespace
