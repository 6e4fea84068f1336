/*
 * Checks that an apply list, a version plus file names, survives a write and a read through one
 * text file, and pins what both directions do when they cannot succeed. A refused write keeps the
 * file on disk, and a refused read keeps the caller's struct.
 */
#include "app/data/apply_list.h"

#include <gtest/gtest.h>

#include "tests/app/test_paths.h"
#include "tests/support/temp_dir.h"

namespace VersionMapUtil {
namespace {

using test::Narrow;

TEST(ApplyList, RoundTripInOrder) {
  test::TempDir temp;
  const std::string path = Narrow(temp.Join(L"apply_list.txt"));
  ApplyList list;
  list.version = "10077_1_2";
  list.fileList = {"z.dll", "a/b.txt", "TALO_Data/level0"};
  ASSERT_TRUE(WriteApplyList(path, list));
  // The exact text is pinned: fileList comes ahead of version although version was set first, and
  // the names keep their given order, z.dll before a/b.txt.
  EXPECT_EQ(
      "{\n\t\"fileList\" : \n\t[\n\t\t\"z.dll\",\n\t\t\"a/b.txt\",\n\t\t\"TALO_Data/level0\"\n\t],"
      "\n\t\"version\" : \"10077_1_2\"\n}",
      temp.ReadFile(L"apply_list.txt"));
  ApplyList read;
  ASSERT_TRUE(ReadApplyList(path, &read));
  EXPECT_EQ(list.version, read.version);
  EXPECT_EQ(list.fileList, read.fileList);
}

TEST(ApplyList, NothingToRecordWritesNothing) {
  test::TempDir temp;
  const std::string path = Narrow(temp.Join(L"apply_list.txt"));
  ApplyList no_files;
  no_files.version = "10077_1_2";
  // True here does not mean that a file exists: a list lacking names or a version is skipped as a
  // success.
  EXPECT_TRUE(WriteApplyList(path, no_files));
  ApplyList no_version;
  no_version.fileList = {"a"};
  EXPECT_TRUE(WriteApplyList(path, no_version));
  EXPECT_FALSE(temp.Exists(L"apply_list.txt"));
}

TEST(ApplyList, FailedWriteIsReportedAndKeepsTheOldList) {
  test::TempDir temp;
  temp.WriteFile(L"apply_list.txt", "old");
  const std::wstring path = temp.Join(L"apply_list.txt");
  // The read-only attribute makes the write fail while the old content stays readable.
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  ApplyList list;
  list.version = "10077_1_2";
  list.fileList = {"a"};
  EXPECT_FALSE(WriteApplyList(Narrow(path), list));
  // Windows will not delete a read-only file, so the attribute comes off before the test ends.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ("old", temp.ReadFile(L"apply_list.txt"));
}

TEST(ApplyList, MalformedOrHostileListsAreRefused) {
  // One bad entry refuses the whole list, as in ["a", 5]. The last three rows are well-formed
  // JSON, refused for their content: unescaped, the names are ..\..\x and C:\x, and the version
  // holds a path step.
  const char* texts[] = {
      "",
      "not json",
      "[]",
      "{\"fileList\": [\"a\"]}",
      "{\"version\": 5, \"fileList\": [\"a\"]}",
      "{\"version\": \"1_2_3\"}",
      "{\"version\": \"1_2_3\", \"fileList\": \"a\"}",
      "{\"version\": \"1_2_3\", \"fileList\": [\"a\", 5]}",
      "{\"version\": \"1_2_3\", \"fileList\": [{\"a\": 1}]}",
      "{\"version\": \"1_2_3\", \"fileList\": [\"..\\\\..\\\\x\"]}",
      "{\"version\": \"1_2_3\", \"fileList\": [\"C:\\\\x\"]}",
      "{\"version\": \"../1_2_3\", \"fileList\": [\"a\"]}",
  };
  test::TempDir temp;
  const std::string path = Narrow(temp.Join(L"apply_list.txt"));
  for (const char* text : texts) {
    temp.WriteFile(L"apply_list.txt", text);
    ApplyList read;
    // These values expose a partial fill: an "a" stored before the 5 was met would show up in the
    // checks below.
    read.version = "kept";
    read.fileList = {"kept"};
    bool ok = true;
    EXPECT_NO_THROW(ok = ReadApplyList(path, &read)) << text;
    EXPECT_FALSE(ok) << text;
    EXPECT_EQ("kept", read.version) << text;
    EXPECT_EQ(1u, read.fileList.size()) << text;
  }
  ApplyList read;
  EXPECT_FALSE(ReadApplyList(Narrow(temp.Join(L"missing.txt")), &read));
}

}  // namespace
}  // namespace VersionMapUtil
