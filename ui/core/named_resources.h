// The rules behind the names a skin uses instead of font faces, colour
// values and attribute sets: which face the aliases "system" and "button"
// stand for, how a text colour value is read, and how a style class's
// attributes become one attribute list. Plain functions, safe on any thread;
// the registries that hold the results live in UiGlobals (named_fonts.cc,
// named_styles.cc).
#pragma once

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

namespace ui {

// The face used when a configured face failed its probe: "微软雅黑" on
// Windows 6.0 or later, "Arial" before.
std::wstring FallbackFontFace(bool windows6_or_later);

// Configured faces of one alias: regular, bold, italic, with whether each
// could be created at start-up.
struct FontAliasFaces {
  std::wstring faces[3];
  bool usable[3] = {false, false, false};
};

// The face `face` stands for: the aliases "system" and "button" (exact case)
// pick the bold face with `bold`, else the italic face with `italic`, else
// the regular face, each only when usable, else `fallback`; any other name
// is itself.
std::wstring ResolveFontFace(const std::wstring& face,
                             bool bold,
                             bool italic,
                             const FontAliasFaces& system_faces,
                             const FontAliasFaces& button_faces,
                             const std::wstring& fallback);

// A text colour value as skins write it ("#AARRGGBB"): the first character
// is skipped and the rest read as hexadecimal up to the first other
// character. False for an empty value, which names no colour.
bool ParseTextColorValue(const std::wstring& value, uint32_t* argb);

// The attribute list of a `Class` element from its attributes in document
// order: "name" names the class, "value" is taken as it is, "_value" and
// every other attribute are appended as ` key="value"`; leading blanks and
// control characters up to U+001D are dropped. `name` receives the class
// name (empty when there is none).
std::wstring BuildClassAttributeList(
    const std::vector<std::pair<std::wstring, std::wstring>>& attributes,
    std::wstring* name);

}  // namespace ui
