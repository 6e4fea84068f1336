// Right-to-left text as the render layer needs it: which characters belong
// to a right-to-left script (Arabic, Hebrew), the direction a paragraph
// reads in, and an Arabic line turned into what a text engine without
// shaping must be given to show it right — its letters replaced by their
// joined presentation forms and the whole put into visual (left-to-right
// drawing) order. Plain functions over UTF-16 text, no device context.
#pragma once

#include <string>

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

// The letters U+0621-U+064A of the Arabic letter table in their joined
// presentation forms (isolated, initial, medial or final as their neighbours
// join, marks looked through; lam followed by an alef becomes the lam-alef
// ligature), in logical order. Other characters stay as they are.
std::wstring ArabicPresentationForms(const std::wstring& line);

// One line (no line feeds) in the order it is drawn from left to right:
// the paragraph reads right to left when its first letter is right-to-left;
// runs of right-to-left letters are reversed, left-to-right letters and
// numbers keep their order inside a right-to-left paragraph, neutrals take
// the direction of letters on both sides or else the paragraph's, marks stay
// behind the letter they sit on, and brackets in reversed runs are mirrored.
// A simplified form of the Unicode bidirectional algorithm without explicit
// embeddings, enough for user-interface strings.
std::wstring VisualOrderLine(const std::wstring& line);

// Every line of `text` (split at line feeds, which are kept) shaped with
// ArabicPresentationForms and put into visual order.
std::wstring ShapedVisualText(const std::wstring& text);

}  // namespace ui
