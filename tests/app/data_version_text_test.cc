/*
 * Table-driven checks of how version texts are compared, shown to the player and accepted as
 * input. Each test walks its rows and calls one function, and a failing row prints its input, so a
 * new case needs just a new row. The rows share no state and can stand in any order.
 */
#include <gtest/gtest.h>

#include "app/data/display_version.h"
#include "app/data/version_compare.h"
#include "app/data/version_text_rules.h"

namespace VersionUtil {
namespace {

struct CompareCase {
  const char* candidate;
  const char* current;
  // Empty asks for no particular version, and so does a version equal to the current one.
  const char* expected;
  int32_t result;
};

// The first number weighs most, then the third, then the second: 10077_5_3 beats 10077_9_2 because
// 3 > 2 settles it before 5 and 9 are looked at. A missing candidate is reported ahead of other
// problems, as the row with an empty current and a malformed expected version shows.
TEST(VersionCompare, Table) {
  const CompareCase cases[] = {
      // Part c decides before part b.
      {"10077_5_3", "10077_9_2", "", kCandidateNewer},
      {"10077_9_2", "10077_5_3", "", kCandidateNotNewer},
      {"10077_1_2", "10077_1_2", "", kCandidateNotNewer},
      {"10078_0_0", "10077_9_9", "", kCandidateNewer},
      {"10077_2_2", "10077_1_2", "", kCandidateNewer},
      // An expected version other than the current one must be met exactly.
      {"10078_0_0", "10077_0_0", "10079_0_0", kCandidateBelowExpected},
      {"10080_0_0", "10077_0_0", "10079_0_0", kCandidateAboveExpected},
      {"10079_0_0", "10077_0_0", "10079_0_0", kCandidateNewer},
      {"10078_0_0", "10077_0_0", "10077_0_0", kCandidateNewer},
      // Equal by value counts as equal to the current version.
      {"10078_0_0", "10077_0_0", "10077_00_0", kCandidateNewer},
      {"", "10077_0_0", "", kNoCandidate},
      {"", "", "x", kNoCandidate},
      {"10077_0_0", "", "", kNoCurrent},
      {"10077_0", "10077_0_0", "", kBadCandidate},
      {"a_b_c", "10077_0_0", "", kBadCandidate},
      {"10077_0_0", "1.0.0", "", kBadCurrent},
      {"10077_0_0", "1_2_", "", kBadCurrent},
      {"10078_0_0", "10077_0_0", "1_2", kBadExpected},
      {"99999999999_0_0", "10077_0_0", "", kBadCandidate},
  };
  for (const CompareCase& c : cases) {
    EXPECT_EQ(c.result, Compare(c.candidate, c.current, c.expected))
        << c.candidate << " / " << c.current << " / " << c.expected;
  }
}

// The first number is cut into decimal pairs from the right, and the third number goes before the
// second: 1020304_12_345 gives 1, 02, 03, 04, then 345 and 12. The top pair is dropped when zero,
// the lower three stay, so 5 becomes 0.0.5. Text that does not parse comes back unchanged.
TEST(VersionDisplay, Table) {
  const struct {
    const char* version;
    const char* display;
  } cases[] = {
      {"1020304_12_345", "1.2.3.4.345.12"},
      {"20304_7_8", "2.3.4.8.7"},
      {"1010000_1_2", "1.1.0.0.2.1"},
      {"1000000_1_2", "1.0.0.0.2.1"},
      {"100_1_2", "0.1.0.2.1"},
      {"5_1_2", "0.0.5.2.1"},
      {"1.0.0", "1.0.0"},
      {"10077_1", "10077_1"},
      {"1_2_3_4", "1_2_3_4"},
      {"x_1_2", "x_1_2"},
      {"99999999999_1_2", "99999999999_1_2"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.display, MakeDisplayVersion(c.version)) << c.version;
}

// The game form needs three numbers joined by "_", with the first at most 2147483647. The launcher
// form takes one to four numbers with "." or "_" and still accepts 2147483648, but not the eleven
// digits of 12345678901.
TEST(VersionTextRules, Table) {
  const struct {
    const char* text;
    bool game;
    bool launcher;
  } cases[] = {
      {"10077_1_2", true, true},       {"0_0_0", true, true},     {"2147483647_1_2", true, true},
      {"2147483648_1_2", false, true}, {"1.0.0", false, true},    {"1.0.0.7", false, true},
      {"1.0.0.7.8", false, false},     {"7", false, true},        {"1_2", false, true},
      {"1_2_3_4", false, true},        {"", false, false},        {"1__2_3", false, false},
      {"_1_2_3", false, false},        {"1_2_3_", false, false},  {"1_2_3/..", false, false},
      {"1_2_3\\x", false, false},      {"..", false, false},      {" 1_2_3", false, false},
      {"-1_2_3", false, false},        {"1_2_3\n", false, false}, {"12345678901_0_0", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.game, IsVersionText(c.text, VersionForm::kGame)) << c.text;
    EXPECT_EQ(c.launcher, IsVersionText(c.text, VersionForm::kLauncher)) << c.text;
  }
}

}  // namespace
}  // namespace VersionUtil
