// Starting the launcher with Windows: the value "TVLLauncher" under the
// machine Run key, holding the launcher executable's full path.
//
// Stateless. The key is machine-wide, so tests that touch it must not run in
// parallel with each other.
#pragma once

#include <string>

namespace Autostart {

constexpr wchar_t kValueName[] = L"TVLLauncher";
// Tried first, for reading, writing and deleting alike.
constexpr wchar_t kRunKey[] = L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";
// Used only when the first key cannot be opened.
constexpr wchar_t kFallbackRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// Registers `executable`; nothing is written when the value already holds it.
// True when the value holds `executable` afterwards.
bool Enable(const std::wstring& executable);

// Removes the value. True when it is gone from the key that was opened.
bool Disable();

// The running executable's full path, never cut; empty when unknown.
std::wstring CurrentExecutable();

}  // namespace Autostart
