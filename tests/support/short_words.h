// Paragraphs of short words for the tests that weigh wrapping: Latin letters
// in words of one to five, one blank apart, made from a seed so that texts
// of another seed share no line a cache could keep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace test {

// `bytes` bytes (ASCII, so as many characters) of short words for `salt`;
// it neither starts nor ends with a blank.
inline std::string ShortWords(size_t bytes, uint32_t salt) {
  std::string text;
  uint32_t state = 2166136261u ^ salt;
  while (text.size() < bytes) {
    state = state * 1103515245u + 12345u;
    const size_t length = 1 + (state >> 16) % 5;
    if (!text.empty())
      text.push_back(' ');
    for (size_t i = 0; i < length; ++i) {
      state = state * 1103515245u + 12345u;
      text.push_back(static_cast<char>('a' + (state >> 16) % 26));
    }
  }
  text.resize(bytes);
  if (text.back() == ' ')
    text.back() = 'x';
  return text;
}

}  // namespace test
