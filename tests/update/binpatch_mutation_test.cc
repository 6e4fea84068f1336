// Seeded mutations of real patches (made by bsdiff and the patch maker): no
// mutant may crash, hang, or read or write past a buffer, and the two
// appliers must agree on every mutant, down to the bytes they produce.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/update/patch_test_util.h"
#include "update/patch/binpatch.h"
#include "update/patch/patch_format.h"

namespace binpatch {
namespace {

using binpatch_test::GuardedBuffer;
using binpatch_test::Number;
using binpatch_test::RawNumber;
using binpatch_test::ReadWholeFile;
using binpatch_test::WriteWholeFile;

// 20,000 mutants in all; going through files costs far more per mutant.
constexpr int kImageMutants = 19000;
constexpr int kFileMutants = 1000;

// One fixture in three forms: the old file, the patch file as stored, and the image that
// InflatePatchFile gets out of that patch. MutateFile starts from patch_file and MutateImage from
// image.
struct Base {
  std::string old_bytes;
  std::string patch_file;
  std::string image;
};

// A fixture whose patch inflates to nothing is left out, not reported here. The list then holds
// fewer than four entries, which SetUp turns into a failure.
std::vector<Base> LoadBases() {
  std::vector<Base> bases;
  for (const char* name : {"many_edits", "negative_seeks", "old_shorter", "empty_old"}) {
    std::wstring stem = binpatch_test::ExecutableDirectory() + L"binpatch_fixtures\\" +
                        std::wstring(name, name + strlen(name));
    Base base;
    base.old_bytes = ReadWholeFile(stem + L".old");
    base.patch_file = ReadWholeFile(stem + L".patch");
    base.image = binpatch_test::InflatePatchFile(base.patch_file);
    if (!base.image.empty())
      bases.push_back(std::move(base));
  }
  return bases;
}

class Mutator {
 public:
  // Both tests pass a fixed seed, and std::mt19937_64 gives the same sequence for the same seed,
  // so the mutant number in a failure message leads back to the same mutant on the next run.
  explicit Mutator(uint64_t seed) : rng_(seed) {}

  // Gives 0 to limit - 1. A limit of 0 gives 0 instead of dividing by zero, so a caller that
  // indexes with the result must check for an empty buffer itself.
  size_t Below(size_t limit) { return limit ? static_cast<size_t>(rng_() % limit) : 0; }

  // Picks one of twelve edge values. The raw ones include 0x100000000 plus 0 to 63: cut to 32
  // bits, that would pass for a small, plausible number. All candidates are built on each call, so
  // Below(64) draws from the generator even when another value is chosen.
  std::string HostileNumber(int64_t image_length) {
    const std::string values[] = {
        Number(0),
        Number(1),
        Number(-1),
        Number(24),
        Number(0x7FFFFFFF),
        Number(-0x7FFFFFFF),
        Number(image_length),
        Number(-image_length),
        RawNumber(0x80000000ull),
        RawNumber(0x100000000ull + Below(64)),
        RawNumber(~0ull),
        RawNumber(0x8000000000000000ull),
    };
    return values[Below(sizeof(values) / sizeof(values[0]))];
  }

  // One to three changes to an image, aimed mostly at the numbers.
  std::string MutateImage(std::string image) {
    // The rounds build on each other: a later change sees what an earlier one left, which may be
    // an empty image.
    for (size_t n = 1 + Below(3); n > 0; --n) {
      switch (Below(6)) {
        case 0:
          // After a cut to nothing Below(0) still returns 0, so without this check the flip would
          // go to index 0 of an empty string.
          if (!image.empty())
            image[Below(image.size())] ^= static_cast<char>(1 << Below(8));
          break;
        case 1:
        case 2: {
          // A number of the header or of one of the first triples.
          size_t at = 8 * (1 + Below(std::min<size_t>(image.size() / 8, 16)));
          if (at + 8 <= image.size())
            image.replace(at, 8, HostileNumber(static_cast<int64_t>(image.size())));
          break;
        }
        case 3:
          // The new length runs from 0 to the present size, so both an empty image and an
          // unchanged one can come out.
          image.resize(Below(image.size() + 1));
          break;
        case 4:
          for (size_t i = 1 + Below(64); i > 0; --i)
            image.push_back(static_cast<char>(rng_()));
          break;
        case 5:
          // Overwrites up to 16 bytes in a row and stops at the end of the image. With an empty
          // image the offset is 0, which is not below the size, so nothing is written.
          for (size_t i = 1 + Below(16), at = Below(image.size()); i > 0 && at < image.size();
               --i, ++at) {
            image[at] = static_cast<char>(rng_());
          }
          break;
      }
    }
    return image;
  }

