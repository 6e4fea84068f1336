// Code points of a wide string as hex ("0639 0627 "), for failure messages
// of the text tests that read better than the glyphs themselves.
#pragma once

#include <stdio.h>

#include <string>

namespace test {

inline std::string Codes(const std::wstring& text) {
  std::string out;
  char buffer[8];
  for (wchar_t c : text) {
    snprintf(buffer, sizeof(buffer), "%04X ", static_cast<unsigned>(c));
    out += buffer;
  }
  return out;
}

}  // namespace test
