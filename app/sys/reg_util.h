// Reading and writing the registry values the launcher uses: machine and
// system descriptions for analytics, the autostart value and the font
// registration. All keys are under HKEY_LOCAL_MACHINE in the 64-bit view.
//
// Stateless; every key handle is closed before a function returns. Writing
// needs administrator rights, which the launcher has.
#pragma once

#include <string>

namespace RegUtil {

// The string value `name` of `key`, up to its first zero character, in the
// system code page. Empty when the key or value cannot be read or the value
// is not a string.
std::string ReadString(const std::wstring& key, const std::string& name);

// The 32-bit number `name` of `key` in decimal, or "0" when it cannot be read.
std::string ReadDwordText(const std::wstring& key, const std::string& name);

// Result of SetStringValue.
enum SetResult { kSetFailed = -1, kAlreadySet = 0, kWritten = 1 };

// Writes `data` as the string value `name`: nothing when the value, read from
// `key` (or from `fallback` when `key` cannot be opened), already equals it;
// else into `key`, or into `fallback` when `key` cannot be opened for writing.
// `fallback` may be empty.
int SetStringValue(const std::wstring& key,
                   const std::wstring& fallback,
                   const std::wstring& name,
                   const std::wstring& data);

// Deletes the value `name` from `key`; only when `key` cannot be opened for
// setting values, from `fallback` (may be empty). True when the value is gone
// from the key that was opened (also when it was not there).
bool DeleteValue(const std::wstring& key, const std::wstring& fallback, const std::wstring& name);

// The string value `name` of `key` as UTF-16, and whether it could be read.
bool ReadWideString(const std::wstring& key, const std::wstring& name, std::wstring* data);

}  // namespace RegUtil