  // Changes to the patch file itself: its two sizes, its stream, its length.
  std::string MutateFile(std::string file) {
    // The draw below uses Below(7), the number of entries here; the two must change together.
    const uint32_t hostile[] = {0, 1, 31, 32, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
    // Reads four bytes, lowest first: 10 02 00 00 in hex gives 0x210, or 528. The cast to uint8_t
    // keeps a byte of 0x80 or more from being sign-extended over the bytes already read.
    auto field = [&](size_t at) {
      uint32_t value = 0;
      for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(file[at + i]);
      return value;
    };
    auto set_field = [&](size_t at, uint32_t value) {
      for (int i = 0; i < 4; ++i)
        file[at + i] = static_cast<char>(value >> (8 * i));
    };
    switch (Below(5)) {
      case 0:
      case 1: {
        // Off by a little, which only the exact length check catches, or wild.
        size_t at = 4 * Below(2);
        // The small change is -4 to +4 in unsigned arithmetic, so it wraps below zero, and a draw
        // of 4 leaves the size as it was.
        set_field(at,
                  Below(2) ? hostile[Below(7)] : field(at) + static_cast<uint32_t>(Below(9)) - 4u);
        break;
      }
      case 2:
        // Flips one bit after the two size fields, which stay right. The file must be longer than
        // eight bytes, or the subtraction would wrap or leave no byte to pick.
        file[8 + Below(file.size() - 8)] ^= static_cast<char>(1 << Below(8));
        break;
      case 3:
        // Below(size) stays under the size, so at least one byte is cut off, unlike the resize in
        // MutateImage.
        file.resize(Below(file.size()));
        break;
      case 4: {
        // Bytes after the stream, sometimes counted in the compressed size.
        size_t extra = 1 + Below(64);
        for (size_t i = 0; i < extra; ++i)
          file.push_back(static_cast<char>(rng_()));
        // In half of these cases the size field grows with the file, say from 500 to 520 for 20
        // extra bytes, so the added bytes pass as part of the stream. In the other half the field
        // and the file length disagree.
        if (Below(2))
          set_field(4, field(4) + static_cast<uint32_t>(extra));
        break;
      }
    }
    return file;
  }

 private:
  std::mt19937_64 rng_;
};

class PatchMutations : public testing::Test {
 protected:
  void SetUp() override {
    // The flag is global, so a value left by another test in the same process would carry over
    // into these runs.
    g_abortPatch = false;
    bases_ = LoadBases();
    // A fatal failure in SetUp keeps the test body from running, so the tests can index bases_
    // without checking for an empty list.
    ASSERT_EQ(4u, bases_.size()) << "fixtures missing";
  }

