// The time texts of analytics events (UTC date and time of the system clock)
// and the remaining-time text of the download page.
//
// Stateless; safe on any thread.
#pragma once

#include <windows.h>

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace TimeUtil {

// "YYYY-MM-DD" and "hh:mm:ss" of `time`.
void FormatDateTime(const SYSTEMTIME& time, std::string* date, std::string* clock);

// The current UTC date and time texts. Always true.
bool GetDateTime(std::string* date, std::string* clock);

// "hh:mm:ss" of a count of seconds; hours are not limited to 24. Negative
// counts are shown as 0.
std::wstring FormatDuration(int32_t seconds);

// The same into `buffer` of `capacity` characters (terminator included).
// Returns the number of characters written, or 0 (buffer holding an empty
// text when it has room for one) when the text does not fit.
int FormatDuration(int32_t seconds, wchar_t* buffer, size_t capacity);

}  // namespace TimeUtil
