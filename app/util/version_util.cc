/*
 * Reads version texts of three numbers joined by "_": StrUtil splits the text and each piece is
 * read as a range-checked int. The outputs are zeroed first and set only when all three pieces
 * could be read, so a failure leaves zeros.
 */
#include "app/util/version_util.h"

#include <stdint.h>

#include <vector>

#include "app/util/str_util.h"

namespace VersionUtil {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Like strtol in base 10, but independent of the locale and failing instead of
// clamping when the number does not fit.
bool ReadNumber(const std::string& text, int* number) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i]))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size() || text[i] < '0' || text[i] > '9')
    return false;
  int64_t value = 0;
  // Stops at the first character that is not a digit, so "12abc" reads as 12.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Checked per digit so `value` cannot overflow however long the text is. 2147483648 passes
    // because it is valid after a minus sign; the test after the loop rejects it without one.
    if (value > static_cast<int64_t>(INT32_MAX) + 1)
      return false;
  }
  if (negative)
    value = -value;
  if (value > INT32_MAX || value < INT32_MIN)
    return false;
  *number = static_cast<int>(value);
  return true;
}

}  // namespace

// The third part comes before the second in the argument list: "1_2_3" sets `first` to 1,
// `second_part` to 2 and `third_part` to 3.
bool Parse(const std::string& version, int* first, int* third_part, int* second_part) {
  *first = *third_part = *second_part = 0;
  std::vector<std::string> parts;
  if (StrUtil::SplitA(version, "_", &parts) != 3)
    return false;
  int a, b, c;
  if (!ReadNumber(parts[0], &a) || !ReadNumber(parts[1], &b) || !ReadNumber(parts[2], &c))
    return false;
  *first = a;
  *third_part = c;
  *second_part = b;
  return true;
}

}  // namespace VersionUtil
