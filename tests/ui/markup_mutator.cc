/*
 * Damages UTF-8 skin markup in a repeatable way and converts it to the wide text the parser reads.
 * MutateMarkup edits a byte string in place without regard to syntax, WithHostileValues rewrites
 * quoted values only, and Utf8ToWideLenient turns the bytes into UTF-16. Both editing functions
 * draw from a generator the caller owns, so adding, dropping or reordering a single draw changes
 * all that follows for a given seed.
 */
#include "tests/ui/markup_mutator.h"

#include <windows.h>

#include <algorithm>

namespace test {

namespace {

// Fragments that steer the parser into its branches.
const char* const kTokens[] = {"<",
                               ">",
                               "/>",
                               "</",
                               "\"",
                               "=",
                               "&",
                               "&amp;",
                               "&lt",
                               "<!",
                               "->",
                               "<?",
                               "?>",
                               " ",
                               "\t",
                               "'",
                               "<A>",
                               "</A>",
                               "<A/>",
                               "<!--",
                               "-->",
                               "\xC3",
                               "\xF0\x9F\x98\x80"};

}  // namespace

void MutateMarkup(std::mt19937& random,
                  std::string* bytes,
                  const std::vector<const char*>& extra_tokens) {
  const size_t base_tokens = sizeof(kTokens) / sizeof(kTokens[0]);
  // Treats the two lists as one: with 23 shared tokens, index 23 is extra_tokens[0]. Without
  // extras the modulus below stays at the shared count.
  auto token = [&](size_t index) {
    return index < base_tokens ? kTokens[index] : extra_tokens[index - base_tokens];
  };
  const int edits = 1 + static_cast<int>(random() % 6);
  for (int e = 0; e < edits; ++e) {
    // Drawn again for each edit because the size changes. The empty check avoids a modulo by zero
    // after a truncation to nothing, and position 0 is still valid for an insert.
    const size_t at = bytes->empty() ? 0 : random() % bytes->size();
    switch (random() % 7) {
      case 0:
        if (!bytes->empty())
          (*bytes)[at] = static_cast<char>(random());
        break;
      case 1:
        bytes->insert(at, token(random() % (base_tokens + extra_tokens.size())));
        break;
      case 2:
        // Takes 1 to 12 bytes, cut to what is left after `at`; on an empty string that is 0.
        bytes->erase(at, std::min<size_t>(1 + random() % 12, bytes->size() - at));
        break;
      case 3:
        bytes->resize(at);
        break;
      case 4: {
        // A run of opening tags: deep nesting.
        std::string run;
        const int depth = static_cast<int>(random() % 400);
        for (int i = 0; i < depth; ++i)
          run += "<N>";
        bytes->insert(at, run);
        break;
      }
      case 5: {
        // Duplicate a stretch elsewhere.
        const size_t from = bytes->empty() ? 0 : random() % bytes->size();
        // Copied out before the insert shifts the bytes; substr shortens a stretch that would run
        // past the end.
        const std::string piece = bytes->substr(from, random() % 64);
        bytes->insert(at, piece);
        break;
      }
      default:
        // Uses the first byte of the first five tokens, so the table's order matters: "<" and "</"
        // both give '<'.
        if (!bytes->empty())
          (*bytes)[at] = kTokens[random() % 5][0];
        break;
    }
  }
}

std::wstring Utf8ToWideLenient(const std::string& bytes) {
  if (bytes.empty())
    return std::wstring();
  // The explicit length means no terminator is counted, and the call fails on a length of 0, hence
  // the early return.
  const int length =
      ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &wide[0], length);
  return wide;
}

std::string WithHostileValues(std::string bytes,
                              const std::vector<const char*>& attributes,
                              const std::vector<const char*>& values,
                              std::mt19937& random) {
  for (const char* attribute : attributes) {
    const std::string key = attribute;
    for (size_t at = bytes.find(key); at != std::string::npos; at = bytes.find(key, at)) {
      const size_t start = at + key.size();
      const size_t end = bytes.find('"', start);
      if (end == std::string::npos)
        break;
      bytes.replace(start, end - start, values[random() % values.size()]);
      // Goes on from the start of the new value, past the key, so the same attribute is not
      // matched again.
      at = start;
    }
  }
  return bytes;
}

}  // namespace test
