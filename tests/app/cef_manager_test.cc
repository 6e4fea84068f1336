// Putting the browser runtime's folder on the search path, which the entry
// does only when that folder exists.
#include "browser/cef_manager.h"

#include <windows.h>

#include <string>

#include "gtest/gtest.h"
#include "tests/support/temp_dir.h"

namespace {

// The first call returns the size with the terminator, the second the length without it, so the
// resize drops the terminator: "C:\windows" gives 11, then 10. A variable that is unset and one
// that is empty both come back as empty text.
std::wstring Environment(const wchar_t* name) {
  DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0)
    return std::wstring();
  std::wstring value(size, L'\0');
  value.resize(::GetEnvironmentVariableW(name, &value[0], size));
  return value;
}

// PATH and ComSpec belong to the whole process, so they are saved before and put back after each
// test; otherwise a changed PATH would reach the tests that run later.
class CefManagerPath : public testing::Test {
 protected:
  void SetUp() override {
    saved_path_ = Environment(L"PATH");
    saved_com_spec_ = Environment(L"ComSpec");
  }
  void TearDown() override {
    ::SetEnvironmentVariableW(L"PATH", saved_path_.c_str());
    ::SetEnvironmentVariableW(L"ComSpec", saved_com_spec_.c_str());
  }

  // The trailing backslash is part of what PrependCefDirToPathIn is given here.
  std::wstring ModuleDirectory() const { return dir_.path() + L"\\"; }

  test::TempDir dir_;
  std::wstring saved_path_;
  std::wstring saved_com_spec_;
};

TEST_F(CefManagerPath, PrependsTheRuntimeFolderAndPointsComSpecInto) {
  ASSERT_TRUE(::CreateDirectoryW(dir_.Join(L"cef").c_str(), nullptr));
  ::SetEnvironmentVariableW(L"PATH", L"C:\\windows\\system32;C:\\windows");
  EXPECT_TRUE(pux_comp::CefManager::PrependCefDirToPathIn(ModuleDirectory()));
  EXPECT_EQ(dir_.Join(L"cef") + L";C:\\windows\\system32;C:\\windows", Environment(L"PATH"));
  EXPECT_EQ(dir_.Join(L"cef\\dummy_cmd.exe"), Environment(L"ComSpec"));
}

TEST_F(CefManagerPath, KeepsALongPathWhole) {
  ASSERT_TRUE(::CreateDirectoryW(dir_.Join(L"cef").c_str(), nullptr));
  std::wstring long_path;
  // The loop runs until the text has at least 6000 characters, far beyond MAX_PATH, so a cut at a
  // small fixed buffer would show. The numbered folders make each entry different, and the last
  // one is added without a semicolon.
  for (int i = 0; long_path.size() < 6000; ++i)
    long_path += L"C:\\tools\\folder" + std::to_wstring(i) + L";";
  long_path += L"C:\\last";
  ASSERT_TRUE(::SetEnvironmentVariableW(L"PATH", long_path.c_str()));
  EXPECT_TRUE(pux_comp::CefManager::PrependCefDirToPathIn(ModuleDirectory()));
  EXPECT_EQ(dir_.Join(L"cef") + L";" + long_path, Environment(L"PATH"));
}

TEST_F(CefManagerPath, LeavesTheEnvironmentAloneWithoutARuntimeFolder) {
  ::SetEnvironmentVariableW(L"PATH", L"C:\\windows");
  EXPECT_FALSE(pux_comp::CefManager::PrependCefDirToPathIn(ModuleDirectory()));
  // A file of that name must count as no runtime folder, so testing for mere existence would not
  // be enough.
  dir_.WriteFile(L"cef", "a file, not the runtime folder");
  EXPECT_FALSE(pux_comp::CefManager::PrependCefDirToPathIn(ModuleDirectory()));
  EXPECT_EQ(L"C:\\windows", Environment(L"PATH"));
  EXPECT_EQ(saved_com_spec_, Environment(L"ComSpec"));
}

// This is a suite of its own because googletest does not allow TEST and TEST_F under one suite
// name, and no environment needs restoring here. The temporary folder is empty, and a failed
// Initialize must leave initialized() false.
TEST(CefManager, FindsNoRuntimeToInitialise) {
  test::TempDir dir;
  pux_comp::CefManager* manager = pux_comp::CefManager::GetInstance();
  EXPECT_EQ(manager, pux_comp::CefManager::GetInstance());
  CefSettings settings;
  settings.size = sizeof(settings);
  EXPECT_FALSE(manager->Initialize(dir.path() + L"\\cef_temp\\", &settings));
  EXPECT_FALSE(manager->initialized());
}

}  // namespace
