// The replacement copy's copy of the new executable over the old one, and of
// the listed files, which must wait for the old launcher to let go of them.
#include "app/self_update/replace_mode.h"

#include <windows.h>

#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "tests/app/test_paths.h"
#include "tests/support/temp_dir.h"

namespace {

// Checks, on real files in a temporary folder, how replacing files copes with targets another
// handle keeps open. The tests hold a target with an unshared handle and count the calls of the
// wait callback, which runs between attempts and may itself release the target.
// ReplaceExecutableWithRetries is given a number of attempts, InUseRetryCopier a number of waits
// shared by its copies. The last tests go through RunReplaceMode, which takes its paths and the
// update folder relative to the current directory, so each sets that first.
class ReplaceModeTest : public testing::Test {
 protected:
  test::TempDir dir_;
};

TEST_F(ReplaceModeTest, CopyWaitsUntilTheTargetIsReleased) {
  dir_.WriteFile(L"new.exe", "new launcher");
  dir_.WriteFile(L"launcher.exe", "old launcher");
  // The old launcher still runs: its executable cannot be written.
  HANDLE held = ::CreateFileW(dir_.Join(L"launcher.exe").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  int waits = 0;
  bool copied =
      ReplaceExecutableWithRetries(dir_.Join(L"new.exe"), dir_.Join(L"launcher.exe"), 10, [&] {
        // The third wait frees the target, so attempts one to three fail and the fourth succeeds,
        // well inside the ten allowed.
        if (++waits == 3) {
          ::CloseHandle(held);
          // Marks the handle as closed, so the clean-up after the call closes it only when the
          // third wait was never reached.
          held = INVALID_HANDLE_VALUE;
        }
      });
  if (held != INVALID_HANDLE_VALUE)
    ::CloseHandle(held);
  EXPECT_TRUE(copied);
  EXPECT_EQ(3, waits);
  EXPECT_EQ("new launcher", dir_.ReadFile(L"launcher.exe"));
}

TEST_F(ReplaceModeTest, CopyGivesUpAfterItsAttempts) {
  dir_.WriteFile(L"launcher.exe", "old launcher");
  int waits = 0;
  EXPECT_FALSE(ReplaceExecutableWithRetries(dir_.Join(L"missing.exe"), dir_.Join(L"launcher.exe"),
                                            4, [&] { ++waits; }));
  // Four attempts have three waits between them; none follows the last. A missing source is
  // retried here like a busy target, unlike in InUseRetryCopier.
  EXPECT_EQ(3, waits);
  EXPECT_EQ("old launcher", dir_.ReadFile(L"launcher.exe"));
}

// Opens `path` the way a running program holds its files: no sharing.
HANDLE Hold(const std::wstring& path) {
  // A share mode of 0 makes every other open for reading, writing or deleting fail until the
  // handle is closed, so a test must close it before reading the file back.
  return ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

TEST_F(ReplaceModeTest, ListCopiesWaitOnlyWhileTheDestinationIsInUse) {
  struct Case {
    const char* label;
    bool source;
    bool held;
    // The count of waits starts at 0 and only grows, so -1 never matches it.
    int release_after;  // waits; -1: never
    // Counts waits, not attempts: a budget of 3 allows three waits and so four attempts.
    int budget;
    bool copied;
    int waits;
  };
  const Case cases[] = {
      {"in use, then released", true, true, 2, 10, true, 2},
      {"in use beyond the budget", true, true, -1, 3, false, 3},
      {"missing source", false, false, -1, 10, false, 0},
      {"missing source while in use", false, true, -1, 10, false, 0},
      {"free at once", true, false, -1, 10, true, 0},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case keeps a file copied by one case from serving as the source or
    // target of the next.
    test::TempDir dir;
    if (c.source)
      dir.WriteFile(L"update\\runtime.dll", "new");
    dir.WriteFile(L"runtime.dll", "old");
    HANDLE held = c.held ? Hold(dir.Join(L"runtime.dll")) : INVALID_HANDLE_VALUE;
    ASSERT_EQ(c.held, held != INVALID_HANDLE_VALUE) << c.label;
    int waits = 0;
    InUseRetryCopier copier(c.budget, [&] {
      if (++waits == c.release_after) {
        ::CloseHandle(held);
        held = INVALID_HANDLE_VALUE;
      }
    });
    EXPECT_EQ(c.copied, copier.Copy(dir.Join(L"update\\runtime.dll"), dir.Join(L"runtime.dll")))
        << c.label;
    EXPECT_EQ(c.waits, waits) << c.label;
    // Only waits actually made are charged: 10 - 2 leaves 8 after the release, 3 - 3 leaves 0, and
    // a missing source leaves all 10.
    EXPECT_EQ(c.budget - c.waits, copier.waits_left()) << c.label;
    // Must come before the read below, which the unshared handle would refuse.
    if (held != INVALID_HANDLE_VALUE)
      ::CloseHandle(held);
    EXPECT_EQ(c.copied ? "new" : "old", dir.ReadFile(L"runtime.dll")) << c.label;
  }
}

TEST_F(ReplaceModeTest, TheWaitsAreOneBudgetForTheWholeRun) {
  dir_.WriteFile(L"update\\a.dll", "new a");
  dir_.WriteFile(L"update\\b.dll", "new b");
  dir_.WriteFile(L"a.dll", "old a");
  dir_.WriteFile(L"b.dll", "old b");
  HANDLE held_a = Hold(dir_.Join(L"a.dll"));
  HANDLE held_b = Hold(dir_.Join(L"b.dll"));
  int waits = 0;
  InUseRetryCopier copier(4, [&] { ++waits; });
  EXPECT_FALSE(copier.Copy(dir_.Join(L"update\\a.dll"), dir_.Join(L"a.dll")));
  EXPECT_EQ(4, waits);
  // A file still in use after the budget is spent gets one attempt only.
  EXPECT_FALSE(copier.Copy(dir_.Join(L"update\\b.dll"), dir_.Join(L"b.dll")));
  EXPECT_EQ(4, waits);
  ::CloseHandle(held_b);
  // With no waits left a copy still gets its first attempt, which succeeds now that b.dll is free.
  EXPECT_TRUE(copier.Copy(dir_.Join(L"update\\b.dll"), dir_.Join(L"b.dll")));
  ::CloseHandle(held_a);
  EXPECT_EQ("new b", dir_.ReadFile(L"b.dll"));
}

// The player's launcher ends while the replacement copy starts; without a new
// executable nothing else waits for it, so the browser-runtime list does.
TEST_F(ReplaceModeTest, WithoutANewExecutableTheListWaitsForTheOldLauncher) {
  dir_.WriteFile(L"update\\cef\\runtime.dll", "new runtime");
  dir_.WriteFile(L"update\\cef\\locales\\de.pak", "german");
  dir_.WriteFile(L"cef\\runtime.dll", "old runtime");
  // Each entry names a file both below update and below the folder itself. The folder cef\locales
  // does not exist yet, so applying the list has to create it.
  dir_.WriteFile(L"update\\cef_update.txt", "[\"cef/runtime.dll\", \"cef/locales/de.pak\"]");
  HANDLE held = Hold(dir_.Join(L"cef\\runtime.dll"));
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  // Releases the file from a second thread, because RunReplaceMode blocks this one while it waits.
  std::thread old_launcher([held] {
    ::Sleep(1200);
    ::CloseHandle(held);
  });
  {
    test::ScopedCurrentDirectory cwd(dir_.path());
    RunReplaceMode({L"", L"", L""});
  }
  // A thread still joinable when destroyed would terminate the program.
  old_launcher.join();
  EXPECT_EQ("new runtime", dir_.ReadFile(L"cef\\runtime.dll"));
  EXPECT_EQ("german", dir_.ReadFile(L"cef\\locales\\de.pak"));
  EXPECT_FALSE(dir_.Exists(L"update\\cef\\runtime.dll"));
  EXPECT_FALSE(dir_.Exists(L"update\\cef_update.txt"));
}

TEST_F(ReplaceModeTest, ReplacesTheExecutableWithRelativePaths) {
  dir_.WriteFile(L"update\\launcher.exe", "new launcher");
  dir_.WriteFile(L"launcher.exe", "old launcher");
  test::ScopedCurrentDirectory cwd(dir_.path());
  RunReplaceMode({L".\\update\\launcher.exe", L".\\launcher.exe", L""});
  EXPECT_EQ("new launcher", dir_.ReadFile(L"launcher.exe"));
}

TEST_F(ReplaceModeTest, WithoutANewExecutableTouchesNoExecutable) {
  dir_.WriteFile(L"update\\launcher.exe", "new launcher");
  dir_.WriteFile(L"launcher.exe", "old launcher");
  test::ScopedCurrentDirectory cwd(dir_.path());
  RunReplaceMode({L"", L".\\launcher.exe", L""});
  RunReplaceMode({L".\\update\\launcher.exe", L"", L""});
  // Both paths are usable here, but the list has two entries instead of three, and that alone must
  // prevent the replacement.
  RunReplaceMode({L".\\update\\launcher.exe", L".\\launcher.exe"});
  EXPECT_EQ("old launcher", dir_.ReadFile(L"launcher.exe"));
}

}  // namespace
