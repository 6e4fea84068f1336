// The replacement copy's copy of the new executable over the old one, which
// must wait for the old launcher to let go of its file.
#include "app/replace_mode.h"

#include <windows.h>

#include "gtest/gtest.h"
#include "tests/app/test_paths.h"
#include "tests/support/temp_dir.h"

namespace {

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
  bool copied = CopyFileWithRetries(dir_.Join(L"new.exe"), dir_.Join(L"launcher.exe"), 10, [&] {
    if (++waits == 3) {
      ::CloseHandle(held);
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
  EXPECT_FALSE(CopyFileWithRetries(dir_.Join(L"missing.exe"), dir_.Join(L"launcher.exe"), 4,
                                   [&] { ++waits; }));
  EXPECT_EQ(3, waits);
  EXPECT_EQ("old launcher", dir_.ReadFile(L"launcher.exe"));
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
  RunReplaceMode({L".\\update\\launcher.exe", L".\\launcher.exe"});
  EXPECT_EQ("old launcher", dir_.ReadFile(L"launcher.exe"));
}

}  // namespace
