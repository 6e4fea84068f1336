/*
 * Gives the body builders their JSON writing, ASCII lower-casing and fixed three-decimal number
 * texts.
 */
#include "app/analytics/analytics_text.h"

#include <stdio.h>

#include <memory>
#include <sstream>

namespace AnalyticsText {
namespace {

// Both callers scale down first, so a 64-bit count leaves at most 13 digits before the point and
// fits the buffer.
std::string Format3(double value) {
  char text[64];
  snprintf(text, sizeof(text), "%.3f", value);
  return text;
}

}  // namespace

std::string WriteCompactJson(const Json::Value& body) {
  Json::StreamWriterBuilder builder;
  builder["emitUTF8"] = true;
  // With an empty indentation the writer also drops line breaks and the blanks around colons.
  builder["indentation"] = "";
  std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
  std::ostringstream out;
  writer->write(body, &out);
  return out.str();
}

std::string LowerAscii(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string MebibytesPerSecond(int64_t bytes_per_second) {
  // For example, 1572864 bytes per second gives "1.500".
  return Format3(static_cast<float>(bytes_per_second) * (1.0f / 1048576.0f));
}

std::string Gibibytes(uint64_t bytes) {
  return Format3(static_cast<float>(bytes) * (1.0f / 1073741824.0f));
}

}  // namespace AnalyticsText
