// A face's 'gasp' table decides whether GDI smooths its text in grey at a
// size; text is placed by the advances of the bitmaps GDI draws, so a wrong
// answer spaces the letters of a whole face unevenly. The table comes from a
// font file: a malformed one must read as no table at all, as GDI reads it.
#include <stdint.h>

#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "ui/render/gasp_table.h"

namespace {

// A table of version `version` with `ranges` as (largest ppem, behaviour).
std::vector<uint8_t> Gasp(uint16_t version,
                          const std::vector<std::pair<uint16_t, uint16_t>>& ranges) {
  std::vector<uint8_t> bytes;
  const auto put = [&bytes](uint16_t value) {
    bytes.push_back(static_cast<uint8_t>(value >> 8));
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
  };
  put(version);
  put(static_cast<uint16_t>(ranges.size()));
  for (const auto& range : ranges) {
    put(range.first);
    put(range.second);
  }
  return bytes;
}

constexpr uint16_t kGridFit = 0x1;
constexpr uint16_t kDoGrey = 0x2;

TEST(GaspTable, GreyFollowsTheFirstRangeReachingTheSize) {
  // Like Tahoma's: grey only when tiny or from 17 px; beyond the last
  // range its behaviour holds.
  const std::vector<uint8_t> table =
      Gasp(1, {{8, kDoGrey}, {16, kGridFit}, {40, kGridFit | kDoGrey}, {60, kGridFit}});
  struct Case {
    int ppem;
    bool grey;
  } const cases[] = {{6, true}, {8, true}, {9, false}, {11, false}, {16, false},
                     {17, true}, {40, true}, {41, false}, {200, false}};
  for (const Case& c : cases)
    EXPECT_EQ(c.grey, ui::GaspAllowsGrey(table.data(), table.size(), c.ppem)) << c.ppem;
  const std::vector<uint8_t> version0 = Gasp(0, {{0xFFFF, kGridFit}});
  EXPECT_FALSE(ui::GaspAllowsGrey(version0.data(), version0.size(), 12));
}

TEST(GaspTable, MissingOrMalformedTableAllowsGrey) {
  const std::vector<uint8_t> no_grey = Gasp(1, {{0xFFFF, kGridFit}});
  ASSERT_FALSE(ui::GaspAllowsGrey(no_grey.data(), no_grey.size(), 12));
  std::vector<uint8_t> many_ranges = no_grey;
  many_ranges[2] = 0xFF;  // 65 281 ranges in 8 bytes
  const std::vector<uint8_t> no_ranges = Gasp(1, {});
  std::vector<uint8_t> version2 = no_grey;
  version2[1] = 2;
  struct Case {
    const char* what;
    const uint8_t* bytes;
    size_t size;
  } const cases[] = {
      {"no table", nullptr, 0},
      {"empty", no_grey.data(), 0},
      {"header cut", no_grey.data(), 3},
      {"range cut", no_grey.data(), no_grey.size() - 1},
      {"more ranges than bytes", many_ranges.data(), many_ranges.size()},
      {"unknown version", version2.data(), version2.size()},
      {"no ranges", no_ranges.data(), no_ranges.size()},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(ui::GaspAllowsGrey(c.bytes, c.size, 12)) << c.what;
}

}  // namespace
