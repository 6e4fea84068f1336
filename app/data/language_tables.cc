/*
 * Holds parallel tables for languages and fonts, plus one bounds-checked lookup. An index means
 * the same entry in each table of its group, so a row must be added, removed or moved in all of
 * them together. A table with too few rows would still compile and end in null pointers.
 */
#include "app/data/language_tables.h"

// The position is the language number: 0 is "en" and 12 is "pt_BR", matching the name ids below.
const char* const kLanguageCodes[kLanguageCount] = {
    "en", "zh_CN", "ja", "ko",    "zh_TW", "vi", "fr", "id", "it",
    "es", "tr",    "th", "pt_BR", "ar",    "ru", "de", "pl", "ms",
};

// The ids are keys of the shipped language files and keep their spelling.
const char* const kLanguageNameIds[kLanguageCount] = {
    "STRING_LANG_ENGLAND",   "STRING_LANG_CHINA",      "STRING_LANG_JAPANESE",
    "STRING_LANG_KOREAN",    "STRING_LANG_TAIWAN",     "STRING_LANG_VIETNAMESE",
    "STRING_LANG_FRENCH",    "STRING_LANG_INDONESIAN", "STRING_LANG_ITALIAN",
    "STRING_LANG_SPAISH",    "STRING_LANG_TURKIC",     "STRING_LANG_THAI",
    "STRING_LANG_PORTGUESE", "STRING_LANG_ARABIC",     "STRING_LANG_RUSSIAN",
    "STRING_LANG_GERMAN",    "STRING_LANG_POLISH",     "STRING_LANG_MALAY",
};

const wchar_t* const kFontFaceNames[kFontCount] = {
    L"Loma",
    L"Loma Bold",
    L"Tarnvale Sans CN Regular",
    L"Tarnvale Sans CN Bold",
};

// Each name is the face name at the same index followed by " (TrueType)".
const wchar_t* const kFontRegistryNames[kFontCount] = {
    L"Loma (TrueType)",
    L"Loma Bold (TrueType)",
    L"Tarnvale Sans CN Regular (TrueType)",
    L"Tarnvale Sans CN Bold (TrueType)",
};

const wchar_t* const kFontFileNames[kFontCount] = {
    L"LomaN.ttf",
    L"LomaB.ttf",
    L"SourceHanSansCNRegular.ttf",
    L"SourceHanSansCNBold.ttf",
};

// Both -1 and 18 give "en", so the result is never null.
const char* LanguageCodeOf(int32_t language_type) {
  if (language_type < 0 || language_type >= kLanguageCount)
    return kLanguageCodes[0];
  return kLanguageCodes[language_type];
}
