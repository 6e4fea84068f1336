// The rule every relative path from a server, or from a file a server wrote,
// must pass before the launcher builds a file name from it: version-map and
// patch-list keys, the apply list, the update lists.
//
// The launcher runs with administrator rights, so a path that could leave its
// folder ("..\x", "C:\x", "\x", "\\host\share", "a:stream", a device name) is
// refused outright, never repaired. Stateless; safe on any thread.
#pragma once

#include <string>

namespace RelativePath {

// Longest path accepted, in bytes. Real game and launcher paths are far
// shorter; the bound keeps hostile input from growing every later buffer.
constexpr size_t kMaxLength = 1024;

// True when `path` (UTF-8, "/" or "\" as separators) is a relative path of
// non-empty segments, none of them "." or "..", without drive, colon, stream
// name, leading separator, trailing separator, control character or a
// character Windows forbids in file names, without a segment ending in "." or
// " " (Windows would silently strip those) and without a device name such as
// "CON" or "com1.txt". The text must be well-formed UTF-8.
bool IsSafe(const std::string& path);

// Joins a safe `relative` path (UTF-8) to `root` with "\" separators and
// checks that the full result still lies below the full form of `root`. False,
// with `joined` empty, when `relative` is not safe or cannot be converted.
bool JoinUnderRoot(const std::wstring& root, const std::string& relative, std::wstring* joined);

// The same for the narrow paths (UTF-8, see utf8_path.h) of the download
// manager, the update states and the update lists.
bool JoinUnderRootA(const std::string& root, const std::string& relative, std::string* joined);

}  // namespace RelativePath
