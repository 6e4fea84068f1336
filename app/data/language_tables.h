// The constant tables that several parts of the launcher index by the same
// numbers: the 18 interface languages (indexed by the "languageType" setting)
// and the launcher's four fonts (Thai at 0 and 1, Chinese at 2 and 3).
//
// Plain constant arrays of literals: nothing to build or destroy, readable
// from any thread at any time.
#pragma once

#include <stdint.h>

constexpr int kLanguageCount = 18;
constexpr int kFontCount = 4;

// Codes naming the skin's language files "<code>.ini".
extern const char* const kLanguageCodes[kLanguageCount];
// Language-table ids of each language's own display name.
extern const char* const kLanguageNameIds[kLanguageCount];

// Face names the system font list must hold once the fonts are installed.
extern const wchar_t* const kFontFaceNames[kFontCount];
// Value names under the system's font registration key.
extern const wchar_t* const kFontRegistryNames[kFontCount];
// File names in the Windows fonts folder and in the update folder.
extern const wchar_t* const kFontFileNames[kFontCount];

// The code of `language_type`; the code of index 0 ("en") outside 0 to 17.
const char* LanguageCodeOf(int32_t language_type);
