// "launcher.exe make_version <version>" (and "make_dependence_version") run
// as a process over a fixture folder: the map it leaves beside the executable,
// byte for byte, and the keys of files named in any script.
#include <windows.h>

#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "app/util/json_util.h"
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

// Files named with blanks, signs and letters of several scripts, in a launcher
// folder named outside the system code page: both makers list each file under
// its own UTF-8 key with its digest.
TEST(MakeVersionProcess, ListsNamesInAnyScriptUnderTheirUtf8Keys) {
  test::TempDir dir;
  const std::wstring folder = dir.Join(L"Лаунчер 启动器");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  ASSERT_TRUE(CopyFileW(TVL_LAUNCHER_EXE, (folder + L"\\launcher.exe").c_str(), FALSE));
  struct Case {
    const wchar_t* path;
    const char* key;
    const char* bytes;
    const char* map;
  } cases[] = {
      {L"cef\\Zürich\\données #1.pak", "cef/Zürich/données #1.pak", "latin", "launcher"},
      {L"cef\\Audio 567+50%.pak", "cef/Audio 567+50%.pak", "signs", "launcher"},
      {L"dependence\\ключ\\ドラゴン-657.bin", "dependence/ключ/ドラゴン-657.bin", "scripts",
       "dependence"},
      {L"dependence\\ملف\\بيانات 7.bin", "dependence/ملف/بيانات 7.bin", "arabic", "dependence"},
  };
  for (const Case& c : cases)
    dir.WriteFile(std::wstring(L"Лаунчер 启动器\\") + c.path, c.bytes);

  ASSERT_EQ(0, RunLauncher(folder, L"make_version 10077_1_2"));
  ASSERT_EQ(0, RunLauncher(folder, L"make_dependence_version 10077_1_2"));
  for (const char* map : {"launcher", "dependence"}) {
    const std::wstring name =
        map[0] == 'l' ? L"launcher_version_map.txt" : L"dependence_version_map.txt";
    Json::Value root;
    ASSERT_TRUE(JsonUtil::Parse(dir.ReadFile(L"Лаунчер 启动器\\" + name), &root, nullptr)) << map;
    const Json::Value& list = root["list"];
    size_t listed = 0;
    for (const Case& c : cases) {
      if (std::string(c.map) != map)
        continue;
      ++listed;
      EXPECT_TRUE(list.isMember(c.key)) << c.key;
      EXPECT_EQ(Md5Of(c.bytes), list[c.key]["md5"].asString()) << c.key;
      EXPECT_EQ(static_cast<int>(strlen(c.bytes)), list[c.key]["size"].asInt()) << c.key;
    }
    // Nothing else but the executable.
    EXPECT_EQ(listed + (map[0] == 'l' ? 1 : 0), list.size()) << map;
  }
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