  std::vector<Base> bases_;
  test::TempDir temp_;
};

// Each mutant takes one of three ways: its header is refused, its new size is more than the image
// can supply, or both appliers run and are compared. The first two have fixed return codes; the
// third asks for agreement only.
TEST_F(PatchMutations, ImageMutantsAgreeAndStayInBounds) {
  Mutator mutator(3140);
  const std::wstring new_path = temp_.Join(L"new");
  HANDLE new_file = CreateFileW(new_path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                CREATE_ALWAYS, 0, nullptr);
  std::vector<HANDLE> old_files;
  for (size_t i = 0; i < bases_.size(); ++i) {
    std::wstring path = temp_.Join(L"old" + std::to_wstring(i));
    WriteWholeFile(path, bases_[i].old_bytes);
    // Pushed in the order of bases_, so that one index, `which`, selects a base and its open old
    // file.
    old_files.push_back(
        CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  }

  // Reused across mutants; each holds its bytes right before a guard page.
  GuardedBuffer image, old_bytes, out;
  // Counts the mutants that both appliers accepted. The last check wants more than 19000 / 50 =
  // 380 of them.
  int succeeded = 0;
  testing::internal::CaptureStdout();
  // HasFailure ends the loop after the first mutant that fails an EXPECT, so one defect does not
  // print thousands of messages.
  for (int i = 0; i < kImageMutants && !HasFailure(); ++i) {
    const size_t which = mutator.Below(bases_.size());
    const Base& base = bases_[which];
    image.Assign(mutator.MutateImage(base.image));
    old_bytes.Assign(base.old_bytes);
    const int64_t old_size = static_cast<int64_t>(base.old_bytes.size());
    MemoryPatchImage memory_image(image.data(), image.size());
    int detail = 0;

    ImageHeader header;
    // The header was refused, so its fields are not used: both appliers get a new size of 0 and
    // must refuse the image on their own.
    if (ParseImageHeader(image.data(), image.size(), &header) != HeaderStatus::kOk) {
      out.Resize(0);
      EXPECT_EQ(
          -1, PatchInMemory(old_bytes.data(), old_size, out.data(), 0, image.data(), image.size()));
      EXPECT_EQ(-6, PatchStreaming(old_files[which], old_size, new_file, 0, memory_image, &detail));
      continue;
    }
    const int streamed = PatchStreaming(old_files[which], old_size, new_file, header.new_size,
                                        memory_image, &detail);
    // Together with the next check this bounds out.Resize below: a size beyond what the image can
    // supply has left the loop by then, and an image whose extra block would start past its end
    // gets an empty output.
    const bool blocks_inside = header.extra_start() <= static_cast<int64_t>(image.size());
    if (blocks_inside && header.new_size > MaxSuppliedNewSize(header, image.size())) {
      // The in-memory entry refuses this before allocating; streaming runs dry.
      EXPECT_EQ(-12, streamed) << "mutant " << i;
      continue;
    }
    out.Resize(static_cast<size_t>(blocks_inside ? header.new_size : 0));
    const int in_memory = PatchInMemory(old_bytes.data(), old_size, out.data(), out.size(),
                                        image.data(), image.size());
    // Only success or failure has to match. The two appliers number their errors differently, as
    // the -1 and -6 above show.
    ASSERT_EQ(in_memory == 0, streamed == 0) << "mutant " << i << ": " << streamed << "/" << detail;
    if (streamed == 0) {
      ++succeeded;
      std::string written(out.size(), '\0');
      DWORD got = 0;
      LARGE_INTEGER zero = {};
      // The one output handle serves all mutants, so it is rewound before reading. Only out.size()
      // bytes are read back, since a longer result of an earlier mutant may still follow them.
      SetFilePointerEx(new_file, zero, nullptr, FILE_BEGIN);
      if (!written.empty())
        ReadFile(new_file, &written[0], static_cast<DWORD>(written.size()), &got, nullptr);
      ASSERT_TRUE(written == out.str()) << "mutant " << i;
    }
  }
  testing::internal::GetCapturedStdout();
  // These files were opened without sharing, so they cannot be deleted until their handles are
  // closed.
  for (HANDLE file : old_files)
    CloseHandle(file);
  CloseHandle(new_file);
  // Harmless changes still apply, so the comparison of outputs has run.
  EXPECT_GT(succeeded, kImageMutants / 50);
}

// Runs whole patch files through the entries that take paths, so the size fields and the
// compressed stream are put to the test too, which the image test bypasses.
TEST_F(PatchMutations, FileMutantsAgreeThroughTheEntries) {
  Mutator mutator(1403);
  const std::wstring patch_path = temp_.Join(L"patch"), streamed_path = temp_.Join(L"streamed");
  const std::wstring memory_path = temp_.Join(L"memory");
  std::vector<std::wstring> old_paths;
  for (size_t i = 0; i < bases_.size(); ++i) {
    old_paths.push_back(temp_.Join(L"old" + std::to_wstring(i)));
    WriteWholeFile(old_paths.back(), bases_[i].old_bytes);
  }
  int succeeded = 0;
  testing::internal::CaptureStdout();
  for (int i = 0; i < kFileMutants && !HasFailure(); ++i) {
    const size_t which = mutator.Below(bases_.size());
    WriteWholeFile(patch_path, mutator.MutateFile(bases_[which].patch_file));
    // Removed before each mutant, so that a file found here after a failure was made by this run.
    // The streamed output stays, and the comparison after a success would show any old tail left
    // in it.
    DeleteFileW(memory_path.c_str());
    int code = 0;
    const int streamed = ApplyPatchStreamingW(old_paths[which].c_str(), streamed_path.c_str(),
                                              patch_path.c_str(), &code);
    const int in_memory =
        ApplyPatchInMemoryW(old_paths[which].c_str(), memory_path.c_str(), patch_path.c_str());
    // A closed list of results: any other code fails the test. The -6 that PatchStreaming returns
    // for a refused header is not in it.
    ASSERT_TRUE(streamed == 0 || streamed == -1 || streamed == -2 || streamed == -8 ||
                streamed == -9 || streamed == -12)
        << "mutant " << i << ": " << streamed;
    ASSERT_EQ(in_memory == 0, streamed == 0) << "mutant " << i << ": " << streamed << "/" << code;
    if (streamed == 0) {
      ++succeeded;
      ASSERT_TRUE(ReadWholeFile(streamed_path) == ReadWholeFile(memory_path)) << "mutant " << i;
    } else {
      EXPECT_FALSE(binpatch_test::FileExists(memory_path)) << "mutant " << i;
    }
  }
  testing::internal::GetCapturedStdout();
  EXPECT_GT(succeeded, 0);
}

}  // namespace
}  // namespace binpatch
