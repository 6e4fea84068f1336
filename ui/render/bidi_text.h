// Right-to-left text as the render layer needs it: which characters belong
// to a right-to-left script (Arabic, Hebrew), the direction a paragraph
// reads in, and the embedding level of every character, from which the
// shaper cuts a line into runs of one direction and puts them into visual
// (left-to-right drawing) order. Plain functions over UTF-16 text, no device
// context.
#pragma once

#include <string>
#include <vector>

namespace ui {

// Arabic U+0600-U+06FF, U+0750-U+077F, U+08A0-U+08FF, the presentation forms
// U+FB50-U+FDFF and U+FE70-U+FEFE, Hebrew U+0590-U+05FF and U+FB1D-U+FB4F.
bool IsRightToLeftScriptChar(wchar_t c);
bool ContainsRightToLeft(const std::wstring& text);

// The direction of a character for reordering: a right-to-left letter, a
// left-to-right letter (Latin, Greek, Cyrillic, Thai, CJK, Hangul ...), a
// digit (ASCII and Arabic-Indic), a combining mark, or neutral.
enum class BidiClass { kRightToLeft, kLeftToRight, kNumber, kMark, kNeutral };
BidiClass ClassifyBidi(wchar_t c);

// True when the first character that is a letter of either direction is a
// right-to-left one; false without any letter.
bool FirstStrongIsRightToLeft(const std::wstring& text);

// The embedding level of every code unit of one line (no line feeds): even
// reads left to right, odd right to left. A simplified form of the Unicode
// bidirectional algorithm without explicit embeddings, enough for
// user-interface strings: the paragraph reads right to left when its first
// letter does; right-to-left letters are at 1, left-to-right letters and
// numbers inside a right-to-left paragraph at 2 (numbers after right-to-left
// letters in a left-to-right one at 2 too); neutrals take the direction of
// the letters on both sides or else the paragraph's, as does whitespace at
// the end; a mark takes its letter's level.
std::vector<int> BidiLevels(const std::wstring& line);

}  // namespace ui
