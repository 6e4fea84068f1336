/*
 * Pins down the path helpers' exact text results: the fixed folder names, the slash clean-up and
 * the split into folder and name. Tables drive the narrow versions through the edge cases, and a
 * few direct calls check that the wide versions agree.
 */
#include "app/util/launcher_path.h"

#include <gtest/gtest.h>

#include "base/module_path.h"

namespace LauncherPath {
namespace {

TEST(LauncherPath, FolderNames) {
  EXPECT_EQ(".\\save", SaveDirA());
  EXPECT_EQ(L".\\save", SaveDir());
  EXPECT_EQ(L".\\update", UpdateDir());
  EXPECT_EQ(".\\update", UpdateDirA());
  EXPECT_EQ(L".\\exception", ExceptionDir());
  EXPECT_EQ(".\\update\\predownload", PreDownloadDir());
  // The name is appended directly, so any separator before it must come from
  // GetCurrentModuleDirectory.
  EXPECT_EQ(pbase::GetCurrentModuleDirectory() + L"Tarnvale Game", DefaultGameDir());
  // Built once: every call hands out the same text.
  EXPECT_EQ(&SaveDir(), &SaveDir());
  // Taking the address needs a returned reference; returning by value would not compile.
  EXPECT_EQ(&PreDownloadDir(), &PreDownloadDir());
}

struct NormalizeCase {
  const char* path;
  // A separator is added only when the path does not already end in one, so four trailing ones
  // stay four, while an empty path becomes a lone backslash.
  const char* with_separator;
  const char* without_separator;
};

TEST(LauncherPath, Normalize) {
  const NormalizeCase cases[] = {
      {"a/b/", "a\\b\\", "a\\b"},
      {"a/b", "a\\b\\", "a\\b"},
      {"", "\\", ""},
      {"dir\\\\//", "dir\\\\\\\\", "dir"},  // every trailing separator goes
      {"/", "\\", ""},
      {"C:\\Games", "C:\\Games\\", "C:\\Games"},
  };
  for (const NormalizeCase& c : cases) {
    EXPECT_EQ(c.with_separator, NormalizePathA(c.path, true)) << c.path;
    EXPECT_EQ(c.without_separator, NormalizePathA(c.path, false)) << c.path;
  }
  EXPECT_EQ(L"a\\b\\", NormalizePath(L"a/b/", true));
  EXPECT_EQ(L"a\\b", NormalizePath(L"a/b/", false));
  EXPECT_EQ(L"\\", NormalizePath(L"", true));
  EXPECT_EQ(L"", NormalizePath(L"", false));
}

struct SplitCase {
  const char* path;
  bool split;
  // On success, the text before the last separator, with slashes already turned into backslashes.
  const char* folder;
  const char* name;
};

TEST(LauncherPath, Split) {
  const SplitCase cases[] = {
      {"dir/sub/file.txt", true, "dir\\sub", "file.txt"},
      {".\\update\\launcher.exe", true, ".\\update", "launcher.exe"},
      {"dir\\", true, "dir", ""},
      {"\\file.txt", false, "untouched", "untouched"},  // the only separator is first
      {"file.txt", false, "untouched", "untouched"},
      {"", false, "untouched", "untouched"},
  };
  for (const SplitCase& c : cases) {
    // Sentinels prove that a failed split writes to neither output.
    std::string folder = "untouched", name = "untouched";
    EXPECT_EQ(c.split, SplitPathA(c.path, &folder, &name)) << c.path;
    EXPECT_EQ(c.folder, folder) << c.path;
    EXPECT_EQ(c.name, name) << c.path;
  }
  std::wstring folder, name;
  ASSERT_TRUE(SplitPath(L"dir/sub/file.txt", &folder, &name));
  EXPECT_EQ(L"dir\\sub", folder);
  EXPECT_EQ(L"file.txt", name);
  EXPECT_FALSE(SplitPath(L"\\x", &folder, &name));
}

}  // namespace
}  // namespace LauncherPath
