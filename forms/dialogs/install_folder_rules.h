// The rules of the install-folder window as plain functions: how a folder the
// player picked becomes the game folder, when such a folder is refused, and
// which colour the free-space figure gets.
//
// Stateless; any thread.
#pragma once

#include <stdint.h>

#include <string>

namespace InstallFolder {

// The game's own folder inside the one the player picks.
constexpr wchar_t kGameFolderName[] = L"Tarnvale Game";

// `picked` with the game's folder appended after exactly one separator:
// "D:\" and "D:" give "D:\Tarnvale Game", "D:\Games" and "D:\Games\" give
// "D:\Games\Tarnvale Game". No length cap here: see IsTooLong.
std::wstring Complete(const std::wstring& picked);

// A folder the system's path functions cannot hold (MAX_PATH characters with
// its terminator): the window refuses it instead of storing a path that
// every later file operation would fail on, or cutting it to another folder.
bool IsTooLong(const std::wstring& folder);

// The colour name of the free-space figure: "graya2" from 2^32 bytes free (the
// requirement the window shows), "red" below.
const wchar_t* FreeSpaceColor(uint64_t free_bytes);

}  // namespace InstallFolder
