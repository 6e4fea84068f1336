// The free-space rule of installs and game updates: the drive of the game
// folder and the drive of the launcher each need 4 GiB free to the player
// before the launcher starts to download. The store's checks
// (LauncherStore::CheckFreeSpace and the install and update checks) ask the
// player through a message box when a drive is short.
//
// The rule and the texts are pure functions; the drive query is a function
// the store can be given, so the rule's edges can be checked without filling
// a disk.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>

namespace DiskCheck {

// Bytes that must be free to the caller on each drive: 2^32.
constexpr uint64_t kRequiredFreeBytes = 4294967296ull;
// The requirement as the player reads it ("%5.2fG" of 4.0).
constexpr wchar_t kRequiredText[] = L" 4.00G";

// Free bytes to the caller on the drive of `path`; false when the drive
// cannot be measured.
using FreeSpaceQuery = std::function<bool(const std::wstring& path, uint64_t* free_bytes)>;

// The system's answer for the drive of `path` (a relative path counts from
// the current folder; a path without a drive letter cannot be measured).
bool QuerySystemFreeSpace(const std::wstring& path, uint64_t* free_bytes);

// From now on QuerySystemFreeSpace answers `free_bytes` for every drive it
// can measure. Only the tests' build of the launcher calls it
// (free_space_test_hook.h): the tests that install through the launcher
// process run on machines whose free space is not theirs to choose.
void StandInForSystemFreeSpace(uint64_t free_bytes);

bool IsEnough(uint64_t free_bytes);

// The update check's shortage text: `translation` with "{p1}" replaced by the
// drive letter and "{p2}" by the requirement.
std::wstring UpdateShortageText(const std::wstring& translation, const std::wstring& drive);

// The install check's shortage text: the requirement in place of the
// translation's "%ls".
std::wstring InstallShortageText(const std::wstring& translation);

}  // namespace DiskCheck
