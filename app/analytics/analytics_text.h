// The text rules every analytics body follows: compact JSON with raw UTF-8,
// members in ascending byte order of their keys, every value a string; the
// byte-wise lower-casing of the texts the tracking service groups by; and
// the speed and size texts of the download statistics.
//
// Stateless; safe on any thread.
#pragma once

#include <stdint.h>

#include <string>

#include <json/json.h>

namespace AnalyticsText {

// `body` (an object of string members) without line breaks, indentation or
// blanks around the separators; non-ASCII characters are written as they are
// (UTF-8), not as escapes.
std::string WriteCompactJson(const Json::Value& body);

// `text` with the ASCII capitals turned into small letters, byte by byte;
// every other byte (UTF-8 sequences included) is kept.
std::string LowerAscii(const std::string& text);

// Bytes per second as mebibytes per second, "%.3f", scaled in single
// precision as the download statistics are.
std::string MebibytesPerSecond(int64_t bytes_per_second);

// Bytes as gibibytes, "%.3f", scaled in single precision.
std::string Gibibytes(uint64_t bytes);

}  // namespace AnalyticsText
