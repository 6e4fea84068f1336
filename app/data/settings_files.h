// The save-folder files that hold what the player chose and what the launcher
// remembers: "EnvConfig.json" (the settings record), "Log.json" (the download
// log record) and "gid.txt" (the game id).
//
// Stateless functions over the store's plain records (app/env_config.h,
// app/install_log.h); the store owns the records and their lock. Loading
// follows one rule for every key: a member of the expected JSON type is taken,
// anything else keeps the current value, and nothing throws. Saving goes
// through a temporary file, so a failed save keeps the old file and is
// reported.
#pragma once

#include <string>

#include "app/env_config.h"
#include "app/install_log.h"

namespace SettingsFiles {

constexpr wchar_t kEnvConfigName[] = L"EnvConfig.json";
constexpr wchar_t kInstallLogName[] = L"Log.json";
constexpr wchar_t kGidName[] = L"gid.txt";

// `folder` with exactly one trailing separator, then `name`.
std::wstring PathIn(const std::wstring& folder, const wchar_t* name);

// Takes the members of the JSON text that have the expected type: integers
// that fit 32 bits for "languageType", "downloadSpeed" and "predlcSpeed"
// (2048.0 counts), JSON booleans (not numbers) for the flags, a UTF-8 text for
// "gamePath". False, with `config` unchanged, when the text does not parse; a
// document that matches no key (an array, say) is still true. `language` is
// not touched: it is derived from `languageType` by the caller.
bool ParseEnvConfig(const std::string& text, EnvConfig* config);
// The saved form: the nine keys, tab-indented, in name order.
std::string EnvConfigText(const EnvConfig& config);

// The same for the download log: non-negative integers that fit 64 bits for
// the three counters, a JSON boolean for "firstInstall", a text for
// "downloadVersion".
bool ParseInstallLog(const std::string& text, InstallLog* log);
std::string InstallLogText(const InstallLog& log);

// File forms. Loads are false, with the record unchanged, when the file is
// missing, unreadable or does not parse. Saves are true only when the file
// holds the new text.
bool LoadEnvConfig(const std::wstring& path, EnvConfig* config);
bool SaveEnvConfig(const std::wstring& path, const EnvConfig& config);
bool LoadInstallLog(const std::wstring& path, InstallLog* log);
bool SaveInstallLog(const std::wstring& path, const InstallLog& log);

// The whole of "gid.txt" from `save_folder`, or when that cannot be read, from
// the "save" folder of `game_folder` (skipped when it is empty). Empty when
// neither can be read.
std::string LoadGid(const std::wstring& save_folder, const std::wstring& game_folder);

}  // namespace SettingsFiles
