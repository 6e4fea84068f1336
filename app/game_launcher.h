// What the launcher knows of the game as a process: its executable in the game
// folder, the command line it is started with, the named mutex by which a
// running game is recognised, and its window class and window property.
//
// The names are the game's own and must never change. The command-line and
// link rules are pure functions; the store's game operations
// (LauncherStore::LaunchGame and the instance checks) build on them.
#pragma once

#include <stdint.h>

#include <map>
#include <string>

namespace GameLaunch {

constexpr wchar_t kExecutableName[] = L"TALO.exe";
// Held by a running game.
constexpr wchar_t kInstanceMutexName[] = L"_Talo_Instance_";
// The game's top-level window has this class and carries this property with
// its own handle as the value.
constexpr wchar_t kWindowClassName[] = L"UnityWndClass";
constexpr wchar_t kWindowPropertyName[] = L"_TVL_GAME_";
// How many games may run at once; slots are numbered from 0.
constexpr int32_t kInstanceLimit = 1;
// Platform word given to the game unless the command line named another.
constexpr wchar_t kDefaultPlatform[] = L"win";
// The first version piece from which the game takes the platform and slot.
constexpr int kFirstVersionWithPlatform = 10077;

// "TALO.exe" in `game_folder` (given exactly one trailing separator).
std::wstring ExecutablePath(const std::wstring& game_folder);

// The arguments after the game's program path: `argument` (UTF-8; "empty"
// when it is empty), then, when `local_version` is empty or its first piece is
// at least 10077, the platform name and "<slot>|<limit>". Pieces are separated
// by one blank.
std::wstring MakeArguments(const std::string& argument,
                           const std::string& local_version,
                           const std::wstring& platform,
                           int32_t slot);

// Whether the game of `local_version` takes the platform and slot arguments.
// A version that is not three decimal pieces does not.
bool TakesPlatformArguments(const std::string& local_version);

// The address `text` opens: the text itself, or with `is_key` the address the
// link table holds under that key. Only http and https addresses (any letter
// case) are opened, so a link can never start a program or open a file. False
// when there is nothing to open.
bool ResolveLink(const std::string& text,
                 bool is_key,
                 const std::map<std::string, std::string>& link_urls,
                 std::string* url);

}  // namespace GameLaunch
