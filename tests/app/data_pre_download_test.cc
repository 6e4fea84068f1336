/*
 * Checks, on real folders in a TempDir, how pre-download version folders are listed, pruned, read
 * and tested for an unfinished fetch. The functions take narrow strings, so wide temp paths go
 * through Narrow first. Results come back as codes and through pointers, so the tests prefill the
 * folder list or map and then check both the code and what became of the old content.
 */
#include "app/data/pre_download_folders.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/app/test_paths.h"
#include "tests/support/temp_dir.h"

namespace PreDownloadFolders {
namespace {

using test::Narrow;

// Sorts a copy, because the order in which a directory lists its entries is not something to rely
// on.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PreDownloadFolders, ListsSubfolderNames) {
  test::TempDir temp;
  temp.WriteFile(L"10077_3_5\\predownload_version_map.txt", "{}");
  temp.WriteFile(L"temp\\x", "");
  temp.WriteFile(L"file.txt", "");
  EXPECT_EQ((std::vector<std::string>{"10077_3_5", "temp"}), Sorted(List(Narrow(temp.path()))));
  // A root that does not exist gives an empty list, the same as a root without subfolders.
  EXPECT_TRUE(List(Narrow(temp.Join(L"missing"))).empty());
}

TEST(PreDownloadFolders, RemovesVersionsTheGameHasReached) {
  test::TempDir temp;
  for (const wchar_t* name : {L"10077_3_5", L"10077_2_6", L"10077_9_4", L"temp", L"1_2"})
    temp.WriteFile(std::wstring(name) + L"\\f.bin", "data");
  std::vector<std::string> folders = {"10077_3_5", "10077_2_6", "10077_9_4", "temp", "1_2"};
  // The 1 is not a count of deletions, since two folders go in this call. 10077_9_4 is one of them
  // despite its larger middle part, because its last part decides first and 4 is below 5.
  EXPECT_EQ(1, RemoveOutdated(Narrow(temp.path()), "10077_3_5", &folders));
  // Part c decides before part b: 10077_2_6 is newer than 10077_3_5.
  EXPECT_EQ((std::vector<std::string>{"10077_2_6"}), folders);
  EXPECT_FALSE(temp.Exists(L"10077_3_5"));
  EXPECT_FALSE(temp.Exists(L"10077_9_4"));
  EXPECT_TRUE(temp.Exists(L"10077_2_6\\f.bin"));
  // Names that are not versions are forgotten but never deleted.
  EXPECT_TRUE(temp.Exists(L"temp\\f.bin"));
  EXPECT_TRUE(temp.Exists(L"1_2\\f.bin"));
}

TEST(PreDownloadFolders, UnusableLocalVersionsKeepEverything) {
  test::TempDir temp;
  temp.WriteFile(L"10077_1_1\\f.bin", "data");
  std::vector<std::string> folders;
  // With nothing to prune the answer is 0 even though the local version is empty.
  EXPECT_EQ(0, RemoveOutdated(Narrow(temp.path()), "", &folders));
  folders = {"10077_1_1"};
  EXPECT_EQ(-1, RemoveOutdated(Narrow(temp.path()), "", &folders));
  // A version with too few parts and one without numbers share the code -2, while an empty one
  // gives -1.
  EXPECT_EQ(-2, RemoveOutdated(Narrow(temp.path()), "10077_9", &folders));
  EXPECT_EQ(-2, RemoveOutdated(Narrow(temp.path()), "x_y_z", &folders));
  EXPECT_EQ(1u, folders.size());
  EXPECT_TRUE(temp.Exists(L"10077_1_1\\f.bin"));
}

TEST(PreDownloadFolders, LoadsTheMapOfTheOfferedVersion) {
  test::TempDir temp;
  const std::string root = Narrow(temp.path());
  const std::string md5(32, 'a');
  temp.WriteFile(
      L"10078_0_1\\predownload_version_map.txt",
      R"({"version": {"md5": "10078_0_1"}, "a.bin": {"md5": ")" + md5 + R"(", "size": 3}})");
  temp.WriteFile(L"10078_0_2\\predownload_version_map.txt", R"({"version": {"md5": "10078_0_1"}})");
  temp.WriteFile(L"10078_0_3\\predownload_version_map.txt", R"({"../x": {}})");
  const std::vector<std::string> folders = {"10078_0_1", "10078_0_2", "10078_0_3"};

  // The prefilled entry shows which refusals leave the caller's map alone.
  VersionMap map = {{"untouched", {md5, 1}}};
  EXPECT_EQ(-1, LoadLocalMap(root, "", folders, &map));
  EXPECT_EQ(1, LoadLocalMap(root, "10078_0_9", folders, &map));  // not pre-downloaded
  EXPECT_EQ(1u, map.count("untouched"));
  // The name is in the folder list, so finding it there is not enough to have it opened.
  EXPECT_EQ(1, LoadLocalMap(root, "..", {".."}, &map));
  EXPECT_EQ(1u, map.count("untouched"));

  EXPECT_EQ(0, LoadLocalMap(root, "10078_0_1", folders, &map));
  EXPECT_EQ(3, map["a.bin"].size);
  EXPECT_EQ(1, LoadLocalMap(root, "10078_0_2", folders, &map));  // the map is of another version
  EXPECT_EQ(1, LoadLocalMap(root, "10078_0_3", folders, &map));  // hostile map
  // Once a folder's map has been tried and refused, the entries loaded by the earlier success are
  // gone too.
  EXPECT_TRUE(map.empty());
}

TEST(PreDownloadFolders, UnfinishedFetchIsSeenByItsTemporaryMap) {
  test::TempDir temp;
  const std::string root = Narrow(temp.path());
  temp.WriteFile(L"10078_0_1\\tmp_predownload_version_map.txt", "{}");
  temp.WriteFile(L"10078_0_2\\predownload_version_map.txt", "{}");
  EXPECT_TRUE(IsInProgress(root, "10078_0_1"));
  EXPECT_FALSE(IsInProgress(root, "10078_0_2"));
  EXPECT_FALSE(IsInProgress(root, ""));
  // Windows resolves this to the folder that gave true above, so false can only come from checking
  // the name itself.
  EXPECT_FALSE(IsInProgress(root, "10078_0_1\\..\\10078_0_1"));
}

}  // namespace
}  // namespace PreDownloadFolders
