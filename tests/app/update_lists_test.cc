// The browser-runtime update list, the list writers and the replacement
// copy's command line.
#include <windows.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/self_update/self_update.h"
#include "app/util/json_util.h"
#include "gtest/gtest.h"
#include "tests/app/test_paths.h"
#include "tests/support/temp_dir.h"

namespace {

class CefUpdateList : public testing::Test {
 protected:
  // ApplyCefUpdateList takes no path and works relative to the current directory, so that is moved
  // into the temporary folder for the call. It is restored on return, before dir_ is destroyed,
  // because Windows will not remove a folder that is a process's current directory.
  void Apply() {
    test::ScopedCurrentDirectory cwd(dir_.path());
    UpdateUtil::ApplyCefUpdateList();
  }
  test::TempDir dir_;
};

TEST_F(CefUpdateList, CreatesNestedFoldersAndForgetsACompleteList) {
  dir_.WriteFile(L"update\\cef\\locales\\de\\de.pak", "german");
  dir_.WriteFile(L"update\\cef\\pux_libcef.dll", "runtime");
  // An older copy is already in place, so the move has to replace a file as well as create new
  // ones.
  dir_.WriteFile(L"cef\\pux_libcef.dll", "old runtime");
  // One entry uses forward slashes and the other a backslash, which is escaped once for JSON and
  // again for C++.
  dir_.WriteFile(L"update\\cef_update.txt",
                 "[\"cef/locales/de/de.pak\", \"cef\\\\pux_libcef.dll\"]");
  Apply();
  EXPECT_EQ("german", dir_.ReadFile(L"cef\\locales\\de\\de.pak"));
  EXPECT_EQ("runtime", dir_.ReadFile(L"cef\\pux_libcef.dll"));
  EXPECT_FALSE(dir_.Exists(L"update\\cef\\locales\\de\\de.pak"));
  EXPECT_FALSE(dir_.Exists(L"update\\cef\\pux_libcef.dll"));
  EXPECT_FALSE(dir_.Exists(L"update\\cef_update.txt"));
}

TEST_F(CefUpdateList, AFailingEntryKeepsItsListAndItsSource) {
  dir_.WriteFile(L"update\\cef\\a.dll", "a");
  dir_.WriteFile(L"update\\cef\\c.dll", "c");
  // The missing file stands in the middle: c.dll arriving shows that the entries after a failure
  // are still applied.
  const std::string list = "[\"cef/a.dll\", \"cef/missing.dll\", \"cef/c.dll\"]";
  dir_.WriteFile(L"update\\cef_update.txt", list);
  Apply();
  EXPECT_EQ("a", dir_.ReadFile(L"cef\\a.dll"));
  EXPECT_EQ("c", dir_.ReadFile(L"cef\\c.dll"));
  EXPECT_EQ(list, dir_.ReadFile(L"update\\cef_update.txt"));
}

TEST_F(CefUpdateList, ListsThatCouldLeaveTheFolderAreNotApplied) {
  // The path lists begin with a valid entry whose source file exists. If entries were applied one
  // by one, cef\a.dll would appear before the bad entry was reached, so the whole list has to be
  // checked first.
  const char* lists[] = {
      "[\"cef/a.dll\", \"../outside.dll\"]",
      "[\"cef/a.dll\", \"C:\\\\Windows\\\\evil.dll\"]",
      "[\"cef/a.dll\", \"\\\\cef\\\\a.dll\"]",
      "[\"cef/a.dll\", \"cef/a.dll:stream\"]",
      "[\"cef/a.dll\", \"cef/./a.dll\"]",
      "{\"cef/a.dll\": 1}",
      "not json",
  };
  for (const char* list : lists) {
    // A fresh folder for each list, so that a file moved by one case cannot affect the next. It is
    // declared before cwd and therefore destroyed after the old directory is back.
    test::TempDir dir;
    dir.WriteFile(L"update\\cef\\a.dll", "a");
    dir.WriteFile(L"update\\cef_update.txt", list);
    test::ScopedCurrentDirectory cwd(dir.path());
    UpdateUtil::ApplyCefUpdateList();
    EXPECT_FALSE(dir.Exists(L"cef\\a.dll")) << list;
    EXPECT_TRUE(dir.Exists(L"update\\cef\\a.dll")) << list;
    EXPECT_TRUE(dir.Exists(L"update\\cef_update.txt")) << list;
  }
}

TEST_F(CefUpdateList, AnEmptyListIsDeletedAndNoListDoesNothing) {
  // The first call runs before any update folder exists.
  Apply();
  dir_.WriteFile(L"update\\cef_update.txt", "[]");
  Apply();
  EXPECT_FALSE(dir_.Exists(L"update\\cef_update.txt"));
}

TEST(UpdateListWriters, WriteArraysTheReaderTakesBack) {
  test::TempDir dir;
  // An old list is planted to show that the writer replaces the file instead of adding to it.
  dir.WriteFile(L"update\\cef_update.txt", "[\"old\"]");
  test::ScopedCurrentDirectory cwd(dir.path());
  const std::vector<std::string> cef = {"cef/a.dll", "cef/locales/de.pak"};
  const std::vector<std::string> fonts = {"LomaN.ttf"};
  ASSERT_TRUE(UpdateUtil::WriteCefUpdateList(cef));
  ASSERT_TRUE(UpdateUtil::WriteFontUpdateList(fonts));
  std::vector<std::string> read;
  ASSERT_TRUE(JsonUtil::ReadStringListFile(".\\update\\cef_update.txt", &read));
  EXPECT_EQ(cef, read);
  // Emptied so that entries of the first list cannot be mistaken for the second's.
  read.clear();
  ASSERT_TRUE(JsonUtil::ReadStringListFile(".\\update\\font_update.txt", &read));
  EXPECT_EQ(fonts, read);
  EXPECT_EQ(std::string::npos, dir.ReadFile(L"update\\cef_update.txt").find("old"));
}

TEST(ReplaceArguments, EveryPositionIsQuotedAndParsesBack) {
  // Empty arguments are still written as quoted pairs; without them the later arguments would move
  // up a position when parsed.
  EXPECT_EQ(L"replace \"\" \"\" \"\"", SysUtil::MakeReplaceArguments(L"", false));
  const std::wstring restart = L"C:\\Program Files\\Tarnvale\\launcher.exe";
  const std::wstring arguments = SysUtil::MakeReplaceArguments(restart, true);
  EXPECT_EQ(L"replace \".\\update\\launcher.exe\" \".\\launcher.exe\" \"" + restart + L"\"",
            arguments);
  // Both forms must come back as three arguments. Only the first is expected to differ here: empty
  // when nothing is pending, the update file's path otherwise.
  for (bool pending : {false, true}) {
    std::vector<std::wstring> argv;
    ASSERT_TRUE(
        SplitCommandLine(SysUtil::MakeProcessCommandLine(
                             L".\\launcher_temp.exe", SysUtil::MakeReplaceArguments(L"", pending))
                             .c_str(),
                         &argv));
    const ParsedCommandLine parsed = ParseCommandLine(argv);
    EXPECT_EQ(LaunchMode::kReplace, parsed.mode);
    ASSERT_EQ(3u, parsed.mode_arguments.size());
    EXPECT_EQ(pending, !parsed.mode_arguments[0].empty());
    EXPECT_TRUE(parsed.mode_arguments[2].empty());
  }
}

}  // namespace
