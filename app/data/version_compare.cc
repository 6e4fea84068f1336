/*
 * Ranks version texts by their numbers and turns the outcome into the result codes of the update
 * flows. Both public functions parse every text they compare through ParseParts and leave the
 * ranking to Order, so the precedence is fixed in one place.
 */
#include "app/data/version_compare.h"

#include "app/util/version_util.h"

namespace VersionUtil {
namespace {

struct Parts {
  int first = 0;   // part a
  int third = 0;   // part c
  int second = 0;  // part b
};

bool ParseParts(const std::string& text, Parts* parts) {
  // Parse delivers the parts in the order a, c, b; swapping the last two pointers would swap their
  // precedence.
  return Parse(text, &parts->first, &parts->third, &parts->second);
}

// For "1_5_2" against "1_3_4" part a ties and part c decides, 2 below 4, so the result is -1
// although part b is larger.
int Order(const Parts& a, const Parts& b) {
  if (a.first != b.first)
    return a.first < b.first ? -1 : 1;
  if (a.third != b.third)
    return a.third < b.third ? -1 : 1;
  if (a.second != b.second)
    return a.second < b.second ? -1 : 1;
  return 0;
}

}  // namespace

int32_t Compare(const std::string& candidate,
                const std::string& current,
                const std::string& expected) {
  if (candidate.empty())
    return kNoCandidate;
  if (current.empty())
    return kNoCurrent;
  Parts candidate_parts, current_parts;
  if (!ParseParts(candidate, &candidate_parts))
    return kBadCandidate;
  if (!ParseParts(current, &current_parts))
    return kBadCurrent;
  if (!expected.empty()) {
    Parts expected_parts;
    if (!ParseParts(expected, &expected_parts))
      return kBadExpected;
    // When expected equals current it adds no condition. Otherwise the candidate must equal
    // expected, and must still be newer than current below: candidate and expected "1_0_0" with
    // current "2_0_0" end in kCandidateNotNewer.
    if (Order(expected_parts, current_parts) != 0) {
      int order = Order(candidate_parts, expected_parts);
      if (order < 0)
        return kCandidateBelowExpected;
      if (order > 0)
        return kCandidateAboveExpected;
    }
  }
  return Order(candidate_parts, current_parts) > 0 ? kCandidateNewer : kCandidateNotNewer;
}

int CompareParsed(const std::string& a, const std::string& b, bool* both_parsed) {
  Parts a_parts, b_parts;
  *both_parsed = ParseParts(a, &a_parts) && ParseParts(b, &b_parts);
  // 0 stands for equal and for unparsed alike, so callers have to look at `both_parsed` first.
  return *both_parsed ? Order(a_parts, b_parts) : 0;
}

}  // namespace VersionUtil
