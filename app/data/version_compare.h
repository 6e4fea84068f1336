// Ordering of the game's "a_b_c" version texts, as the update and pre-download
// flows decide whether an offered version is the one to take.
//
// Precedence is part a first, then part c, then part b. Stateless; safe on
// any thread.
#pragma once

#include <stdint.h>

#include <string>

namespace VersionUtil {

// Result of Compare.
enum CompareResult : int32_t {
  kCandidateNewer = 1,           // newer than current (and equal to expected)
  kNoCandidate = 0,              // candidate empty
  kNoCurrent = -1,               // current empty
  kBadCandidate = -2,            // candidate not three numbers
  kBadCurrent = -3,              // current not three numbers
  kBadExpected = -4,             // expected given but not three numbers
  kCandidateAboveExpected = -5,  // expected differs from current; candidate is newer than it
  kCandidateNotNewer = -6,       // candidate older than or equal to current
  kCandidateBelowExpected = -7,  // expected differs from current; candidate is older than it
};

// Compares `candidate` with `current` and, when `expected` is not empty and
// differs from `current`, first with `expected`. A text counts as three
// numbers when VersionUtil::Parse reads it; anything else (a piece without
// digits, a number beyond 32 bits) is reported as not three numbers.
int32_t Compare(const std::string& candidate,
                const std::string& current,
                const std::string& expected);

// Orders two parsed versions by precedence: negative, 0 or positive.
int CompareParsed(const std::string& a, const std::string& b, bool* both_parsed);

}  // namespace VersionUtil
