// Runs longer than one 50 MiB chunk, and stopping a streaming patch with the
// abort flag. The data is generated here: bsdiff would need a minute for it.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"
#include "tests/update/patch_test_util.h"
#include "update/patch/binpatch.h"
#include "update/patch/patch_format.h"

namespace binpatch {
namespace {

using binpatch_test::Image;
using binpatch_test::PatchFile;
using binpatch_test::ReadWholeFile;
using binpatch_test::WriteWholeFile;

std::string PseudoRandom(size_t size, uint64_t seed) {
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    out[i] = static_cast<char>(seed >> 24);
  }
  return out;
}

// Sets the abort flag when the cursor at `offset` is first read, that is,
// in the middle of the patch.
class AbortingImage : public PatchImage {
 public:
  AbortingImage(PatchImage& inner, int64_t offset) : inner_(inner), offset_(offset) {}
  int64_t length() const override { return inner_.length(); }
  const uint8_t* header() const override { return inner_.header(); }
  std::unique_ptr<BlockReader> OpenReader(int64_t offset) override {
    std::unique_ptr<BlockReader> reader = inner_.OpenReader(offset);
    if (offset != offset_)
      return reader;
    return std::make_unique<AbortingReader>(std::move(reader));
  }

 private:
  class AbortingReader : public BlockReader {
   public:
    explicit AbortingReader(std::unique_ptr<BlockReader> inner) : inner_(std::move(inner)) {}
    int64_t Take(uint8_t* dest, int64_t count) override {
      g_abortPatch = true;
      return inner_->Take(dest, count);
    }

   private:
    std::unique_ptr<BlockReader> inner_;
  };

  PatchImage& inner_;
  int64_t offset_;
};

class LongRuns : public testing::Test {
 protected:
  void SetUp() override { g_abortPatch = false; }
  void TearDown() override { g_abortPatch = false; }

  // Streams `image` over the old file into "new" and returns the result.
  int StreamCore(PatchImage& image, int64_t new_size, int* detail) {
    HANDLE old_file =
        CreateFileW(old_path_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE new_file = CreateFileW(new_path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, 0, nullptr);
    LARGE_INTEGER old_size = {};
    GetFileSizeEx(old_file, &old_size);
    int result = PatchStreaming(old_file, old_size.QuadPart, new_file, new_size, image, detail);
    CloseHandle(old_file);
    CloseHandle(new_file);
    return result;
  }

  test::TempDir temp_;
  std::wstring old_path_ = temp_.Join(L"old");
  std::wstring new_path_ = temp_.Join(L"new");
  std::wstring patch_path_ = temp_.Join(L"patch");
};

TEST_F(LongRuns, DiffRunLongerThanAChunk) {
  // The first diff run crosses the chunk size; then the old position jumps
  // back and the second diff run reaches past the end of the old file.
  const int64_t first = kChunkSize + 200 * 1024, second = 2 * 1024 * 1024;
  const std::string old = PseudoRandom(kChunkSize + 300 * 1024, 88172645463325252ull);
  std::string diff(first + second, '\0');
  for (size_t i = 0; i < diff.size(); i += 4093)
    diff[i] = static_cast<char>(i);
  const std::string extra(1000, 'x');
  const std::string image =
      Image({{first, 1000, -1024 * 1024}, {second, 0, 0}}, diff, extra, first + 1000 + second);
  std::string expected;
  ASSERT_TRUE(binpatch_test::Reconstruct(old, image, &expected));
  WriteWholeFile(old_path_, old);
  WriteWholeFile(patch_path_, PatchFile(image));

  int code = 99;
  EXPECT_EQ(0,
            ApplyPatchStreamingW(old_path_.c_str(), new_path_.c_str(), patch_path_.c_str(), &code));
  EXPECT_EQ(0, code);
  EXPECT_TRUE(ReadWholeFile(new_path_) == expected);
  EXPECT_EQ(0, ApplyPatchInMemoryW(old_path_.c_str(), new_path_.c_str(), patch_path_.c_str()));
  EXPECT_TRUE(ReadWholeFile(new_path_) == expected);

  // Set while the first run is being written: it stops after its first chunk.
  MemoryPatchImage memory_image(reinterpret_cast<const uint8_t*>(image.data()), image.size());
  AbortingImage aborting(memory_image, 32 + 2 * kTripleSize);
  int detail = 0;
  EXPECT_EQ(-12, StreamCore(aborting, static_cast<int64_t>(expected.size()), &detail));
  EXPECT_EQ(kDetailDiffRunFailed, detail);
  EXPECT_TRUE(ReadWholeFile(new_path_) == expected.substr(0, kChunkSize));
}

TEST_F(LongRuns, AbortDuringAnExtraRunLongerThanAChunk) {
  const int64_t run = kChunkSize + 10;
  WriteWholeFile(old_path_, "old");
  WriteWholeFile(patch_path_, PatchFile(Image({{0, run, 0}}, "", std::string(run, 'e'), run)));
  g_abortPatch = true;
  int code = 99;
  EXPECT_EQ(-12,
            ApplyPatchStreamingW(old_path_.c_str(), new_path_.c_str(), patch_path_.c_str(), &code));
  EXPECT_EQ(kDetailExtraRunFailed, code);
  EXPECT_TRUE(ReadWholeFile(new_path_) == std::string(kChunkSize, 'e'));
}

TEST_F(LongRuns, AbortBetweenTriples) {
  WriteWholeFile(old_path_, std::string(16, '\x10'));
  const std::string image = Image({{4, 2, 0}, {4, 2, 0}}, std::string(8, '\1'), "abcd", 12);
  MemoryPatchImage memory_image(reinterpret_cast<const uint8_t*>(image.data()), image.size());
  // The flag goes up during the first, short, extra run: no chunk ends
  // there, so the first triple completes and the stop comes after it.
  AbortingImage aborting(memory_image, 32 + 2 * kTripleSize + 8);
  int detail = 0;
  EXPECT_EQ(-12, StreamCore(aborting, 12, &detail));
  EXPECT_EQ(kDetailAborted, detail);
  EXPECT_EQ(std::string(4, '\x11') + "ab", ReadWholeFile(new_path_));

  // A flag left set stops the next patch too, until somebody clears it.
  int code = 99;
  WriteWholeFile(patch_path_, PatchFile(image));
  EXPECT_EQ(-12,
            ApplyPatchStreamingW(old_path_.c_str(), new_path_.c_str(), patch_path_.c_str(), &code));
  EXPECT_EQ(kDetailAborted, code);
  g_abortPatch = false;
  EXPECT_EQ(0,
            ApplyPatchStreamingW(old_path_.c_str(), new_path_.c_str(), patch_path_.c_str(), &code));
  EXPECT_EQ(std::string(4, '\x11') + "ab" + std::string(4, '\x11') + "cd",
            ReadWholeFile(new_path_));
}

}  // namespace
}  // namespace binpatch
