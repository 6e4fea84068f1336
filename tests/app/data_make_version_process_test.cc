// "launcher.exe make_version <version>" run as a process over a fixture
// folder: the map it leaves beside the executable, byte for byte.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/util/md5.h"
#include "tests/support/temp_dir.h"

namespace {

int RunLauncher(const std::wstring& folder, const std::wstring& arguments) {
  std::wstring command = L"\"" + folder + L"\\launcher.exe\" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                      &startup, &info)) {
    return -1;
  }
  DWORD code = 0;
  if (WaitForSingleObject(info.hProcess, 30000) == WAIT_OBJECT_0)
    GetExitCodeProcess(info.hProcess, &code);
  else
    TerminateProcess(info.hProcess, 99), code = 99;
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return static_cast<int>(code);
}

std::string Md5Of(const std::string& bytes) {
  MD5 md5;
  md5.Update(bytes.data(), bytes.size());
  return md5.HexDigest();
}

std::string EntryText(const std::string& key, const std::string& bytes, bool last) {
  return "\t\t\"" + key + "\" : \n\t\t{\n\t\t\t\"md5\" : \"" + Md5Of(bytes) +
         "\",\n\t\t\t\"size\" : " + std::to_string(bytes.size()) + "\n\t\t}" +
         (last ? "\n" : ",\n");
}

TEST(MakeVersionProcess, WritesTheLauncherMapBesideTheExecutable) {
  test::TempDir dir;
  ASSERT_TRUE(CopyFileW(TVL_LAUNCHER_EXE, dir.Join(L"launcher.exe").c_str(), FALSE));
  dir.WriteFile(L"LomaB.ttf", "bold");
  dir.WriteFile(L"cef\\libcef.dll", "runtime");
  dir.WriteFile(L"cef\\locales\\de.pak", "");
  dir.WriteFile(L"dependence\\not-listed.bin", "x");

  ASSERT_EQ(0, RunLauncher(dir.path(), L"make_version 10077_1_2"));
  const std::string exe = dir.ReadFile(L"launcher.exe");
  ASSERT_FALSE(exe.empty());
  const std::string expected =
      "{\n\t\"list\" : \n\t{\n" + EntryText("LomaB.ttf", "bold", false) +
      EntryText("cef/libcef.dll", "runtime", false) + EntryText("cef/locales/de.pak", "", false) +
      EntryText("launcher.exe", exe, true) + "\t},\n\t\"version\" : \"10077_1_2\"\n}";
  EXPECT_EQ(expected, dir.ReadFile(L"launcher_version_map.txt"));
  EXPECT_FALSE(dir.Exists(L"launcher_version_map.txt.tvl-tmp"));
}

TEST(MakeVersionProcess, FailuresEndWithANonZeroStatusAndWriteNothing) {
  test::TempDir dir;
  ASSERT_TRUE(CopyFileW(TVL_LAUNCHER_EXE, dir.Join(L"launcher.exe").c_str(), FALSE));
  // A version text the maps do not allow.
  EXPECT_NE(0, RunLauncher(dir.path(), L"make_version 10077\\1\\2"));
  EXPECT_FALSE(dir.Exists(L"launcher_version_map.txt"));
  // A target that cannot be written: a folder stands where the map goes.
  ASSERT_TRUE(CreateDirectoryW(dir.Join(L"launcher_version_map.txt").c_str(), nullptr));
  EXPECT_NE(0, RunLauncher(dir.path(), L"make_version 10077_1_2"));
  EXPECT_TRUE(dir.IsDirectory(L"launcher_version_map.txt"));
}

}  // namespace
