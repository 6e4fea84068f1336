// The store's start-up load and the choice of the skin archive: the first-run
// decisions (language from the system locale, game folder beside the launcher
// when the game is there), the command-line language, the fonts and the path
// remap table; and which archive the skin is read from ("resources.zip" beside
// the launcher through a copy in the update folder, else the archive inside
// the executable, else the skin tree on disk).
//
// Thread 0 only. The machine facts the load depends on come in as
// StartupInputs, so every rule can be run with chosen ones; the launcher uses
// CurrentStartupInputs.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <string>

#include "app/command_line.h"

class LauncherStore;

struct StartupInputs {
  // The system locale (GetUserDefaultLCID).
  uint32_t locale_id = 0;
  // The launcher's own folder, with or without a trailing separator.
  std::wstring launcher_folder;
  CommandLineOverrides overrides;
};

StartupInputs CurrentStartupInputs();

// The "languageType" a first run takes from the system locale.
int32_t LanguageTypeForLocale(uint32_t locale_id);

// "Tarnvale Game" in the launcher's folder.
std::wstring DefaultGameFolder(const std::wstring& launcher_folder);

// The game folder of a first run: the launcher's folder (without trailing
// separator) when "TALO.exe" can be read there, else "Tarnvale Game" in it.
std::wstring FirstRunGameFolder(const std::wstring& launcher_folder);

// The language code the interface runs in for `*language_type`. Japanese runs
// in English, and its index becomes 0 in memory; an index outside the table
// keeps its value and runs in English too.
std::string InterfaceLanguageCode(int32_t* language_type);

// LauncherStore::LoadStartupData with chosen inputs.
void LoadStartupDataWith(LauncherStore* store, const StartupInputs& inputs);

enum class SkinArchiveSource {
  // The copy "update\tmp_resources.zip" of ".\resources.zip".
  kExternalCopy,
  // Resource 129 of type "RESOURCES" of `module`.
  kEmbedded,
  // No archive: the skin is read from the tree on disk.
  kNone,
};

// Closes the framework's archive and opens the preferred one as its archive;
// tells which. Relative to the current directory (the launcher's folder).
// Without `outside_allowed` "resources.zip" is passed over.
SkinArchiveSource OpenPreferredSkinArchive(HMODULE module, bool outside_allowed = true);

// Thread 0, with the framework's skin loaded from the current archive:
// whether the launcher's skin can be built from it (CheckSkinArchive, for the
// layouts of `module`'s own archive and the current language); `why` says
// what failed.
bool SkinBuildableFromArchive(HMODULE module, std::string* why);

constexpr int kSkinArchiveResourceId = 129;
constexpr wchar_t kSkinArchiveResourceType[] = L"RESOURCES";
