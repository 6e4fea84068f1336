// Tests of the machine-wide Run keys: registered with a resource lock so that
// no two of them run at once.
#include "app/sys/autostart.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "app/data/settings_apply.h"
#include "app/data/settings_files.h"
#include "app/sys/reg_util.h"
#include "tests/support/temp_dir.h"

namespace Autostart {
namespace {

bool KeyExists(const wchar_t* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

// The key the launcher writes to: the first Run key when the machine has it
// (a 64-bit Windows with the 32-bit view), else the other.
const wchar_t* KeyInUse() {
  return KeyExists(kRunKey) ? kRunKey : kFallbackRunKey;
}

bool ReadRunValue(const wchar_t* key, std::wstring* value) {
  return RegUtil::ReadWideString(key, kValueName, value);
}

class AutostartTest : public ::testing::Test {
 protected:
  void SetUp() override { Disable(); }
  void TearDown() override { Disable(); }
};

TEST_F(AutostartTest, EnableWritesTheExecutableAndDisableRemovesIt) {
  const std::wstring exe = L"C:\\Program Files\\Tarnvale\\launcher.exe";
  ASSERT_TRUE(Enable(exe));
  std::wstring value;
  ASSERT_TRUE(ReadRunValue(KeyInUse(), &value));
  EXPECT_EQ(exe, value);
  EXPECT_TRUE(Enable(exe));  // already set: nothing to write, still on
  ASSERT_TRUE(Disable());
  EXPECT_FALSE(ReadRunValue(KeyInUse(), &value));
  EXPECT_TRUE(Disable());
  EXPECT_FALSE(Enable(L""));
}

TEST_F(AutostartTest, SettingsApplyTurnsItOnAndOff) {
  test::TempDir temp;
  const std::wstring path = SettingsFiles::PathIn(temp.path(), SettingsFiles::kEnvConfigName);
  EnvConfig current;
  EnvConfig edited = current;
  edited.automaticStart = true;
  bool saved = false;
  SettingsChange change = ApplySettingsAndSave(&current, edited, path, &saved);
  EXPECT_TRUE(saved);
  EXPECT_EQ("1", change.autostartSetting);
  EXPECT_TRUE(current.automaticStart);
  std::wstring value;
  ASSERT_TRUE(ReadRunValue(KeyInUse(), &value));
  EXPECT_EQ(CurrentExecutable(), value);
  EXPECT_NE(std::wstring::npos, value.find(L"app_autostart_tests.exe"));

  edited.automaticStart = false;
  change = ApplySettingsAndSave(&current, edited, path, &saved);
  EXPECT_EQ("0", change.autostartSetting);
  EXPECT_FALSE(ReadRunValue(KeyInUse(), &value));
  EnvConfig loaded;
  ASSERT_TRUE(SettingsFiles::LoadEnvConfig(path, &loaded));
  EXPECT_FALSE(loaded.automaticStart);
}

// Where the machine has both Run keys, the value goes to the first one only,
// and turning autostart off removes it from there.
TEST_F(AutostartTest, FirstRunKeyIsPreferredWhenItExists) {
  const wchar_t kWowRoot[] = L"SOFTWARE\\WOW6432Node";
  const bool had_root = KeyExists(kWowRoot);
  const bool had_key = KeyExists(kRunKey);
  if (!had_key) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, nullptr, 0,
                              KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &key, nullptr));
    RegCloseKey(key);
  }
  std::wstring value;
  EXPECT_TRUE(Enable(L"C:\\launcher.exe"));
  EXPECT_TRUE(ReadRunValue(kRunKey, &value));
  EXPECT_FALSE(ReadRunValue(kFallbackRunKey, &value));
  EXPECT_TRUE(Disable());
  EXPECT_FALSE(ReadRunValue(kRunKey, &value));
  // Leave the machine as it was: remove only what this test created.
  if (!had_root)
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kWowRoot);
  else if (!had_key)
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kRunKey, KEY_WOW64_64KEY, 0);
}

}  // namespace
}  // namespace Autostart
