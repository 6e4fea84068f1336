// Patch files that are broken or hostile: each applier refuses them with its
// documented code or text, and the in-memory applier leaves no new file.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/update/allocation_probe.h"
#include "tests/update/patch_test_util.h"
#include "update/patch/binpatch.h"
#include "update/patch/patch_image.h"

namespace binpatch {
namespace {

using binpatch_test::FileExists;
using binpatch_test::Image;
using binpatch_test::ImageWithHeader;
using binpatch_test::Narrow;
using binpatch_test::Number;
using binpatch_test::PatchFile;
using binpatch_test::RawNumber;
using binpatch_test::ReadWholeFile;
using binpatch_test::Triples;
using binpatch_test::TripleValues;
using binpatch_test::WriteWholeFile;

// Put into the code variable before a call. It differs from the codes the tests expect to be
// written, so finding it afterwards shows that the applier did not write there.
constexpr int kUntouched = 99;
const char kCorrupt[] = "Corrupt patch\n";
// The applier's own message comes first, then the one printed when the in-memory run fails.
const char kCorruptThenFailed[] = "Corrupt patch\nbapatch failed:";

// 64 equal bytes: a new byte made from old data is 'o' plus its diff byte, wherever in the old
// file it was read.
const std::string kOld(64, 'o');

// One broken input and what both appliers must make of it. The streaming result and code hold for
// the wide and the narrow entry alike. The in-memory result has no field because it is -1 in each
// row; there the text tells the cases apart.
struct CorruptCase {
  std::string name;
  std::string patch_file;  // the bytes of the patch file
  bool patch_missing;
  bool old_missing;
  int streaming_result;
  int streaming_code;  // kUntouched: the entry must leave it alone
  bool streaming_leaves_new_file;
  // "{patch}" and "{old}" stand for the paths as given.
  std::string in_memory_text;
};

// A simple valid image: 10 new bytes from one diff run and one extra run.
std::string ValidImage() {
  // Against kOld the six diff bytes of 1 turn 'o' into 'p', so the new file would be "ppppppEXTR".
  // The triple reads: 6 diff bytes, 4 extra bytes, no seek.
  return Image({{6, 4, 0}}, std::string(6, '\1'), "EXTR", 10);
}

// `count` must not exceed the length, as the subtraction is unsigned.
std::string WithoutTail(std::string bytes, size_t count) {
  bytes.resize(bytes.size() - count);
  return bytes;
}

std::string CorruptedStream() {
  std::string file = PatchFile(ValidImage());
  // Starts behind the two 4-byte sizes at the front of the file. They stay true, so the damage is
  // met in inflating and not in reading. XOR with a nonzero value changes each byte it touches.
  for (size_t i = 10; i < file.size(); i += 3)
    file[i] = static_cast<char>(file[i] ^ 0x5A);
  return file;
}

// In this table the streaming result tells how far the applier got: -1 for the patch file, -3 for
// the old file, -2 for the image header, -8 and -9 for a block offset beyond the image, -12 for
// the triples. Rows from -8 on expect a new file to be left behind. The code is written for a
// missing patch file, where it is the Windows error, with -8 and -9, where it is 0, and with -12,
// where -1 to -5 name the failing step.
std::vector<CorruptCase> Cases() {
  const std::string valid = PatchFile(ValidImage());
  // The true inflated length, which the two raw size rows miss by one in either direction.
  const int valid_length = static_cast<int>(ValidImage().size());
  auto image_case = [](const char* name, const std::string& image, int result, int code,
                       bool leaves_new, const std::string& text) {
    // The image is wrapped in a patch file with true sizes and both input files exist, so a
    // refusal can come from the image alone.
    return CorruptCase{name, PatchFile(image), false, false, result, code, leaves_new, text};
  };
  // Block offsets are sums that start with the 32-byte header. A control length of 1000 puts the
  // diff block at 32 + 1000 = 1032; 24 control bytes and 1000 diff bytes put the extra block at 32
  // + 24 + 1000 = 1056. With 0x7FFFFFF0 in their place the sums are 2147483664 and 2147483688,
  // which the expected texts must show unwrapped. The rows with high bytes have plausible low
  // halves: 0x10000000A cut to 32 bits would read as 10. Rows that fail in reading the patch file
  // expect no text.
  std::vector<CorruptCase> cases = {
      // Reading the patch file.
      {"missing_patch_file", "", true, false, -1, ERROR_FILE_NOT_FOUND, false, ""},
      {"empty_patch_file", "", false, false, -1, kUntouched, false, ""},
      {"sizes_cut_short", std::string("\x10\0\0\0\x08\0", 6), false, false, -1, kUntouched, false,
       ""},
      {"stream_cut_short", WithoutTail(valid, 5), false, false, -1, kUntouched, false, ""},
      {"corrupt_stream", CorruptedStream(), false, false, -1, kUntouched, false, ""},
      {"raw_size_above_inflated_length", PatchFile(ValidImage(), valid_length + 1), false, false,
       -1, kUntouched, false, ""},
      {"raw_size_below_inflated_length", PatchFile(ValidImage(), valid_length - 1), false, false,
       -1, kUntouched, false, ""},
      {"missing_old_file", valid, false, true, -3, kUntouched, false, "old file: {old}"},
      // The image header.
      image_case("bad_magic", ImageWithHeader(Number(0), Number(0), Number(0), "", "BSDIFF40"), -2,
                 kUntouched, false, kCorrupt),
      image_case("short_image", std::string("BSDIFN40") + Number(0) + Number(0), -2, kUntouched,
                 false, "fread({patch})"),
      image_case("negative_control_length", ImageWithHeader(Number(-24), Number(0), Number(0), ""),
                 -2, kUntouched, false, kCorrupt),
      image_case("negative_diff_length", ImageWithHeader(Number(0), Number(-1), Number(0), ""), -2,
                 kUntouched, false, kCorrupt),
      image_case("negative_new_size", ImageWithHeader(Number(0), Number(0), Number(-10), ""), -2,
                 kUntouched, false, kCorrupt),
      image_case("control_block_beyond_image",
                 ImageWithHeader(Number(1000), Number(0), Number(10), Triples({{0, 10, 0}})), -8, 0,
                 true, "fseeko(patchfile, 1032)bapatch failed:"),
      image_case("diff_block_beyond_image",
                 ImageWithHeader(Number(24), Number(1000), Number(10), Triples({{10, 0, 0}})), -9,
                 0, true, "fseeko(patchfile, 1056)bapatch failed:"),
      // The triples and the blocks they point into. Each image holds enough
      // bytes for its new size, so the in-memory applier gets to its loop.
      image_case("control_cut_short",
                 ImageWithHeader(Number(0), Number(0), Number(10), Number(4) + "ab"), -12, -1, true,
                 kCorruptThenFailed),
      image_case("endless_empty_triples",
                 Image(std::vector<TripleValues>(500, {0, 0, 0}), std::string(10, '\0'), "", 10),
                 -12, -1, true, kCorruptThenFailed),
      image_case("negative_diff_run", Image({{-1, 0, 0}}, "", std::string(10, 'e'), 10), -12, -2,
                 true, kCorruptThenFailed),
      image_case("negative_extra_run", Image({{0, -1, 0}}, "", std::string(10, 'e'), 10), -12, -2,
                 true, kCorruptThenFailed),
      image_case("diff_run_beyond_new_size", Image({{20, 0, 0}}, std::string(20, '\0'), "", 10),
                 -12, -2, true, kCorruptThenFailed),
      image_case("extra_run_beyond_new_size",
                 Image({{5, 20, 0}}, std::string(5, '\0'), std::string(20, 'e'), 10), -12, -4, true,
                 kCorruptThenFailed),
      image_case("truncated_diff_block",
                 Image({{100, 0, 0}}, std::string(40, '\0'), std::string(50, 'e'), 100), -12, -3,
                 true, kCorruptThenFailed),
      image_case("truncated_extra_block",
                 Image({{0, 100, 0}}, std::string(50, '\0'), std::string(60, 'e'), 100), -12, -5,
                 true, kCorruptThenFailed),
      // Hostile numbers and sizes.
      {"raw_size_near_2^32", PatchFile(ValidImage(), 0xFFFFFFF0), false, false, -1, kUntouched,
       false, ""},
      {"compressed_size_near_2^32", PatchFile(ValidImage(), -1, 0xFFFFFFF0), false, false, -1,
       kUntouched, false, ""},
      image_case("control_length_near_2^31",
                 ImageWithHeader(Number(0x7FFFFFF0), Number(0), Number(10), Triples({{0, 10, 0}})),
                 -8, 0, true, "fseeko(patchfile, 2147483664)bapatch failed:"),
      // 32 + 24 + 0x7FFFFFF0 does not fit a signed 32-bit offset.
      image_case("block_offsets_overflow_32_bits",
                 ImageWithHeader(Number(24), Number(0x7FFFFFF0), Number(10),
                                 Triples({{10, 0, 0}}) + std::string(10, '\0')),
                 -9, 0, true, "fseeko(patchfile, 2147483688)bapatch failed:"),
      image_case("new_size_with_high_bytes",
                 ImageWithHeader(Number(24), Number(10), RawNumber(0x10000000Aull),
                                 Triples({{10, 0, 0}}) + std::string(10, '\0')),
                 -2, kUntouched, false, kCorrupt),
      image_case("control_length_with_high_bits",
                 ImageWithHeader(RawNumber(0x0100000000000018ull), Number(0), Number(0), ""), -2,
                 kUntouched, false, kCorrupt),
      image_case("number_of_2^31",
                 ImageWithHeader(Number(0), RawNumber(0x80000000ull), Number(0), ""), -2,
                 kUntouched, false, kCorrupt),
      // A 32-bit reader sees x = 4 here and builds a plausible file.
      image_case("diff_run_with_high_bytes",
                 ImageWithHeader(Number(24), Number(4), Number(4),
                                 RawNumber(0x100000004ull) + Number(0) + Number(0) + "abcd"),
                 -12, -2, true, kCorruptThenFailed),
      image_case("old_seek_with_high_bytes",
                 ImageWithHeader(Number(48), Number(4), Number(4),
                                 Number(2) + Number(0) + RawNumber(0x1000000000ull) +
                                     Triples({{2, 0, 0}}) + "abcd"),
                 -12, -2, true, kCorruptThenFailed),
      // Every new byte must come out of the image: 2 GiB cannot.
      image_case("new_size_beyond_the_image",
                 Image({{0x7FFFFFFF, 0, 0}}, std::string(16, '\0'), "", 0x7FFFFFFF), -12, -3, true,
                 kCorrupt),
  };
  return cases;
}

// Fills in the paths, which are known only once the row's temporary directory exists. Text without
// a placeholder comes back unchanged.
std::string Expand(std::string text, const std::string& patch, const std::string& old) {
  for (auto [key, value] : {std::make_pair("{patch}", patch), std::make_pair("{old}", old)}) {
    // Finds the first occurrence alone, so a text may hold each placeholder once.
    size_t at = text.find(key);
    if (at != std::string::npos)
      text.replace(at, std::string(key).size(), value);
  }
  return text;
}

// Runs each row through four entries: streaming and in memory, each with wide and narrow paths.
// The two forms of an applier must agree on result and text.
TEST(CorruptPatches, RefusedWithTheirCodesAndTexts) {
  for (const CorruptCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // A new directory for each row, so a file left behind by one row cannot satisfy or upset the
    // checks of the next.
    test::TempDir temp;
    const std::wstring old_path = temp.Join(L"old file"), patch_path = temp.Join(L"the.patch");
    if (!c.old_missing)
      WriteWholeFile(old_path, kOld);
    if (!c.patch_missing)
      WriteWholeFile(patch_path, c.patch_file);

    // Each call gets its own output name. Rows that leave a partial file would otherwise make the
    // later existence checks meaningless.
    const std::wstring streamed_w = temp.Join(L"streamed-w"), streamed_a = temp.Join(L"streamed-a");
    int code = kUntouched;
    EXPECT_EQ(c.streaming_result, ApplyPatchStreamingW(old_path.c_str(), streamed_w.c_str(),
                                                       patch_path.c_str(), &code));
    EXPECT_EQ(c.streaming_code, code);
    EXPECT_EQ(c.streaming_leaves_new_file, FileExists(streamed_w));
    // Set back, or a value written by the wide call could pass for one written by the narrow call.
    code = kUntouched;
    EXPECT_EQ(c.streaming_result,
              ApplyPatchStreamingA(Narrow(old_path).c_str(), Narrow(streamed_a).c_str(),
                                   Narrow(patch_path).c_str(), &code));
    EXPECT_EQ(c.streaming_code, code);

    const std::string expected_text =
        Expand(c.in_memory_text, Narrow(patch_path), Narrow(old_path));
    const std::wstring memory_w = temp.Join(L"memory-w"), memory_a = temp.Join(L"memory-a");
    // The in-memory applier reports its reason on stdout. Each call has its own capture, since
    // gtest allows one at a time, and the text must match in full.
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, ApplyPatchInMemoryW(old_path.c_str(), memory_w.c_str(), patch_path.c_str()));
    EXPECT_EQ(expected_text, testing::internal::GetCapturedStdout());
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, ApplyPatchInMemoryA(Narrow(old_path).c_str(), Narrow(memory_a).c_str(),
                                      Narrow(patch_path).c_str()));
    EXPECT_EQ(expected_text, testing::internal::GetCapturedStdout());
    // Holds for all rows, also those where the streaming applier leaves a partial file.
    EXPECT_FALSE(FileExists(memory_w));
    EXPECT_FALSE(FileExists(memory_a));
    // Nothing the appliers did may touch the old file.
    if (!c.old_missing) {
      EXPECT_EQ(kOld, ReadWholeFile(old_path));
    }
  }
}

