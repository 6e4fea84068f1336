// Conversion between the launcher's narrow paths and the wide paths the system
// calls take.
//
// Narrow paths are UTF-8 everywhere in the launcher: relative paths come from
// version maps, patch lists, update lists and resume records in UTF-8, and the
// folders they are joined to are converted from the wide API to UTF-8. Every
// file call converts at this one place and uses the wide API, so no path ever
// passes through the system code page and a name in any script is found under
// its own name on any system locale. Stateless; safe on any thread.
#pragma once

#include <string>

namespace FileUtil {

// Converts a UTF-8 path. False, with `wide` empty, when the bytes are not
// well-formed UTF-8 (a damaged name never turns into another, valid-looking
// one). An empty path converts to an empty path.
bool Utf8ToWidePath(const std::string& utf8, std::wstring* wide);

// Converts a wide path to UTF-8. False, with `utf8` empty, when the path holds
// an unpaired surrogate.
bool WideToUtf8Path(const std::wstring& wide, std::string* utf8);

}  // namespace FileUtil
