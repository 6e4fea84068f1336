/*
 * Pins down which relative paths are accepted from outside data and how they are joined to a root
 * folder. A table drives IsSafe through good and bad spellings. The join tests then check that
 * accepted paths come out with backslashes and that refused ones leave an empty result, for both
 * the wide and the narrow form.
 */
#include "app/data/relative_path.h"

#include <gtest/gtest.h>

#include "tests/app/test_paths.h"
#include "tests/support/temp_dir.h"

namespace RelativePath {
namespace {

// One row of the table; the name is printed when the row fails, since many paths are hard to read
// in a log.
struct PathCase {
  const char* name;
  std::string path;
  bool safe;
};

TEST(RelativePathIsSafe, Table) {
  // The length limit is inclusive: kMaxLength characters pass and one more fails. Win32 drops
  // trailing dots and spaces, so "a/b." could otherwise name the same file as "a/b". Device names
  // count with an extension as well, but only as a whole stem, so CONFIG passes. The bytes C0 AF
  // are an overlong spelling of "/", and the NUL row needs its explicit length 3 or the string
  // would end after "a".
  const PathCase cases[] = {
      {"plain name", "TALO.exe", true},
      {"nested with slashes", "TALO_Data/Managed/x.dll", true},
      {"nested with backslashes", "cef\\locales\\de.pak", true},
      {"dots inside names", "a.b/..c/d..e", true},
      {"UTF-8 name", "\xe6\x80\x9d\xe6\xba\x90.ttf", true},
      {"longest accepted", std::string(kMaxLength, 'a'), true},
      {"too long", std::string(kMaxLength + 1, 'a'), false},
      {"empty", "", false},
      {"parent", "..", false},
      {"parent first", "..\\x", false},
      {"parent inside", "a/../b", false},
      {"dot", ".", false},
      {"dot segment", "a/./b", false},
      {"drive absolute", "C:\\x", false},
      {"drive relative", "C:x", false},
      {"stream", "a:b", false},
      {"stream type", "a::$DATA", false},
      {"leading backslash", "\\x", false},
      {"leading slash", "/x", false},
      {"UNC", "\\\\host\\share\\x", false},
      {"device namespace", "\\\\.\\PhysicalDrive0", false},
      {"double separator", "a\\\\b", false},
      {"trailing separator", "a/b/", false},
      {"trailing dot", "a/b.", false},
      {"trailing space", "a /b", false},
      {"wildcard", "a*", false},
      {"question mark", "a?b", false},
      {"angle bracket", "a<b", false},
      {"pipe", "a|b", false},
      {"quote", "a\"b", false},
      {"control", "a\tb", false},
      {"delete", "a\x7f", false},
      {"NUL inside", std::string("a\0b", 3), false},
      {"device", "CON", false},
      {"device lower case with extension", "sub/nul.txt", false},
      {"numbered device", "COM1", false},
      {"numbered device with extension", "lpt9.log", false},
      {"superscript device", "COM\xc2\xb9", false},
      {"not a device", "CONFIG", true},
      {"invalid UTF-8", "a\xff", false},
      {"overlong UTF-8 slash", "a\xc0\xaf..", false},
      {"UTF-8 surrogate", "a\xed\xa0\x80", false},
      {"truncated UTF-8", "a\xe6\x80", false},
  };
  for (const PathCase& c : cases)
    EXPECT_EQ(c.safe, IsSafe(c.path)) << c.name;
}

TEST(RelativePathJoin, StaysUnderTheRoot) {
  test::TempDir temp;
  std::wstring joined;
  ASSERT_TRUE(JoinUnderRoot(temp.path(), "a/b/c.txt", &joined));
  EXPECT_EQ(temp.path() + L"\\a\\b\\c.txt", joined);
  // A root that already ends in a backslash gets no second one, and the UTF-8 bytes E6 80 9D
  // become the single wide character U+601D.
  ASSERT_TRUE(JoinUnderRoot(temp.path() + L"\\", "\xe6\x80\x9d.ttf", &joined));
  EXPECT_EQ(temp.path() + L"\\\u601d.ttf", joined);

  for (const char* hostile : {"../x", "C:\\x", "\\x", "a:b", "", "a/"}) {
    // Refilled for each path, so an empty result proves that the failed call cleared it.
    joined = L"stale";
    EXPECT_FALSE(JoinUnderRoot(temp.path(), hostile, &joined)) << hostile;
    EXPECT_EQ(L"", joined);
  }
  // An empty root fails even with a good path, as there is no folder to stay under.
  EXPECT_FALSE(JoinUnderRoot(L"", "a", &joined));
}

TEST(RelativePathJoin, NarrowFormKeepsTheBytes) {
  test::TempDir temp;
  const std::string root = test::Narrow(temp.path());
  std::string joined;
  ASSERT_TRUE(JoinUnderRootA(root, "cef/x.dll", &joined));
  EXPECT_EQ(root + "\\cef\\x.dll", joined);
  // The narrow form applies the same refusal and also clears its output.
  EXPECT_FALSE(JoinUnderRootA(root, "..\\..\\windows\\x.dll", &joined));
  EXPECT_EQ("", joined);
  // A relative root is fine: the launcher's own folders are relative to ".".
  ASSERT_TRUE(JoinUnderRootA(".\\update", "a.txt", &joined));
  EXPECT_EQ(".\\update\\a.txt", joined);
}

}  // namespace
}  // namespace RelativePath
