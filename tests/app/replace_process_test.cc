// The self-update road end to end with real processes: the running launcher
// starts its copy "launcher_temp.exe", which waits until the old executable
// can be written, replaces it, applies the browser-runtime list, starts the
// restart target and deletes itself.
#include <windows.h>

#include <string>

#include "app/self_update/self_update.h"
#include "gtest/gtest.h"
#include "tests/app/launcher_process.h"
#include "tests/app/test_paths.h"
#include "tests/support/file_content.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr DWORD kGuardMs = 60000;

class ReplaceRun : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(::CopyFileW(TVL_LAUNCHER_EXE, dir_.Join(L"launcher.exe").c_str(), FALSE));
    // The "new launcher" is the probe, so the restart leaves a trace.
    ASSERT_TRUE(::CreateDirectoryW(dir_.Join(L"update").c_str(), nullptr));
    ASSERT_TRUE(
        ::CopyFileW(TVL_RESTART_PROBE_EXE, dir_.Join(L"update\\launcher.exe").c_str(), FALSE));
    probe_ = test::ReadFileContent(TVL_RESTART_PROBE_EXE);
  }

  bool Exists(const wchar_t* relative) { return dir_.Exists(relative); }

  test::TempDir dir_;
  std::string probe_;
};

TEST_F(ReplaceRun, ReplacesTheExecutableAppliesTheListRestartsAndDeletesItsCopy) {
  dir_.WriteFile(L"update\\cef\\locales\\de\\de.pak", "german");
  dir_.WriteFile(L"update\\cef\\runtime.dll", "runtime");
  dir_.WriteFile(L"update\\cef_update.txt",
                 "[\"cef/locales/de/de.pak\", \"cef/missing.dll\", \"cef/runtime.dll\"]");

  // The old launcher is still ending: its executable cannot be written yet.
  HANDLE old_launcher = ::CreateFileW(dir_.Join(L"launcher.exe").c_str(), GENERIC_READ,
                                      FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, old_launcher);
  {
    test::ScopedCurrentDirectory cwd(dir_.path());
    SysUtil::RelaunchForSelfUpdate(dir_.Join(L"launcher.exe"), true);
  }
  EXPECT_TRUE(Exists(L"launcher_temp.exe"));
  // Long enough for the copy's first attempts to meet the held file.
  ::Sleep(2000);
  EXPECT_FALSE(Exists(L"restarted.txt"));
  ::CloseHandle(old_launcher);

  ASSERT_TRUE(test::WaitUntil([&] { return Exists(L"restarted.txt"); }, kGuardMs))
      << "restart target started";
  EXPECT_EQ(probe_, test::ReadFileContent(dir_.Join(L"launcher.exe")));
  // The new executable was moved in from beside the old one; its copy in the
  // update folder is spent.
  EXPECT_FALSE(Exists(L"launcher.exe.tvl-tmp"));
  EXPECT_FALSE(Exists(L"update\\launcher.exe"));
  EXPECT_EQ("german", dir_.ReadFile(L"cef\\locales\\de\\de.pak"));
  EXPECT_EQ("runtime", dir_.ReadFile(L"cef\\runtime.dll"));
  // The missing file holds the list back for the next run.
  EXPECT_TRUE(Exists(L"update\\cef_update.txt"));
  EXPECT_TRUE(test::WaitUntil([&] { return !Exists(L"launcher_temp.exe"); }, kGuardMs))
      << "copy deleted";
}

TEST_F(ReplaceRun, WithoutAWaitingExecutableOnlyTheListsAreApplied) {
  const std::string old_launcher = test::ReadFileContent(dir_.Join(L"launcher.exe"));
  dir_.WriteFile(L"update\\cef\\a.dll", "a");
  dir_.WriteFile(L"update\\cef_update.txt", "[\"cef/a.dll\", \"../../outside.dll\"]");
  {
    test::ScopedCurrentDirectory cwd(dir_.path());
    SysUtil::RelaunchForSelfUpdate(L"", false);
  }
  ASSERT_TRUE(test::WaitUntil([&] { return !Exists(L"launcher_temp.exe"); }, kGuardMs))
      << "copy deleted";
  EXPECT_EQ(old_launcher, test::ReadFileContent(dir_.Join(L"launcher.exe")));
  EXPECT_FALSE(Exists(L"restarted.txt"));
  // A list naming a path outside the folder is not applied at all.
  EXPECT_FALSE(Exists(L"cef\\a.dll"));
  EXPECT_TRUE(Exists(L"update\\cef_update.txt"));
}

}  // namespace
