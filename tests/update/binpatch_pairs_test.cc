// Old/new pairs diffed by bsdiff and converted by tools/patchmaker at build
// time (make_fixtures.py): every applier entry must rebuild the new file
// byte for byte.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"
#include "tests/update/patch_test_util.h"
#include "update/patch/binpatch.h"

namespace binpatch {
namespace {

using binpatch_test::FileExists;
using binpatch_test::Narrow;
using binpatch_test::ReadWholeFile;

// The directory must already end in a backslash, as none is added. Name and kind become a file
// name such as empty_new.old. Widening char by char is enough because the fixture names are plain
// ASCII.
std::wstring FixturePath(const std::string& name, const wchar_t* kind) {
  return binpatch_test::ExecutableDirectory() + L"binpatch_fixtures\\" +
         std::wstring(name.begin(), name.end()) + L"." + kind;
}

class PatchPairs : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    bool ok = false;
    // An empty new file is a valid expectation, so the flag, not the content, tells whether the
    // fixture could be read.
    expected_ = ReadWholeFile(FixturePath(GetParam(), L"new"), &ok);
    ASSERT_TRUE(ok) << "fixture missing: " << GetParam();
    old_path_ = FixturePath(GetParam(), L"old");
    patch_path_ = FixturePath(GetParam(), L"patch");
    ASSERT_TRUE(FileExists(old_path_) && FileExists(patch_path_));
  }

  std::string expected_;
  std::wstring old_path_;
  std::wstring patch_path_;
  test::TempDir temp_;
};

TEST_P(PatchPairs, StreamingRebuildsTheNewFile) {
  std::wstring wide_out = temp_.Join(L"wide.out");
  // 99 is a value the test does not expect back, so the later check for 0 shows that the call
  // really wrote the code. It is set again before the second call for the same reason.
  int code = 99;
  EXPECT_EQ(0,
            ApplyPatchStreamingW(old_path_.c_str(), wide_out.c_str(), patch_path_.c_str(), &code));
  EXPECT_EQ(0, code);
  EXPECT_EQ(expected_, ReadWholeFile(wide_out));

  // The narrow entry gets converted paths, but its output is read back through the wide path, so
  // the file must have landed under the very name that was meant.
  std::string narrow_out = Narrow(temp_.Join(L"narrow.out"));
  code = 99;
  EXPECT_EQ(0, ApplyPatchStreamingA(Narrow(old_path_).c_str(), narrow_out.c_str(),
                                    Narrow(patch_path_).c_str(), &code));
  EXPECT_EQ(0, code);
  EXPECT_EQ(expected_, ReadWholeFile(temp_.Join(L"narrow.out")));
}

TEST_P(PatchPairs, InMemoryRebuildsTheNewFile) {
  std::wstring wide_out = temp_.Join(L"wide.out");
  // Covers both calls: a successful in-memory run must print nothing. The capture is ended before
  // the files are compared.
  testing::internal::CaptureStdout();
  EXPECT_EQ(0, ApplyPatchInMemoryW(old_path_.c_str(), wide_out.c_str(), patch_path_.c_str()));
  std::string narrow_out = Narrow(temp_.Join(L"narrow.out"));
  EXPECT_EQ(0, ApplyPatchInMemoryA(Narrow(old_path_).c_str(), narrow_out.c_str(),
                                   Narrow(patch_path_).c_str()));
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  EXPECT_EQ(expected_, ReadWholeFile(wide_out));
  EXPECT_EQ(expected_, ReadWholeFile(temp_.Join(L"narrow.out")));
}

TEST_P(PatchPairs, InMemoryPatchesInPlace) {
  // The in-memory applier has read and closed the old file before it creates
  // the new one, so one path can serve as both.
  std::wstring path = temp_.Join(L"in place");
  // Works on a copy, because patching in place overwrites the old file and the other tests still
  // need the fixture.
  binpatch_test::WriteWholeFile(path, ReadWholeFile(old_path_));
  EXPECT_EQ(0, ApplyPatchInMemoryW(path.c_str(), path.c_str(), patch_path_.c_str()));
  EXPECT_EQ(expected_, ReadWholeFile(path));
}

// Each name is both the stem of the .old, .new and .patch files and, through the lambda, the end
// of the test's name. GoogleTest takes only ASCII letters, digits and underscores there, so
// fixture names must keep to them.
INSTANTIATE_TEST_SUITE_P(Bsdiff,
                         PatchPairs,
                         testing::Values("identical",
                                         "empty_new",
                                         "empty_old",
                                         "old_shorter",
                                         "negative_seeks",
                                         "many_edits",
                                         "new_shorter"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

// Only the wide entries are called, since a narrow path could not carry these names.
TEST(PatchPaths, WideEntriesTakePathsOutsideTheCodePage) {
  test::TempDir temp;
  // Japanese and Greek letters: no single-byte code page holds both.
  std::wstring folder = temp.Join(L"\u30D1\u30C3\u30C1 \u03B1\u03B2");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  std::wstring old_path = folder + L"\\old", patch_path = folder + L"\\p.patch";
  // Both inputs are copied into the folder, so that the old, patch and output paths all contain
  // letters that a conversion to the code page would lose.
  binpatch_test::WriteWholeFile(old_path, ReadWholeFile(FixturePath("many_edits", L"old")));
  binpatch_test::WriteWholeFile(patch_path, ReadWholeFile(FixturePath("many_edits", L"patch")));
  std::string expected = ReadWholeFile(FixturePath("many_edits", L"new"));

  int code = 99;
  // The output's own name also starts with such a character, so creating the file is tested as
  // well as opening the inputs.
  std::wstring streamed = folder + L"\\\u65B0 streamed";
  EXPECT_EQ(0, ApplyPatchStreamingW(old_path.c_str(), streamed.c_str(), patch_path.c_str(), &code));
  EXPECT_EQ(expected, ReadWholeFile(streamed));
  std::wstring in_memory = folder + L"\\\u65B0 in memory";
  EXPECT_EQ(0, ApplyPatchInMemoryW(old_path.c_str(), in_memory.c_str(), patch_path.c_str()));
  EXPECT_EQ(expected, ReadWholeFile(in_memory));
}

}  // namespace
}  // namespace binpatch