// Tests the reading step alone, where the causes that the appliers report together as -1 have
// separate codes.
TEST(CorruptPatches, ReadPatchFileCodes) {
  const std::string valid = PatchFile(ValidImage());
  // The file starts with the raw size and the compressed size, four bytes each: 2 bytes end inside
  // the first, 5 bytes inside the second. A compressed size beyond the file counts as a short
  // stream, while a wrong raw size shows up as an inflate failure. The row for 100 bytes claims
  // 100 * 1032 * 2 = 206400, more than deflate's greatest expansion of about 1032 to 1 could give
  // from so short a stream.
  struct {
    const char* name;
    std::string bytes;
    int result;
  } cases[] = {
      {"valid", valid, kReadOk},
      {"raw size cut short", std::string("\x10\0", 2), kReadRawSizeShort},
      {"compressed size cut short", std::string("\x10\0\0\0\x08", 5), kReadCompressedSizeShort},
      {"stream cut short", WithoutTail(valid, 1), kReadCompressedShort},
      {"compressed size near 2^32", PatchFile(ValidImage(), -1, 0xFFFFFFF0), kReadCompressedShort},
      {"raw size near 2^32", PatchFile(ValidImage(), 0xFFFFFFF0), kReadInflateFailed},
      {"raw size too large for the stream", PatchFile(std::string(100, 'a'), 100 * 1032 * 2),
       kReadInflateFailed},
      {"longer than declared", PatchFile(ValidImage(), 3), kReadInflateFailed},
      {"corrupt stream", CorruptedStream(), kReadInflateFailed},
  };
  test::TempDir temp;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::wstring path = temp.Join(L"p");
    WriteWholeFile(path, c.bytes);
    // Opened without sharing, so the handle has to be closed before the next row writes the same
    // path again.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    std::unique_ptr<uint8_t[]> image;
    // A length no read can produce; finding it afterwards shows that a failed read left the output
    // alone.
    int length = -5;
    EXPECT_EQ(c.result, ReadPatchFile(file, &image, &length));
    CloseHandle(file);
    if (c.result == kReadOk) {
      // Must stop the test on a mismatch: the next line reads `length` bytes from the image.
      ASSERT_EQ(static_cast<int>(ValidImage().size()), length);
      EXPECT_EQ(ValidImage(), std::string(reinterpret_cast<char*>(image.get()), length));
    } else {
      EXPECT_EQ(nullptr, image.get());
      EXPECT_EQ(-5, length);
    }
  }
}

