#include "app/util/version_util.h"

#include <gtest/gtest.h>

namespace VersionUtil {
namespace {

struct ParseCase {
  const char* text;
  bool ok;
  int first, second_out, third_out;
};

TEST(VersionUtil, Parse) {
  const ParseCase cases[] = {
      // The outs come in comparison order: a, then c, then b.
      {"10080_2_5", true, 10080, 5, 2},
      {"1_0_0", true, 1, 0, 0},
      {" 7_08_9x", true, 7, 9, 8},  // blanks before and text after the digits
      {"-1_2_3", true, -1, 3, 2},
      {"2147483647_0_0", true, 2147483647, 0, 0},
      {"1_2", false, 0, 0, 0},
      {"1_2_3_4", false, 0, 0, 0},
      {"1_2_", false, 0, 0, 0},
      {"1__3", false, 0, 0, 0},
      {"a_1_2", false, 0, 0, 0},
      {"1_2_x", false, 0, 0, 0},
      {"2147483648_0_0", false, 0, 0, 0},  // does not fit: refused, not clamped
      {"1_99999999999999999999_0", false, 0, 0, 0},
      {"", false, 0, 0, 0},
  };
  for (const ParseCase& c : cases) {
    int first = -7, second_out = -7, third_out = -7;
    EXPECT_EQ(c.ok, Parse(c.text, &first, &second_out, &third_out)) << c.text;
    EXPECT_EQ(c.first, first) << c.text;
    EXPECT_EQ(c.second_out, second_out) << c.text;
    EXPECT_EQ(c.third_out, third_out) << c.text;
  }
}

}  // namespace
}  // namespace VersionUtil
