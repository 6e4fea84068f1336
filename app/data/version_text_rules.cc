/*
 * Checks a version text in a single pass, one digit run and one joiner at a time, and leaves the
 * number of runs to the last line.
 */
#include "app/data/version_text_rules.h"

#include <stdint.h>

namespace VersionUtil {
namespace {

constexpr size_t kMaxRunDigits = 10;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Testing after each digit keeps the 64-bit value from overflowing: 2147483647 passes, 2147483648
// fails.
bool RunFitsInt32(const std::string& run) {
  int64_t value = 0;
  for (char c : run) {
    value = value * 10 + (c - '0');
    if (value > INT32_MAX)
      return false;
  }
  return true;
}

}  // namespace

bool IsVersionText(const std::string& version, VersionForm form) {
  const bool game = form == VersionForm::kGame;
  size_t runs = 0;
  size_t i = 0;
  // With "<=" the loop also runs at the end of the text, so an empty text or a trailing joiner, as
  // in "1_2_", meets a run of length 0 and fails.
  while (i <= version.size()) {
    size_t start = i;
    while (i < version.size() && IsDigit(version[i]))
      ++i;
    size_t length = i - start;
    if (length == 0 || length > kMaxRunDigits)
      return false;
    if (game && !RunFitsInt32(version.substr(start, length)))
      return false;
    ++runs;
    if (i == version.size())
      break;
    char joiner = version[i];
    if (joiner != '_' && (game || joiner != '.'))
      return false;
    ++i;
  }
  return game ? runs == 3 : runs >= 1 && runs <= 4;
}

}  // namespace VersionUtil
