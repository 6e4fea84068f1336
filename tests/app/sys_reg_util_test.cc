/*
 * Runs the registry helpers against real keys under HKEY_LOCAL_MACHINE, so the account running
 * these tests needs write access there. A TestKey reserves a path, Create makes the key, and
 * values are planted through direct API calls, then read, written or deleted through the functions
 * being tested. Its destructor deletes the key tree, so results do not pass from one test to the
 * next. The last test reads facts about the machine itself, so it can check just the shape of the
 * text.
 */
#include "app/sys/reg_util.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <regex>

#include "app/sys/system_info.h"

namespace RegUtil {
namespace {

// A key of its own under HKLM for each test, removed afterwards.
class TestKey {
 public:
  TestKey() {
    static int counter = 0;
    // The process id separates parallel runs and the counter separates keys within one run:
    // process 1234 gets 1234-1, then 1234-2.
    path_ = L"SOFTWARE\\TvlLauncherTest\\" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++counter);
  }
  ~TestKey() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, path_.c_str()); }
  const std::wstring& path() const { return path_; }

  // ASSERT_EQ returns from the function it stands in, so these helpers must return void. A failure
  // here ends the helper and marks the test failed, but the test body goes on.
  void Create() const {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_LOCAL_MACHINE, path_.c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &key, nullptr));
    RegCloseKey(key);
  }
  void SetRaw(const wchar_t* name, DWORD type, const void* data, DWORD bytes) const {
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetKeyValueW(HKEY_LOCAL_MACHINE, path_.c_str(), name, type, data, bytes));
  }
  void SetString(const wchar_t* name, const std::wstring& text) const {
    // The size is in bytes and includes the terminator: "App" is (3 + 1) * 2 = 8 bytes.
    SetRaw(name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  }
  // Returns whether the value could be read, which lets a test tell a missing value from an empty
  // one.
  bool Read(const wchar_t* name, std::wstring* text) const {
    return ReadWideString(path_, name, text);
  }

 private:
  std::wstring path_;
};

TEST(RegUtilRead, StringsAndNumbers) {
  TestKey key;
  key.Create();
  key.SetString(L"Name", L"Intel(R) Test CPU @ 3.00GHz");
  const std::wstring long_text(5000, L'x');
  key.SetString(L"Long", long_text);
  // Above INT32_MAX, so a signed conversion would show as -294967296.
  const DWORD number = 4000000000u;
  key.SetRaw(L"Number", REG_DWORD, &number, sizeof(number));
  // The 12 bytes cover a, b, a null, c, d and the literal's own terminator; reading is expected to
  // stop at the first null.
  key.SetRaw(L"Embedded", REG_SZ, L"ab\0cd", 6 * sizeof(wchar_t));

  EXPECT_EQ("Intel(R) Test CPU @ 3.00GHz", ReadString(key.path(), "Name"));
  EXPECT_EQ(std::string(5000, 'x'), ReadString(key.path(), "Long"));  // never cut
  EXPECT_EQ("ab", ReadString(key.path(), "Embedded"));
  EXPECT_EQ("", ReadString(key.path(), "Number"));  // not a string
  EXPECT_EQ("", ReadString(key.path(), "Missing"));
  EXPECT_EQ("", ReadString(key.path() + L"\\Missing", "Name"));

  EXPECT_EQ("4000000000", ReadDwordText(key.path(), "Number"));
  EXPECT_EQ("0", ReadDwordText(key.path(), "Name"));
  EXPECT_EQ("0", ReadDwordText(key.path(), "Missing"));
  EXPECT_EQ("0", ReadDwordText(key.path() + L"\\Missing", "Number"));
}

TEST(RegUtilSet, WritesOnlyWhatDiffers) {
  TestKey key;
  key.Create();
  EXPECT_EQ(kWritten, SetStringValue(key.path(), L"", L"App", L"C:\\Game\\launcher.exe"));
  std::wstring text;
  ASSERT_TRUE(key.Read(L"App", &text));
  EXPECT_EQ(L"C:\\Game\\launcher.exe", text);
  EXPECT_EQ(kAlreadySet, SetStringValue(key.path(), L"", L"App", L"C:\\Game\\launcher.exe"));
  EXPECT_EQ(kWritten, SetStringValue(key.path(), L"", L"App", L"D:\\launcher.exe"));
  ASSERT_TRUE(key.Read(L"App", &text));
  EXPECT_EQ(L"D:\\launcher.exe", text);
}

TEST(RegUtilSet, FallsBackWhenTheFirstKeyCannotBeOpened) {
  TestKey fallback;
  fallback.Create();
  // A sibling path that is not created, so opening it fails and the second path has to be used.
  const std::wstring missing = fallback.path() + L"-missing";
  EXPECT_EQ(kWritten, SetStringValue(missing, fallback.path(), L"App", L"x"));
  std::wstring text;
  ASSERT_TRUE(fallback.Read(L"App", &text));
  EXPECT_EQ(L"x", text);
  // The comparison with the stored text applies to the fallback key too, not just to the first
  // one.
  EXPECT_EQ(kAlreadySet, SetStringValue(missing, fallback.path(), L"App", L"x"));
  EXPECT_EQ(kSetFailed, SetStringValue(missing, missing + L"2", L"App", L"x"));
  EXPECT_EQ(kSetFailed, SetStringValue(missing, L"", L"App", L"x"));
}

TEST(RegUtilDelete, RemovesFromTheFirstKeyThatOpens) {
  TestKey first, second;
  first.Create();
  second.Create();
  first.SetString(L"App", L"1");
  second.SetString(L"App", L"2");
  EXPECT_TRUE(DeleteValue(first.path(), second.path(), L"App"));
  std::wstring text;
  EXPECT_FALSE(first.Read(L"App", &text));
  EXPECT_TRUE(second.Read(L"App", &text));  // the fallback is used only when the first is missing
  EXPECT_TRUE(DeleteValue(first.path(), second.path(), L"App"));  // already gone
  EXPECT_TRUE(DeleteValue(first.path() + L"-missing", second.path(), L"App"));
  EXPECT_FALSE(second.Read(L"App", &text));
  EXPECT_FALSE(DeleteValue(first.path() + L"-missing", L"", L"App"));
}

TEST(SystemInfo, ReadersGiveTextOrTheirDefault) {
  EXPECT_TRUE(std::regex_match(SysUtil::GetOsVersion(), std::regex("[0-9]+\\.[0-9]+\\.[0-9]*")))
      << SysUtil::GetOsVersion();
  const std::string guid = SysUtil::GetMachineGuid();
  // The whole text must match, so a GUID wrapped in braces would fail.
  EXPECT_TRUE(
      guid.empty() ||
      std::regex_match(guid, std::regex("[0-9a-fA-F]{8}(-[0-9a-fA-F]{4}){3}-[0-9a-fA-F]{12}")))
      << guid;
  const std::string cpu = SysUtil::GetCpuName();
  // A std::string can carry a null, so this catches a terminator copied in with the text.
  EXPECT_EQ(std::string::npos, cpu.find('\0'));
}

}  // namespace
}  // namespace RegUtil
