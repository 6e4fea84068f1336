/*
 * Checks how paths are cut into a directory and into components, and how folder chains are created
 * on disk. The splitting tests work on plain text, while the others use the running executable's
 * path and a temporary folder.
 */
#include "base/module_path.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace pbase {
namespace {

struct ApartCase {
  const wchar_t* path;
  bool ok;
  const wchar_t* directory;
};

TEST(ModulePath, FilePathApartDirectory) {
  const ApartCase cases[] = {
      {L"", false, L"unchanged"},
      {L"a", false, L"unchanged"},
      {L"\\x", false, L"unchanged"},  // the first character is never examined
      {L"a\\", true, L"a\\"},
      {L"C:\\Games\\L\\launcher.exe", true, L"C:\\Games\\L\\"},
      {L"C:/Games/L/", true, L"C:/Games/L/"},
      {L"dir/file", true, L"dir/"},
  };
  for (const ApartCase& c : cases) {
    // Set again for each case, so a failed call can be seen to leave the output alone.
    std::wstring directory = L"unchanged";
    EXPECT_EQ(c.ok, FilePathApartDirectory(c.path, &directory)) << c.path;
    EXPECT_EQ(c.directory, directory) << c.path;
  }
}

TEST(ModulePath, SplitPathComponents) {
  std::vector<std::wstring> parts;
  EXPECT_FALSE(SplitPathComponents(nullptr, &parts));
  EXPECT_TRUE(SplitPathComponents(L"", &parts));
  EXPECT_TRUE(parts.empty());
  ASSERT_TRUE(SplitPathComponents(L"C:/a\\\\b/", &parts));
  // Either separator comes back as one trailing backslash and doubled ones collapse. A last part
  // with no separator after it, like y below, stays bare.
  EXPECT_EQ((std::vector<std::wstring>{L"C:\\", L"a\\", L"b\\"}), parts);
  // The same vector is reused, so the result also shows that old parts are dropped.
  ASSERT_TRUE(SplitPathComponents(L"\\x//y", &parts));
  EXPECT_EQ((std::vector<std::wstring>{L"\\", L"x\\", L"y"}), parts);
}

TEST(ModulePath, CurrentModuleDirectoryHoldsTheExecutable) {
  std::wstring exe = GetModuleFilePath(nullptr);
  std::wstring dir = GetCurrentModuleDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(L'\\', dir.back());
  EXPECT_EQ(0u, exe.find(dir));
  // No backslash follows the directory within the executable's path, so dir is the full folder and
  // not just one of its parents.
  EXPECT_EQ(std::wstring::npos, exe.find(L'\\', dir.size()));
}

TEST(ModulePath, CreateDirectoryTree) {
  test::TempDir temp;
  // Mixed and doubled separators make the same folders as the normal form.
  std::wstring mixed = temp.path() + L"/a//b\\c/";
  EXPECT_TRUE(CreateDirectoryTree(mixed.c_str()));
  EXPECT_TRUE(temp.IsDirectory(L"a\\b\\c"));
  EXPECT_TRUE(CreateDirectoryTree(mixed.c_str()));  // existing: true at once

  // A file in the middle of the chain stops it; nothing is made below.
  temp.WriteFile(L"f", "x");
  std::wstring blocked = temp.path() + L"\\f\\g\\h";
  EXPECT_FALSE(CreateDirectoryTree(blocked.c_str()));
  EXPECT_FALSE(temp.Exists(L"f\\g"));
  EXPECT_FALSE(CreateDirectoryTree(nullptr));
}

}  // namespace
}  // namespace pbase
