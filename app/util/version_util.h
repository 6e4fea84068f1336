// Reading the game's version texts "a_b_c" (three decimal numbers joined by
// "_") into numbers for comparison.
//
// Stateless; safe on any thread.
#pragma once

#include <string>

namespace VersionUtil {

// Splits `version` at "_" and reads the three numbers. The outs follow the
// order in which versions are compared: `first` gets a, `third_part` gets c and
// `second_part` gets b. Each piece is a base-10 signed 32-bit number, leading
// blanks skipped and anything after the digits ignored. False (all outs 0)
// when there are not exactly three pieces, or a piece does not start with a
// number or its number does not fit.
bool Parse(const std::string& version, int* first, int* third_part, int* second_part);

}  // namespace VersionUtil
