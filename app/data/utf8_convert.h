// Strict conversions between UTF-8 (the JSON files and server replies) and
// UTF-16 (the launcher's paths and texts).
//
// Invalid input is refused instead of being patched with replacement
// characters, so a damaged file never turns into a different, valid-looking
// path. Stateless; safe on any thread.
#pragma once

#include <string>

namespace TextConvert {

// False, with `wide` empty, when `utf8` is not well-formed UTF-8.
bool Utf8ToWide(const std::string& utf8, std::wstring* wide);

// False, with `utf8` empty, when `wide` holds an unpaired surrogate.
bool WideToUtf8(const std::wstring& wide, std::string* utf8);

}  // namespace TextConvert