// Measures in two ways: the probe sees the largest single request to operator new, and the
// committed bytes of the process also cover memory obtained by other means.
TEST(CorruptPatches, HostileSizesCostNoLargeAllocation) {
  test::TempDir temp;
  const std::wstring old_path = temp.Join(L"old"), patch_path = temp.Join(L"p");
  const std::wstring new_path = temp.Join(L"new");
  WriteWholeFile(old_path, kOld);
  const uint64_t usage_before = binpatch_test::CommittedBytes();
  // The peak does not fall again, so earlier tests may already have raised it above what this one
  // allows.
  const uint64_t peak_before = binpatch_test::PeakCommittedBytes();
  // The rows overstate, in turn, the raw size (twice), the compressed size and the new size; the
  // last adds a control length that reaches past the image.
  const std::string hostile[] = {
      PatchFile(ValidImage(), 0xFFFFFFF0),
      PatchFile(ValidImage(), 0x7FFFFFFF),
      PatchFile(ValidImage(), -1, 0xFFFFFFF0),
      PatchFile(Image({{0x7FFFFFFF, 0, 0}}, std::string(16, '\0'), "", 0x7FFFFFFF)),
      // Blocks that start past the image, with a new size no image supplies.
      PatchFile(ImageWithHeader(Number(0x7FFFFFF0), Number(0), Number(0x7FFFFFFF),
                                Triples({{0, 10, 0}}))),
  };
  // The work buffers are the most either applier may ask for at once.
  constexpr size_t kLargestWorkBuffer = 52428800;
  // Keeps the refusal messages out of the test output. The text is dropped below, as the table
  // test checks it.
  testing::internal::CaptureStdout();
  for (size_t row = 0; row < std::size(hostile); ++row) {
    WriteWholeFile(patch_path, hostile[row]);
    int code = 0;
    // Reset directly before the call, because writing the patch file may itself allocate through
    // the probed operators.
    test::ResetLargestAllocation();
    // Any refusal will do here; the exact codes belong to the table test.
    EXPECT_NE(0,
              ApplyPatchStreamingW(old_path.c_str(), new_path.c_str(), patch_path.c_str(), &code));
    EXPECT_LE(test::LargestAllocation(), kLargestWorkBuffer) << "streaming, row " << row;
    test::ResetLargestAllocation();
    EXPECT_EQ(-1, ApplyPatchInMemoryW(old_path.c_str(), new_path.c_str(), patch_path.c_str()));
    EXPECT_LE(test::LargestAllocation(), kLargestWorkBuffer) << "in memory, row " << row;
  }
  testing::internal::GetCapturedStdout();
  // The streaming applier may take its two work buffers; nothing may grow
  // with the sizes the file claims.
  const uint64_t allowed = usage_before + 2 * 52428800ull + 32 * 1024 * 1024;
  // The allowance is the usage at the start plus two buffers of 50 MiB and 32 MiB of slack, 132
  // MiB in all. The old peak takes its place when it was already higher.
  EXPECT_LE(binpatch_test::PeakCommittedBytes(), std::max(peak_before, allowed));
}

