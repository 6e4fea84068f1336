/*
 * Checks number decoding, header offsets and byte addition against bytes built by hand with the
 * helpers in patch_test_util. Each test states its expected result independently of the code it
 * tests, so a shared mistake cannot hide.
 */
#include "update/patch/patch_format.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/update/patch_test_util.h"

namespace binpatch {
namespace {

using binpatch_test::Number;
using binpatch_test::RawNumber;

struct NumberCase {
  const char* name;
  std::string bytes;
  bool ok;
  int64_t value;
};

TEST(PatchFormat, DecodeNumberRefusesWhatOlderReadersTruncated) {
  const NumberCase cases[] = {
      {"zero", Number(0), true, 0},
      {"small", Number(5), true, 5},
      {"negative", Number(-5), true, -5},
      {"largest", Number(0x7FFFFFFF), true, 0x7FFFFFFF},
      {"most negative", Number(-0x7FFFFFFF), true, -0x7FFFFFFF},
      {"negative zero", RawNumber(0x8000000000000000ull), true, 0},
      {"2^31", RawNumber(0x80000000ull), false, 0},
      {"2^32 + 5 (read as 5 by a 32-bit reader)", RawNumber(0x100000005ull), false, 0},
      {"byte 6 set", RawNumber(0x0001000000000001ull), false, 0},
      {"byte 7 low bit set", RawNumber(0x0100000000000001ull), false, 0},
      {"all ones", RawNumber(~0ull), false, 0},
  };
  // The value is compared only for accepted numbers; for a refused one the test makes no demand on
  // what is left in `value`.
  for (const NumberCase& c : cases) {
    int64_t value = 0;
    EXPECT_EQ(c.ok, DecodeNumber(reinterpret_cast<const uint8_t*>(c.bytes.data()), &value))
        << c.name;
    if (c.ok) {
      EXPECT_EQ(c.value, value) << c.name;
    }
  }
}

// Two lengths of 0x7FFFFFFF put the extra block at 4294967326, which 32-bit arithmetic would wrap
// to 30. Only the 32 header bytes exist, so the parser has to accept lengths that reach past the
// data it was given.
TEST(PatchFormat, HeaderBlockStartsUse64BitArithmetic) {
  std::string image = binpatch_test::ImageWithHeader(Number(0x7FFFFFFF), Number(0x7FFFFFFF),
                                                     Number(10), std::string());
  ImageHeader header;
  ASSERT_EQ(HeaderStatus::kOk,
            ParseImageHeader(reinterpret_cast<const uint8_t*>(image.data()), 32, &header));
  EXPECT_EQ(32 + 0x7FFFFFFFll, header.diff_start());
  EXPECT_EQ(32 + 2 * 0x7FFFFFFFll, header.extra_start());
  EXPECT_EQ(0, MaxSuppliedNewSize(header, 32));
}

// The first pair is 0x80 + 0xF0 = 0x170, which must leave 0x70 and carry nothing into the next
// byte.
TEST(PatchFormat, AddOldBytesWrapsEachByteOnItsOwn) {
  // Lengths around the word and block sizes, and bytes whose sums carry.
  for (size_t length : {0u, 1u, 7u, 8u, 9u, 31u, 32u, 33u, 65u, 100u}) {
    std::string dest, old;
    for (size_t i = 0; i < length; ++i) {
      dest.push_back(static_cast<char>(0x80 + i * 37));
      old.push_back(static_cast<char>(0xF0 + i * 11));
    }
    std::string expected = dest;
    for (size_t i = 0; i < length; ++i)
      expected[i] =
          static_cast<char>(static_cast<uint8_t>(expected[i]) + static_cast<uint8_t>(old[i]));
    AddOldBytes(reinterpret_cast<uint8_t*>(&dest[0]), reinterpret_cast<const uint8_t*>(old.data()),
                length);
    EXPECT_EQ(expected, dest) << length;
  }
}

}  // namespace
}  // namespace binpatch
