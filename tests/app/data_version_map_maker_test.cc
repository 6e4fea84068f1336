/*
 * Runs the makers that scan a launcher folder and write its version maps, and compares the files
 * they produce byte for byte. The makers take only a version and work in the current directory, so
 * the fixture builds a small tree and switches into it. The launcher and dependence maps split
 * that tree between them, and a file outside both areas shows up in neither.
 */
#include "app/data/version_map_maker.h"

#include <gtest/gtest.h>

#include "tests/app/test_paths.h"
#include "tests/support/temp_dir.h"

namespace VersionMapUtil {
namespace {

// Digests of the fixture contents (RFC 1321 test suite).
constexpr char kMd5Empty[] = "d41d8cd98f00b204e9800998ecf8427e";
constexpr char kMd5A[] = "0cc175b9c0f1b6a831c399e269772661";
constexpr char kMd5Abc[] = "900150983cd24fb0d6963f7d28e17f72";
constexpr char kMd5Message[] = "f96b697d7cb7938d525a2f31aaf161d0";

// Builds one entry as the writer formats it. JSON allows no comma after the last entry, so last
// selects the line ending.
std::string EntryText(const char* key, const char* md5, int size, bool last) {
  return std::string("\t\t\"") + key + "\" : \n\t\t{\n\t\t\t\"md5\" : \"" + md5 +
         "\",\n\t\t\t\"size\" : " + std::to_string(size) + "\n\t\t}" + (last ? "\n" : ",\n");
}

// Gives each test its own launcher folder as the current directory.
class VersionMapMakerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A launcher folder without resources.zip and without the Chinese fonts.
    temp_.WriteFile(L"launcher.exe", "message digest");
    temp_.WriteFile(L"LomaN.ttf", "a");
    temp_.WriteFile(L"cef\\x.dll", "abc");
    // An empty file in a nested folder, to show that the scan goes deeper and lists files of size
    // 0.
    temp_.WriteFile(L"cef\\sub\\y.pak", "");
    temp_.WriteFile(L"dependence\\d\\z.bin", "abc");
    // Lies outside the folders that are scanned, so it must not appear in a map.
    temp_.WriteFile(L"other\\ignored.txt", "a");
    cwd_.reset(new test::ScopedCurrentDirectory(temp_.path()));
  }
  // Leaves the folder before temp_ is destroyed, because Windows will not remove a directory that
  // is some process's current one.
  void TearDown() override { cwd_.reset(); }

  test::TempDir temp_;
  // Held by pointer so that SetUp can switch after the files exist and TearDown can switch back at
  // a chosen moment.
  std::unique_ptr<test::ScopedCurrentDirectory> cwd_;
};

TEST_F(VersionMapMakerTest, LauncherMapIsExact) {
  ASSERT_TRUE(MakeLauncherVersionMap(L"10077_1_2"));
  // Entries are in byte order, which puts the capital L before "cef", and their paths use forward
  // slashes. The files under dependence and other are left out. The size 14 is the length of
  // "message digest".
  const std::string expected =
      "{\n\t\"list\" : \n\t{\n" + EntryText("LomaN.ttf", kMd5A, 1, false) +
      EntryText("cef/sub/y.pak", kMd5Empty, 0, false) + EntryText("cef/x.dll", kMd5Abc, 3, false) +
      EntryText("launcher.exe", kMd5Message, 14, true) + "\t},\n\t\"version\" : \"10077_1_2\"\n}";
  EXPECT_EQ(expected, temp_.ReadFile(L"launcher_version_map.txt"));
}

TEST_F(VersionMapMakerTest, DependenceMapListsOnlyItsFolder) {
  ASSERT_TRUE(MakeDependenceVersionMap(L""));
  const std::string expected = "{\n\t\"list\" : \n\t{\n" +
                               EntryText("dependence/d/z.bin", kMd5Abc, 3, true) +
                               "\t},\n\t\"version\" : \"1.0.0\"\n}";
  EXPECT_EQ(expected, temp_.ReadFile(L"dependence_version_map.txt"));
  EXPECT_FALSE(temp_.Exists(L"launcher_version_map.txt"));
}

TEST_F(VersionMapMakerTest, EmptyVersionIsWrittenAsOneZeroZero) {
  ASSERT_TRUE(MakeLauncherVersionMap(L""));
  EXPECT_NE(std::string::npos,
            temp_.ReadFile(L"launcher_version_map.txt").find("\"version\" : \"1.0.0\""));
}

TEST_F(VersionMapMakerTest, MissingFoldersGiveAnEmptyList) {
  test::TempDir empty;
  // Declared after empty and so destroyed before it, which leaves the folder before it is removed.
  test::ScopedCurrentDirectory cwd(empty.path());
  ASSERT_TRUE(MakeDependenceVersionMap(L"2.0.0"));
  // An empty list is written as {} on its own line and still counts as success.
  EXPECT_EQ("{\n\t\"list\" : {},\n\t\"version\" : \"2.0.0\"\n}",
            empty.ReadFile(L"dependence_version_map.txt"));
}

TEST_F(VersionMapMakerTest, UnwritableTargetFailsAndKeepsTheOldMap) {
  temp_.WriteFile(L"launcher_version_map.txt", "old");
  const std::wstring target = temp_.Join(L"launcher_version_map.txt");
  ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(MakeLauncherVersionMap(L"10077_1_2"));
  SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ("old", temp_.ReadFile(L"launcher_version_map.txt"));

  // A directory of the target's name blocks the write in a second way, with a version that is
  // itself valid.
  ASSERT_TRUE(CreateDirectoryW(temp_.Join(L"dependence_version_map.txt").c_str(), nullptr));
  EXPECT_FALSE(MakeDependenceVersionMap(L"1_2_3"));
}

TEST_F(VersionMapMakerTest, VersionsTheReadersWouldRefuseWriteNothing) {
  // One version each with a path attached, a letter in front, an empty part and a trailing space.
  // The check comes before any writing, so not even an empty file is left behind.
  for (const wchar_t* version : {L"10077_1_2/../x", L"v1", L"1..2", L"1_2_3 "}) {
    EXPECT_FALSE(MakeLauncherVersionMap(version)) << version;
    EXPECT_FALSE(temp_.Exists(L"launcher_version_map.txt")) << version;
  }
}

}  // namespace
}  // namespace VersionMapUtil
