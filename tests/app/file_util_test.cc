#include "app/util/file_util.h"

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>

#include "app/util/file_replace.h"
#include "app/util/launcher_path.h"
#include "tests/app/directory_link.h"
#include "tests/app/test_paths.h"
#include "tests/support/temp_dir.h"

namespace FileUtil {
namespace {

using test::Narrow;

bool IsReadOnly(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

void MakeReadOnly(const std::wstring& path) {
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
}

// ---- Whole files ----

TEST(FileUtilWholeFile, BytesRoundTripUnchanged) {
  test::TempDir temp;
  // Line ends, NUL and Ctrl-Z would all be altered by a text-mode stream.
  const std::string bytes("a\r\nb\nc\0d\x1a\r", 10);
  const std::wstring path = temp.Join(L"data.bin");
  ASSERT_TRUE(WriteTextFile(path, bytes));
  EXPECT_EQ(bytes, temp.ReadFile(L"data.bin"));
  std::string read = "stale";
  ASSERT_TRUE(ReadTextFileA(Narrow(path), &read));
  EXPECT_EQ(bytes, read);

  ASSERT_TRUE(WriteTextFileA(Narrow(path), "short"));  // replaces, never appends
  ASSERT_TRUE(ReadTextFile(path, &read));
  EXPECT_EQ("short", read);
  EXPECT_FALSE(temp.Exists(L"data.bin.tvl-tmp"));
}

TEST(FileUtilWholeFile, EmptyFileReadsAsEmpty) {
  test::TempDir temp;
  temp.WriteFile(L"empty.txt", "");
  std::string read = "stale";
  EXPECT_TRUE(ReadTextFile(temp.Join(L"empty.txt"), &read));
  EXPECT_EQ("", read);
  ASSERT_TRUE(WriteTextFile(temp.Join(L"written.txt"), ""));
  EXPECT_TRUE(temp.Exists(L"written.txt"));
}

TEST(FileUtilWholeFile, UnreadablePathsGiveFalseAndKeepTheOut) {
  test::TempDir temp;
  CreateDirectoryW(temp.Join(L"folder").c_str(), nullptr);
  const std::wstring paths[] = {temp.Join(L"missing.txt"), temp.Join(L"folder"), L""};
  for (const std::wstring& path : paths) {
    std::string read = "kept";
    EXPECT_FALSE(ReadTextFile(path, &read)) << Narrow(path);
    EXPECT_EQ("kept", read);
  }
}

TEST(FileUtilWholeFile, LargeFileReadWhole) {
  test::TempDir temp;
  std::string bytes(3 * 1024 * 1024 + 17, '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i * 7 + i / 4096);
  ASSERT_TRUE(WriteTextFile(temp.Join(L"big.bin"), bytes));
  std::string read;
  ASSERT_TRUE(ReadTextFile(temp.Join(L"big.bin"), &read));
  EXPECT_TRUE(read == bytes);
}

// A bound reads a file up to it whole, and a larger one not at all.
TEST(FileUtilWholeFile, ABoundRefusesALargerFileAndKeepsTheOut) {
  test::TempDir temp;
  const std::string bytes(2 * 1024 * 1024 + 5, 'x');
  ASSERT_TRUE(WriteTextFile(temp.Join(L"big.bin"), bytes));
  const struct {
    uint64_t bound;
    bool read;
  } cases[] = {{bytes.size(), true}, {bytes.size() - 1, false}, {64 * 1024, false}, {0, false}};
  for (const auto& c : cases) {
    std::string read = "kept";
    EXPECT_EQ(c.read, ReadTextFileA(Narrow(temp.Join(L"big.bin")), &read, c.bound)) << c.bound;
    EXPECT_TRUE(c.read ? read == bytes : read == "kept") << c.bound;
  }
}

// ---- Saves that must not lose the old content ----

TEST(FileUtilSave, InterruptedSaveKeepsTheOldContent) {
  test::TempDir temp;
  const std::wstring path = temp.Join(L"EnvConfig.json");
  ASSERT_TRUE(WriteTextFile(path, "{\"old\": 1}"));

  // The process dies after writing the temporary file, before the move.
  ASSERT_TRUE(WriteTemporaryFor(path, "{\"new\": 2}"));
  EXPECT_EQ("{\"new\": 2}", temp.ReadFile(L"EnvConfig.json.tvl-tmp"));

  std::string read;
  ASSERT_TRUE(ReadTextFile(path, &read));  // the next start loads the old file
  EXPECT_EQ("{\"old\": 1}", read);

  // The next save goes through despite the leftover temporary file.
  ASSERT_TRUE(WriteTextFile(path, "{\"newer\": 3}"));
  ASSERT_TRUE(ReadTextFile(path, &read));
  EXPECT_EQ("{\"newer\": 3}", read);
  EXPECT_FALSE(temp.Exists(L"EnvConfig.json.tvl-tmp"));
}

TEST(FileUtilSave, FailedSavesAreReportedAndLoseNothing) {
  test::TempDir temp;
  const std::wstring path = temp.Join(L"Log.json");
  ASSERT_TRUE(WriteTextFile(path, "old"));
  {
    // Someone holds the file open without allowing it to be replaced.
    HANDLE holder = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    EXPECT_FALSE(WriteTextFile(path, "new"));
    CloseHandle(holder);
  }
  EXPECT_EQ("old", temp.ReadFile(L"Log.json"));
  EXPECT_FALSE(temp.Exists(L"Log.json.tvl-tmp"));

  MakeReadOnly(path);
  EXPECT_FALSE(WriteTextFileA(Narrow(path), "new"));
  EXPECT_EQ("old", temp.ReadFile(L"Log.json"));
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);

  // A folder where the file should be, and a folder that does not exist.
  CreateDirectoryW(temp.Join(L"taken").c_str(), nullptr);
  EXPECT_FALSE(WriteTextFile(temp.Join(L"taken"), "x"));
  EXPECT_TRUE(temp.IsDirectory(L"taken"));
  EXPECT_FALSE(WriteTextFile(temp.Join(L"missing\\file.txt"), "x"));
  EXPECT_FALSE(temp.Exists(L"missing"));
  EXPECT_FALSE(WriteTextFile(L"", "x"));
}

// ---- Reading from an open handle ----

HANDLE OpenExclusive(const std::wstring& path) {
  return CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

TEST(FileUtilReadAllFromHandle, ReadsExactlyTheCountAndClosesTheHandle) {
  test::TempDir temp;
  temp.WriteFile(L"old.bin", std::string("0123456789", 10));
  const std::wstring path = temp.Join(L"old.bin");
  struct Case {
    uint64_t count;
    bool read;
  } cases[] = {{10, true}, {4, true}, {0, true}, {11, false}, {UINT32_MAX, false}};
  for (const Case& c : cases) {
    HANDLE file = OpenExclusive(path);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    uint64_t length = 99;
    std::unique_ptr<char[]> buffer = ReadAllFromHandle(file, c.count, &length);
    EXPECT_EQ(c.read, buffer != nullptr) << c.count;
    if (buffer) {
      EXPECT_EQ(c.count, length);
      EXPECT_EQ(std::string("0123456789", c.count), std::string(buffer.get(), c.count));
    } else {
      EXPECT_EQ(99u, length);
    }
    // Opened without sharing: it opens again only when the first handle closed.
    HANDLE again = OpenExclusive(path);
    EXPECT_NE(INVALID_HANDLE_VALUE, again) << "handle left open, count " << c.count;
    CloseHandle(again);
  }
  EXPECT_EQ(nullptr, ReadAllFromHandle(INVALID_HANDLE_VALUE, 1, nullptr));
}

// ---- Listings ----

class FileUtilListing : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_.WriteFile(L"root\\a.txt", "a");
    temp_.WriteFile(L"root\\z.txt", "z");
    temp_.WriteFile(L"root\\save\\skipped.txt", "");
    temp_.WriteFile(L"root\\sub\\b.txt", "b");
    temp_.WriteFile(L"root\\sub\\save\\deep-skipped.txt", "");
    temp_.WriteFile(L"root\\sub\\deeper\\c.txt", "c");
    temp_.WriteFile(L"root\\sub\\deeper\\save", "a file named save");
    temp_.WriteFile(L"root\\other\\Save\\kept.txt", "");  // other case: not excluded
    CreateDirectoryW(temp_.Join(L"root\\empty").c_str(), nullptr);
    root_ = Narrow(temp_.Join(L"root"));
  }

  test::TempDir temp_;
  std::string root_;
};

TEST_F(FileUtilListing, FilesBeforeSubfoldersWithExclusionsAtEveryDepth) {
  std::vector<std::string> listing = {"earlier entry"};
  // The folder may be given with a trailing "/" or none: entries get one "\".
  int count = ListFilesA(root_ + "/", &listing, {"save"});
  ASSERT_EQ(static_cast<int>(listing.size()), count);
  EXPECT_EQ("earlier entry", listing[0]);  // appended, not cleared
  listing.erase(listing.begin());

  const std::string p = root_ + "\\";
  std::vector<std::string> expected = {p + "a.txt",
                                       p + "z.txt",
                                       p + "sub\\b.txt",
                                       p + "sub\\deeper\\c.txt",
                                       p + "sub\\deeper\\save",
                                       p + "other\\Save\\kept.txt"};
  std::vector<std::string> sorted = listing;
  std::sort(sorted.begin(), sorted.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, sorted);

  // The folder's own files come first, in whatever order the system lists them.
  auto position = [&](const std::string& path) {
    return std::find(listing.begin(), listing.end(), p + path) - listing.begin();
  };
  EXPECT_LT(std::max(position("a.txt"), position("z.txt")), 2);
  // Then each subfolder's contents, in the order the system lists the subfolders;
  // within sub, its own file comes before its subfolders' contents.
  std::vector<std::string> subfolders;
  ASSERT_EQ(4, ListSubdirectoriesA(root_, &subfolders));
  std::vector<std::string> contents_order;
  for (const std::string& entry : listing) {
    std::string top = entry.substr(p.size());
    if (top.find('\\') != std::string::npos) {
      top = top.substr(0, top.find('\\'));
      if (contents_order.empty() || contents_order.back() != top)
        contents_order.push_back(top);
    }
  }
  std::vector<std::string> listed_subfolders;
  for (const std::string& name : subfolders) {
    if (name == "sub" || name == "other")
      listed_subfolders.push_back(name);
  }
  EXPECT_EQ(listed_subfolders, contents_order);
  EXPECT_LT(position("sub\\b.txt"), position("sub\\deeper\\c.txt"));
}

TEST_F(FileUtilListing, NoExclusionsListsEverything) {
  std::vector<std::string> listing;
  EXPECT_EQ(8, ListFilesA(root_, &listing, {}));
}

TEST_F(FileUtilListing, UnlistableFoldersGiveMinusOne) {
  std::vector<std::string> listing = {"kept"};
  EXPECT_EQ(-1, ListFilesA(root_ + "\\missing", &listing, {}));
  EXPECT_EQ(-1, ListFilesA(root_ + "\\a.txt", &listing, {}));
  // An empty folder name would otherwise mean the root of the current drive.
  EXPECT_EQ(-1, ListFilesA("", &listing, {}));
  EXPECT_EQ(std::vector<std::string>{"kept"}, listing);

  std::vector<std::string> names = {"stale"};
  EXPECT_EQ(-1, ListSubdirectoriesA(root_ + "\\missing", &names));
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(0, ListSubdirectoriesA(root_ + "\\empty", &names));
}

TEST_F(FileUtilListing, NeverFollowsALinkOutOfTheTree) {
  temp_.WriteFile(L"outside\\secret.txt", "outside the tree");
  test::DirectoryLink link(temp_.Join(L"root\\sub\\link"), temp_.Join(L"outside"));
  if (!link.created())
    GTEST_SKIP() << link.how();
  std::vector<std::string> listing;
  ListFilesA(root_, &listing, {});
  for (const std::string& entry : listing)
    EXPECT_EQ(std::string::npos, entry.find("link")) << entry << " via " << link.how();
  EXPECT_EQ(8u, listing.size());
}

// ---- Names outside the system code page ----

// The narrow functions take UTF-8: every name reaches the disk under its own
// letters whatever the system code page, and comes back from a listing in the
// same UTF-8. Bytes that are not UTF-8 (such as a name in Windows-1252) are
// refused, never read through the code page.
TEST(FileUtilUnicode, Utf8NamesReachTheDiskUnderTheirOwnLetters) {
  test::TempDir temp;
  const std::string root = Narrow(temp.Join(L"Tarnvale Игра 游戏"));
  struct Case {
    const char* relative;
    const wchar_t* on_disk;
  } cases[] = {
      {"Audio 567.pak", L"Audio 567.pak"},
      {"Sounds #1\\50% more+less.bin", L"Sounds #1\\50% more+less.bin"},
      {"Zürich\\data_331.bin", L"Z\u00fcrich\\data_331.bin"},
      {"Audio\\ключ\\ドラゴン-657.bin",
       L"Audio\\\u043a\u043b\u044e\u0447\\\u30c9\u30e9\u30b4\u30f3-657.bin"},
      {"ملف\\بيانات 7.bin", L"\u0645\u0644\u0641\\\u0628\u064a\u0627\u0646\u0627\u062a 7.bin"},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    const std::string path = root + "\\" + c.relative;
    std::string folder, name;
    ASSERT_TRUE(LauncherPath::SplitPathA(path, &folder, &name));
    ASSERT_TRUE(CreateDirectoriesA(folder));
    EXPECT_TRUE(IsDirectoryA(folder)) << c.relative;
    ASSERT_TRUE(WriteTextFileA(path, c.relative)) << c.relative;
    // The wide API finds it under the letters of its name.
    const std::wstring wide = temp.Join(L"Tarnvale Игра 游戏\\") + c.on_disk;
    EXPECT_TRUE(temp.Exists(L"Tarnvale Игра 游戏\\" + std::wstring(c.on_disk))) << c.relative;
    std::string read;
    EXPECT_TRUE(ReadTextFile(wide, &read));
    EXPECT_EQ(c.relative, read);
    int64_t size = 0;
    EXPECT_TRUE(GetFileSizeA(path, &size));
    EXPECT_EQ(static_cast<int64_t>(strlen(c.relative)), size);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetAttributesA(path));
    expected.push_back(path);
  }
  std::vector<std::string> listing;
  ASSERT_EQ(5, ListFilesA(root, &listing, {}));
  std::sort(listing.begin(), listing.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, listing);
  std::vector<std::string> subfolders;
  ASSERT_EQ(4, ListSubdirectoriesA(root, &subfolders));
  std::sort(subfolders.begin(), subfolders.end());
  EXPECT_EQ((std::vector<std::string>{"Audio", "Sounds #1", "Zürich", "ملف"}), subfolders);

