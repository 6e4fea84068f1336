/*
 * Formats clock times and second counts as fixed-pattern text. Both date and duration go through a
 * small stack buffer, and the buffer form of FormatDuration wraps the string form, so the two
 * agree.
 */
#include "app/sys/time_util.h"

#include <stdio.h>
#include <string.h>

namespace TimeUtil {

void FormatDateTime(const SYSTEMTIME& time, std::string* date, std::string* clock) {
  char text[32];
  snprintf(text, sizeof(text), "%4d-%02d-%02d", time.wYear, time.wMonth, time.wDay);
  *date = text;
  snprintf(text, sizeof(text), "%02d:%02d:%02d", time.wHour, time.wMinute, time.wSecond);
  *clock = text;
}

bool GetDateTime(std::string* date, std::string* clock) {
  SYSTEMTIME now;
  GetSystemTime(&now);
  FormatDateTime(now, date, clock);
  return true;
}

// Only the hours grow past two digits: 3661 gives 01:01:01 and 90000 gives 25:00:00. The largest
// count gives 596523:14:07, well inside the buffer.
std::wstring FormatDuration(int32_t seconds) {
  if (seconds < 0)
    seconds = 0;
  char text[32];
  snprintf(text, sizeof(text), "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
           static_cast<int>(seconds % 3600 / 60), static_cast<int>(seconds % 60));
  return std::wstring(text, text + strlen(text));
}

int FormatDuration(int32_t seconds, wchar_t* buffer, size_t capacity) {
  std::wstring text = FormatDuration(seconds);
  if (buffer == nullptr || capacity == 0)
    return 0;
  // The extra one is the terminator: an eight-character text needs a capacity of nine.
  if (text.size() + 1 > capacity) {
    buffer[0] = L'\0';
    return 0;
  }
  text.copy(buffer, text.size());
  buffer[text.size()] = L'\0';
  return static_cast<int>(text.size());
}

}  // namespace TimeUtil
