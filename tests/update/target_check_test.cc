// TargetCheck on real files: which targets hold the bytes a map expects, and
// a large file decided over several slices with its progress in between.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/util/md5.h"
#include "tests/support/temp_dir.h"
#include "update/state/target_check.h"

namespace {

std::string Md5Of(const std::string& bytes) {
  MD5 md5;
  md5.Update(bytes.data(), bytes.size());
  return md5.HexDigest();
}

VersionFileInfo InfoOf(const std::string& bytes) {
  VersionFileInfo info;
  info.md5 = Md5Of(bytes);
  info.size = static_cast<int32_t>(bytes.size());
  return info;
}

struct TargetCase {
  const char* name;
  const char* onDisk;    // null: no file
  const char* expected;  // the bytes the map describes
  bool inPlace;
  bool folder = false;  // a folder of that name instead of a file
};

class TargetVerdict : public testing::TestWithParam<TargetCase> {};

TEST_P(TargetVerdict, MatchesOnlyTheExpectedBytes) {
  const TargetCase& c = GetParam();
  test::TempDir dir;
  if (c.onDisk)
    dir.WriteFile(L"target.bin", c.onDisk);
  if (c.folder)
    dir.WriteFile(L"target.bin\\inside.bin", "x");
  TargetCheck check;
  check.Add("target.bin", dir.Join(L"target.bin"), InfoOf(c.expected));
  std::vector<TargetCheck::Verdict> verdicts;
  check.Step(1000, &verdicts);
  EXPECT_TRUE(check.done());
  ASSERT_EQ(1u, verdicts.size());
  EXPECT_EQ("target.bin", verdicts[0].key);
  EXPECT_EQ(c.inPlace, verdicts[0].inPlace);
  EXPECT_EQ(100, check.percent());
}

const TargetCase kTargetCases[] = {
    {"SameBytes", "new bytes", "new bytes", true},
    {"SameSizeOtherBytes", "old bytes", "new bytes", false},
    {"OtherSize", "new bytes and more", "new bytes", false},
    {"Missing", nullptr, "new bytes", false},
    {"EmptyExpectedEmpty", "", "", true},
    {"FolderInstead", nullptr, "", false, true},
};

INSTANTIATE_TEST_SUITE_P(TargetCheck,
                         TargetVerdict,
                         testing::ValuesIn(kTargetCases),
                         [](const testing::TestParamInfo<TargetCase>& info) {
                           return std::string(info.param.name);
                         });

// A slice of 0 ms reads one piece per step: a file of several pieces takes
// several steps, its progress grows in between, and the files behind it are
// decided in their turn.
TEST(TargetCheck, LargeFileIsReadOverSeveralSlices) {
  test::TempDir dir;
  std::string large(5 * 1024 * 1024 + 17, '\0');
  for (size_t i = 0; i < large.size(); ++i)
    large[i] = static_cast<char>(i * 131 + (i >> 12));
  dir.WriteFile(L"large.bin", large);
  dir.WriteFile(L"small.bin", "small");
  TargetCheck check;
  check.Add("large", dir.Join(L"large.bin"), InfoOf(large));
  check.Add("small", dir.Join(L"small.bin"), InfoOf("other"));
  std::vector<TargetCheck::Verdict> verdicts;
  std::vector<int> progress;
  int steps = 0;
  while (!check.done() && steps < 100) {
    check.Step(0, &verdicts);
    progress.push_back(check.percent());
    ++steps;
  }
  ASSERT_TRUE(check.done());
  EXPECT_GE(steps, 6);
  for (size_t i = 1; i < progress.size(); ++i)
    EXPECT_LE(progress[i - 1], progress[i]);
  EXPECT_GT(progress.front(), 0);
  EXPECT_LT(progress.front(), 100);
  EXPECT_EQ(100, progress.back());
  ASSERT_EQ(2u, verdicts.size());
  EXPECT_EQ("large", verdicts[0].key);
  EXPECT_TRUE(verdicts[0].inPlace);
  EXPECT_EQ("small", verdicts[1].key);
  EXPECT_FALSE(verdicts[1].inPlace);
}

}  // namespace
