// A self-update ended at each step of its replacement run, as a crash or a
// power cut would end it. Afterwards one start of launcher.exe must show a
// working launcher (old or new) within 10 s, launcher.exe must be one of the
// two executables whole, and the next replacement run must complete the
// update. Also: a start of launcher.exe while the run waits for the old
// launcher hands itself to the run instead of blocking it, and an old
// launcher killed beside its run, or at any moment of it, or one slow to end,
// gets a launcher back within 10 s.
#include <windows.h>

#include <cwchar>
#include <string>

#include "app/launcher_message.h"
#include "app/self_update/replace_handoff.h"
#include "app/self_update/replace_mode.h"
#include "app/self_update/replace_test_hooks.h"
#include "app/self_update/self_update.h"
#include "app/single_instance.h"
#include "base/scoped_win_handle.h"
#include "gtest/gtest.h"
#include "tests/app/launcher_process.h"
#include "tests/support/file_content.h"
#include "tests/support/temp_dir.h"

namespace {

using test::LauncherProcess;
using test::WaitUntil;

constexpr DWORD kWindowDueMs = 10000;
constexpr wchar_t kOldLauncherRole[] = L"TVL_TEST_OLD_LAUNCHER_OF";
constexpr wchar_t kOldLauncherListsOnly[] = L"TVL_TEST_OLD_LAUNCHER_LISTS_ONLY";
constexpr wchar_t kOldLauncherEndsAfter[] = L"TVL_TEST_OLD_LAUNCHER_ENDS_AFTER_MS";

// Started by a case with kOldLauncherRole naming a folder, this program plays
// the old launcher there: like the launcher at its update it holds the
// single-instance name and its executable, starts the replacement copy (with
// a new executable waiting, or, with kOldLauncherListsOnly set, only the
// update lists to apply) and then goes on ending: until it is killed, or,
// with kOldLauncherEndsAfter set, for that many milliseconds, as a launcher
// whose shut-down takes its time. It never reaches the tests.
const bool g_old_launcher_role = [] {
  wchar_t folder[MAX_PATH] = {};
  const DWORD length = ::GetEnvironmentVariableW(kOldLauncherRole, folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH)
    return false;
  ::SetCurrentDirectoryW(folder);
  SingleInstanceGuard instance;
  if (!instance.Acquire())
    ::ExitProcess(3);
  pbase::ScopedWinHandle image(::CreateFileW(kLauncherExeName, GENERIC_READ, FILE_SHARE_READ,
                                             nullptr, OPEN_EXISTING, 0, nullptr));
  const bool lists_only = ::GetEnvironmentVariableW(kOldLauncherListsOnly, nullptr, 0) != 0;
  SysUtil::RelaunchForSelfUpdate(std::wstring(L".\\") + kLauncherExeName, !lists_only);
  wchar_t ends_after[16] = {};
  const DWORD ends_length = ::GetEnvironmentVariableW(kOldLauncherEndsAfter, ends_after, 16);
  ::Sleep(ends_length > 0 && ends_length < 16 ? std::wcstoul(ends_after, nullptr, 10) : INFINITE);
  ::ExitProcess(0);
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

// Starts this program as the old launcher of `folder` (see
// g_old_launcher_role), with the environment variable `variable` set to
// `value` for it and what it starts when `variable` is not null. Null when it
// could not be started.
HANDLE StartOldLauncher(const std::wstring& folder,
                        bool lists_only,
                        const wchar_t* variable = nullptr,
                        const std::wstring& value = std::wstring()) {
  wchar_t self[MAX_PATH] = {};
  if (::GetModuleFileNameW(nullptr, self, MAX_PATH) == 0)
    return nullptr;
  std::wstring command = L"\"" + std::wstring(self) + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION old_launcher = {};
  ::SetEnvironmentVariableW(kOldLauncherRole, folder.c_str());
  if (lists_only)
    ::SetEnvironmentVariableW(kOldLauncherListsOnly, L"1");
  if (variable)
    ::SetEnvironmentVariableW(variable, value.c_str());
  const BOOL started = ::CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                                        folder.c_str(), &startup, &old_launcher);
  ::SetEnvironmentVariableW(kOldLauncherRole, nullptr);
  ::SetEnvironmentVariableW(kOldLauncherListsOnly, nullptr);
  if (variable)
    ::SetEnvironmentVariableW(variable, nullptr);
  if (!started)
    return nullptr;
  ::CloseHandle(old_launcher.hThread);
  return old_launcher.hProcess;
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
  pbase::ScopedWinHandle old_launcher(StartOldLauncher(dir_.path(), false));
  ASSERT_TRUE(old_launcher.IsValid());
  EXPECT_TRUE(WaitUntil([&] { return ReplacementRunUnderWay(dir_.path()); }));
  ::TerminateProcess(old_launcher.Get(), 1);
  EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(old_launcher.Get(), test::kLauncherWaitMs));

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

// The old launcher, which holds the single-instance name and its executable
// until it has ended, is killed at each moment of its replacement run (the
// run held there until the kill), with a new executable waiting or with only
// the update lists to apply; or it takes its time to end by itself. Each
// time a launcher window is up within 10 s of the old launcher's end,
// launcher.exe is one of the two executables whole, and the run ends.
TEST_F(SelfUpdateEnd, AnOldLauncherEndedAtEachMomentOfItsRunGetsAWindowWithin10s) {
  constexpr int kWaiting = static_cast<int>(ReplaceStep::kWaitingForOldLauncher);
  const struct {
    const char* what;
    bool lists_only;
    int hold_at;  // 0: not killed; it ends by itself 4 s after starting the run
  } cases[] = {
      {"new executable: killed as the run starts", false, 1},
      {"new executable: killed with the copy partly written", false, 2},
      {"new executable: killed with the copy written", false, 3},
      {"new executable: killed while the run waits to move it", false, kWaiting},
      {"new executable: ends by itself, slowly", false, 0},
      {"lists only: killed as the run starts", true, 1},
      {"lists only: killed with the lists applied", true, 6},
      {"lists only: killed while the run starts the launcher", true, 7},
      {"lists only: ends by itself, slowly", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Prepare();
    pbase::ScopedWinHandle held(
        ::CreateEventW(nullptr, TRUE, FALSE, ReplaceHoldEventName(dir_.path(), false).c_str()));
    pbase::ScopedWinHandle go(
        ::CreateEventW(nullptr, TRUE, FALSE, ReplaceHoldEventName(dir_.path(), true).c_str()));
    ASSERT_TRUE(held.IsValid() && go.IsValid());
    pbase::ScopedWinHandle old_launcher(
        c.hold_at > 0
            ? StartOldLauncher(dir_.path(), c.lists_only, L"TVL_REPLACE_HOLD_AT",
                               std::to_wstring(c.hold_at))
            : StartOldLauncher(dir_.path(), c.lists_only, kOldLauncherEndsAfter, L"4000"));
    ASSERT_TRUE(old_launcher.IsValid());
    // A case that stops early leaves neither process waiting.
    struct EndBoth {
      HANDLE process;
      HANDLE go;
      ~EndBoth() {
        ::TerminateProcess(process, 1);
        ::SetEvent(go);
      }
    } end_both{old_launcher.Get(), go.Get()};
    if (c.hold_at > 0) {
      ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(held.Get(), test::kLauncherWaitMs))
          << "the run never got there";
      ::TerminateProcess(old_launcher.Get(), 1);
    }
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(old_launcher.Get(), test::kLauncherWaitMs));
    DWORD code = 0;
    ::GetExitCodeProcess(old_launcher.Get(), &code);
    ASSERT_NE(3u, code) << "another launcher held the single-instance name";
    ::SetEvent(go.Get());

    EXPECT_TRUE(WaitUntil([] { return test::FindLauncherWindowOf(0) != nullptr; }, kWindowDueMs))
        << "no launcher window within 10 s of the old launcher's end";
    while (HWND any = test::FindLauncherWindowOf(0))
      ASSERT_TRUE(ExitLauncher(any));
    EXPECT_TRUE(WaitUntil([&] {
      return !ReplacementRunUnderWay(dir_.path()) && !dir_.Exists(L"launcher_temp.exe");
    })) << "the run did not end";
    EXPECT_TRUE(test::ReadFileContent(dir_.Join(L"launcher.exe")) == (c.lists_only ? old_ : new_))
        << "launcher.exe is not the " << (c.lists_only ? "old" : "new") << " one whole";
  }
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
