// The launcher's four fonts (two Thai, two Chinese faces the skin draws in):
// installing the missing ones from the executable's "FONTS" resources into
// the Windows fonts folder with their registration, telling the UI framework
// which faces to prefer and whether to draw text anti-aliased; and removing
// them again when a font update waits for the replacement run.
//
// Thread 0 only. Writing into the fonts folder and the machine's registry
// needs the administrator rights the launcher runs with.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/data/language_tables.h"

namespace FontUtil {

// Registration key under HKEY_LOCAL_MACHINE: one string value per font,
// named by its registry name, holding the bare file name.
constexpr wchar_t kFontRegistryKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
constexpr wchar_t kFontResourceType[] = L"FONTS";
// Resource ids in the order of the font tables (the regular Chinese face is
// 143, the bold one 142).
constexpr uint16_t kFontResourceIds[kFontCount] = {138, 139, 143, 142};

// The system's fonts folder, "<Windows folder>\Fonts", without a trailing
// separator. Empty when the Windows folder cannot be read.
std::wstring FontsFolder();

// Whether text is drawn anti-aliased: yes, unless the command line's text
// option says otherwise ("text_anti_alias" and "taa" keep it on).
bool TextAntiAliasFor(const CommandLineOverrides& overrides);

// Writes each missing font from the executable's resources (and makes it
// available at once), registers all four, applies the font update list and
// sets the framework's faces and anti-alias flag. 1 when all four are present
// and registered; 0 at the first failure, leaving the rest as it was.
int InstallFonts(const CommandLineOverrides& overrides);

// Deletes the registration values, tells the windows the fonts changed and
// deletes the four files; a file that cannot be deleted is entered in
// `errors` (may be null) with the system error code.
void UninstallFonts(std::map<std::wstring, DWORD>* errors);

// Adds the font files at `paths` to the session's font table (they stay
// there after this process ends, until removed or the session ends) and
// tells the windows that the fonts changed. Nothing for an empty list.
void MakeFontsAvailable(const std::vector<std::wstring>& paths);

// The faces the framework prefers once the fonts are installed; the language
// switch sets the second group again.
void SetPreferredFaces();
void SetPreferredButtonFaces();

}  // namespace FontUtil