  // Windows-1252 bytes of "Zürich" and a cut sequence are not UTF-8.
  for (const std::string& bad : {root + "\\Z\xfcrich\\data_331.bin", root + "\\\xd0"}) {
    std::string read = "kept";
    EXPECT_FALSE(ReadTextFileA(bad, &read));
    EXPECT_EQ("kept", read);
    EXPECT_FALSE(WriteTextFileA(bad, "x"));
    EXPECT_EQ(INVALID_HANDLE_VALUE, OpenFileA(bad, GENERIC_READ, 0, OPEN_ALWAYS, 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_NAME), GetLastError());
  }
  listing.clear();
  EXPECT_EQ(5, ListFilesA(root, &listing, {}));  // nothing was made of them

  for (const std::string& path : expected)
    EXPECT_TRUE(RemoveFileA(path)) << path;
  listing.clear();
  EXPECT_EQ(0, ListFilesA(root, &listing, {}));
}

// ---- Creating and removing folders ----

TEST(FileUtilFolders, CreateDirectoriesMakesTheWholeChain) {
  test::TempDir temp;
  {
    test::ScopedCurrentDirectory cwd(temp.path());
    EXPECT_TRUE(CreateDirectoriesA(".\\a\\b\\c"));
    EXPECT_TRUE(CreateDirectories(L"./w/x/"));
    EXPECT_TRUE(IsDirectoryA(".\\a\\b\\c"));
    EXPECT_TRUE(IsDirectory(L"w\\x"));
    EXPECT_TRUE(CreateDirectoriesA(".\\a\\b\\c"));  // existing: still true
  }
  EXPECT_TRUE(temp.IsDirectory(L"a\\b\\c"));
  EXPECT_TRUE(CreateDirectories(temp.Join(L"abs/one\\two")));
  EXPECT_TRUE(temp.IsDirectory(L"abs\\one\\two"));

  // A file in the way: reported through the folder test, not the result.
  temp.WriteFile(L"f", "");
  EXPECT_TRUE(CreateDirectories(temp.Join(L"f\\g")));
  EXPECT_FALSE(IsDirectory(temp.Join(L"f\\g")));
  EXPECT_FALSE(CreateDirectoriesA(""));
  EXPECT_FALSE(CreateDirectories(L""));
}

TEST(FileUtilFolders, IsDirectory) {
  test::TempDir temp;
  temp.WriteFile(L"dir\\file.txt", "");
  EXPECT_TRUE(IsDirectory(temp.Join(L"dir")));
  EXPECT_TRUE(IsDirectory(temp.Join(L"dir\\")));
  EXPECT_TRUE(IsDirectoryA(Narrow(temp.Join(L"dir"))));
  EXPECT_FALSE(IsDirectory(temp.Join(L"dir\\file.txt")));
  EXPECT_FALSE(IsDirectory(temp.Join(L"missing")));
  EXPECT_FALSE(IsDirectory(L""));
  test::ScopedCurrentDirectory cwd(temp.path());
  EXPECT_TRUE(IsDirectoryA("dir"));
  EXPECT_TRUE(IsDirectoryA("."));
}

TEST(FileUtilFolders, RemoveTreeDeletesReadOnlyFiles) {
  test::TempDir temp;
  temp.WriteFile(L"tree\\ro.txt", "r");
  temp.WriteFile(L"tree\\sub\\deeper\\ro2.txt", "r");
  temp.WriteFile(L"tree\\sub\\plain.txt", "p");
  MakeReadOnly(temp.Join(L"tree\\ro.txt"));
  MakeReadOnly(temp.Join(L"tree\\sub\\deeper\\ro2.txt"));
  RemoveDirectoryTreeA(Narrow(temp.Join(L"tree/")));
  EXPECT_FALSE(temp.Exists(L"tree"));
  RemoveDirectoryTreeA(Narrow(temp.Join(L"tree")));  // missing: nothing happens
}

TEST(FileUtilFolders, RemoveTreeLeavesALinkedFolderUntouched) {
  test::TempDir temp;
  temp.WriteFile(L"outside\\keep.txt", "precious");
  MakeReadOnly(temp.Join(L"outside\\keep.txt"));
  temp.WriteFile(L"tree\\ro.txt", "r");
  temp.WriteFile(L"tree\\sub\\ro2.txt", "r");
  MakeReadOnly(temp.Join(L"tree\\ro.txt"));
  MakeReadOnly(temp.Join(L"tree\\sub\\ro2.txt"));
  test::DirectoryLink link(temp.Join(L"tree\\sub\\link"), temp.Join(L"outside"));
  if (!link.created())
    GTEST_SKIP() << link.how();

  RemoveDirectoryTreeA(Narrow(temp.Join(L"tree")));
  EXPECT_EQ("precious", temp.ReadFile(L"outside\\keep.txt")) << link.how();
  EXPECT_TRUE(IsReadOnly(temp.Join(L"outside\\keep.txt"))) << "attributes changed via the link";
  EXPECT_FALSE(temp.Exists(L"tree\\ro.txt"));
  EXPECT_FALSE(temp.Exists(L"tree\\sub\\ro2.txt"));
  // Windows removes the link itself; Wine cannot remove a host link, so there
  // the link (and the folders holding it) may stay. Nothing else does.
  std::vector<std::string> names;
  if (temp.Exists(L"tree\\sub")) {
    ASSERT_EQ(1, ListSubdirectoriesA(Narrow(temp.Join(L"tree\\sub")), &names));
    EXPECT_EQ("link", names[0]);
  }

  // A link given as the tree itself is removed as a link, never emptied.
  test::DirectoryLink root_link(temp.Join(L"rootlink"), temp.Join(L"outside"));
  ASSERT_TRUE(root_link.created());
  RemoveDirectoryTreeA(Narrow(temp.Join(L"rootlink")));
  EXPECT_EQ("precious", temp.ReadFile(L"outside\\keep.txt"));
}

TEST(FileUtilFolders, RemoveTreeRefusesEmptyPathsAndDriveRoots) {
  test::TempDir temp;
  temp.WriteFile(L"marker.txt", "m");
  test::ScopedCurrentDirectory cwd(temp.path());
  // "" would mean "\", the root of the current drive.
  RemoveDirectoryTreeA("");
  RemoveDirectoryTreeA("\\");
  RemoveDirectoryTreeA("/");
  EXPECT_EQ("m", temp.ReadFile(L"marker.txt"));
}

// ---- Drives and free space ----

TEST(FileUtilDisk, FreeSpaceOfAFolderOnThePrefixDrive) {
  test::TempDir temp;
  ULARGE_INTEGER available, total;
  const std::wstring root = temp.path().substr(0, 3);  // "C:\"
  ASSERT_TRUE(GetDiskFreeSpaceExW(root.c_str(), &available, &total, nullptr));

  uint64_t total_bytes = 0, free_bytes = 0;
  ASSERT_TRUE(GetFreeDiskSpace(temp.path(), &total_bytes, &free_bytes));
  EXPECT_EQ(total.QuadPart, total_bytes);
  EXPECT_GT(free_bytes, 0u);
  EXPECT_LE(free_bytes, total_bytes);

  // A relative path asks the drive of the current directory.
  test::ScopedCurrentDirectory cwd(temp.path());
  total_bytes = 0;
  ASSERT_TRUE(GetFreeDiskSpaceA("some\\relative\\folder", &total_bytes, &free_bytes));
  EXPECT_EQ(total.QuadPart, total_bytes);
  EXPECT_EQ(root.substr(0, 1), GetDriveName(L"relative"));
  EXPECT_EQ(L"D", GetDriveName(L"D:\\games"));
}

TEST(FileUtilDisk, PathsWithoutADriveLetter) {
  uint64_t total_bytes = 7, free_bytes = 7;
  EXPECT_FALSE(GetFreeDiskSpace(L"\\\\server\\share\\games", &total_bytes, &free_bytes));
  EXPECT_FALSE(GetFreeDiskSpaceA("", &total_bytes, &free_bytes));
  EXPECT_EQ(7u, total_bytes);
  EXPECT_EQ(L"", GetDriveName(L"\\\\server\\share\\games"));
  EXPECT_EQ(L"", GetDriveName(L""));
}

}  // namespace
}  // namespace FileUtil