// The patch and the old file are valid here, so the output path is the sole reason to fail.
TEST(CorruptPatches, NewFileThatCannotBeCreated) {
  test::TempDir temp;
  const std::wstring old_path = temp.Join(L"old"), patch_path = temp.Join(L"p");
  const std::wstring new_path = temp.Join(L"locked");
  WriteWholeFile(old_path, kOld);
  WriteWholeFile(patch_path, PatchFile(ValidImage()));
  // Held without sharing until both appliers have run, so neither can open the path for writing.
  HANDLE lock = CreateFileW(new_path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, lock);

  int code = kUntouched;
  EXPECT_EQ(-4,
            ApplyPatchStreamingW(old_path.c_str(), new_path.c_str(), patch_path.c_str(), &code));
  // The result alone reports this failure; the code stays as it was.
  EXPECT_EQ(kUntouched, code);
  // The old file was closed again: it opens without sharing.
  HANDLE old_file =
      CreateFileW(old_path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(INVALID_HANDLE_VALUE, old_file);
  // Needed before the next call: an unshared handle would keep the in-memory applier from reading
  // the old file.
  CloseHandle(old_file);

  testing::internal::CaptureStdout();
  EXPECT_EQ(-1, ApplyPatchInMemoryW(old_path.c_str(), new_path.c_str(), patch_path.c_str()));
  EXPECT_EQ("failed to write new file: " + Narrow(new_path),
            testing::internal::GetCapturedStdout());
  CloseHandle(lock);

  // The same file as old and new cannot be streamed: it is open already.
  code = kUntouched;
  EXPECT_EQ(-4,
            ApplyPatchStreamingW(old_path.c_str(), old_path.c_str(), patch_path.c_str(), &code));
  // The refused attempt must not have emptied the old file while trying to create the new one.
  EXPECT_EQ(kOld, ReadWholeFile(old_path));
}

// Calls the core directly, without files, to reach arguments that contradict the image.
TEST(CorruptPatches, InMemoryCoreChecksTheGivenNewSize) {
  const std::string image = ValidImage();
  uint8_t out[16];
  testing::internal::CaptureStdout();
  // The image records a new size of 10, so 9 is refused, though the buffer of 16 has room for
  // either.
  EXPECT_EQ(-1, PatchInMemory(reinterpret_cast<const uint8_t*>(kOld.data()), 64, out, 9,
                              reinterpret_cast<const uint8_t*>(image.data()), image.size()));
  // 20 bytes are fewer than the 32 of the header. The refusal comes before the old data is needed,
  // so null with length 0 will do.
  EXPECT_EQ(-1,
            PatchInMemory(nullptr, 0, out, 10, reinterpret_cast<const uint8_t*>(image.data()), 20));
  // One capture holds both messages in call order; the first ends with a newline, the second does
  // not.
  EXPECT_EQ("Corrupt param of newsize\nfread(patchfile)", testing::internal::GetCapturedStdout());
}

TEST(HostileOffsets, OldPositionsBeyondThe32BitRangeAddNothing) {
  // After two seeks of 2^31 - 1 the old position is about 2^32 (or -2^32):
  // cut to 32 bits it would land inside the old file again.
  const std::string diff = "\x01\x02\x03\x04\x05\x06";
  // Going forward, the position is 1 + 2147483647 = 2^31 after the first triple and 2^32 after the
  // second, whose low 32 bits are 0. Going back, it is -2147483646 and then -4294967292, whose low
  // 32 bits are 4. Both would fall inside the 64 old bytes. Each seek by itself fits 32 bits, so
  // neither is refused as a number.
  for (int64_t seek : {0x7FFFFFFFll, -0x7FFFFFFFll}) {
    SCOPED_TRACE(seek);
    test::TempDir temp;
    const std::wstring old_path = temp.Join(L"old"), patch_path = temp.Join(L"p");
    WriteWholeFile(old_path, kOld);
    WriteWholeFile(patch_path,
                   PatchFile(Image({{1, 0, seek}, {1, 0, seek}, {4, 0, 0}}, diff, "", 6)));
    // The first byte alone is read at old position 0 and becomes 'p'. The other five lie outside
    // the old file, so their diff bytes come out unchanged.
    const std::string expected = std::string(1, static_cast<char>('o' + 1)) + diff.substr(1);

    int code = kUntouched;
    const std::wstring streamed = temp.Join(L"streamed"), in_memory = temp.Join(L"in-memory");
    // Positions outside the old file are no error: the patch still succeeds.
    EXPECT_EQ(0,
              ApplyPatchStreamingW(old_path.c_str(), streamed.c_str(), patch_path.c_str(), &code));
    EXPECT_EQ(expected, ReadWholeFile(streamed));
    EXPECT_EQ(0, ApplyPatchInMemoryW(old_path.c_str(), in_memory.c_str(), patch_path.c_str()));
    EXPECT_EQ(expected, ReadWholeFile(in_memory));
  }
}

// Runs both cores over the same images and expects them to agree on what is acceptable.
TEST(HostileOffsets, CoresStayInsideGuardedBuffers) {
  // Runs that end exactly at the image end, and one byte beyond it: a read
  // past the image or a write past the new buffer faults on the guard page.
  struct {
    const char* name;
    // The first image supplies exactly 3 + 2 = 5 bytes, and its final seek of -100 has no effect
    // because no run follows. The next two ask for one byte more than their block holds. The last
    // yields one of two bytes and then lacks a whole second triple.
    std::string image;
    int64_t new_size;
    bool ok;
  } cases[] = {
      {"runs end at the image end", Image({{3, 2, -100}}, "abc", "de", 5), 5, true},
      {"diff run one byte too long", Image({{4, 0, 0}}, "abc", "", 4), 4, false},
      {"extra run one byte too long", Image({{0, 3, 0}}, "", "de", 3), 3, false},
      {"triple cut at the image end", Image({{1, 0, 0}}, "a", "", 2), 2, false},
  };
  test::TempDir temp;
  const std::wstring old_path = temp.Join(L"old"), new_path = temp.Join(L"new");
  WriteWholeFile(old_path, kOld);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Sized exactly to their contents, so that the first byte beyond the end lies on the guard
    // page.
    binpatch_test::GuardedBuffer image(c.image), old_bytes(kOld),
        new_bytes(static_cast<size_t>(c.new_size));
    testing::internal::CaptureStdout();
    EXPECT_EQ(c.ok ? 0 : -1, PatchInMemory(old_bytes.data(), 64, new_bytes.data(), c.new_size,
                                           image.data(), image.size()));
    testing::internal::GetCapturedStdout();

    HANDLE old_file =
        CreateFileW(old_path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // CREATE_ALWAYS empties what the previous row left under the same name.
    HANDLE new_file = CreateFileW(new_path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, 0, nullptr);
    // Reads from the same guarded bytes, so the streaming core is held to the image end as well.
    MemoryPatchImage memory_image(image.data(), image.size());
    int detail = 0;
    EXPECT_EQ(c.ok ? 0 : -12,
              PatchStreaming(old_file, 64, new_file, c.new_size, memory_image, &detail));
    // Both handles are unshared and must be closed before the new file is read back and before the
    // next row opens the paths.
    CloseHandle(old_file);
    CloseHandle(new_file);
    if (c.ok) {
      // For the valid image the two cores must produce the same bytes; after a refusal the
      // contents are not compared.
      EXPECT_EQ(new_bytes.str(), ReadWholeFile(new_path));
    }
  }
}

}  // namespace
}  // namespace binpatch
