// Seeded edits of skin markup for the hostile-input tests of the parser and
// the builder: byte flips, inserted fragments (the shared ones that steer the
// parser into its branches, plus any the caller adds for its own), cut
// stretches, truncation, runs of opening tags and duplicated stretches.
#pragma once

#include <random>
#include <string>
#include <vector>

namespace test {

// Applies one to six edits to `bytes`. With no `extra_tokens` the sequence
// of edits a seed gives never changes, so seeded runs stay comparable.
void MutateMarkup(std::mt19937& random,
                  std::string* bytes,
                  const std::vector<const char*>& extra_tokens = {});

// UTF-8 to UTF-16 as the system converts it: malformed bytes become U+FFFD.
std::wstring Utf8ToWideLenient(const std::string& bytes);

// `bytes` with the value of every attribute named in `attributes` (each
// written as ` name="`) replaced by one of `values`, picked by `random`: the
// markup stays well-formed, so it always builds, and only the values are
// hostile.
std::string WithHostileValues(std::string bytes,
                              const std::vector<const char*>& attributes,
                              const std::vector<const char*>& values,
                              std::mt19937& random);

}  // namespace test
