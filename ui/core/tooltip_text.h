// A tooltip's text in reading order. The system's tooltip control draws and
// wraps its text itself, and under Wine it ignores every request to read
// right to left (TTF_RTLREADING, WS_EX_RTLREADING): an Arabic tip came out
// left to right, "KB/S." at the end where it is read first. A tip whose text
// reads right to left (its first strong letter) is therefore drawn by the
// launcher's own text path instead: shaped, ordered by the Unicode bidi
// algorithm and wrapped as the labels are, each line flush right; and the
// tip's box is sized for those lines. So is a Thai tip: the system wraps
// only at spaces and cuts a longer run of Thai, written without spaces
// between words, inside a word; the launcher's lines break between words
// by its dictionary. Any other tip stays the system's own. The tip window keeps nothing of ours: its text, font, colours,
// margins and width are read from it on every paint. UI thread.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "ui/render/gdi_text.h"

namespace ui {

// Whether `text` reads right to left: its first strong letter does.
bool TipReadsRightToLeft(const std::wstring& text);

// Whether `text` holds a script written without spaces between words
// (Thai), whose lines only a dictionary can break.
bool TipWrapsByDictionary(const std::wstring& text);

// Whether a tip of `text` is drawn by the launcher: it reads right to left,
// or wraps by a dictionary.
bool DrawsTipText(const std::wstring& text);

// The font a tip in `font` (the tip's own) draws `text` in: its own, or
// the same look in a face with the glyphs it lacks (the system's tip font
// has no Thai).
HFONT TipDrawFont(HFONT font, const std::wstring& text);

// The DT_* flags a tip's text is laid out with: wrapped, and flush right
// when it reads right to left.
uint32_t TipTextFlags(const std::wstring& text);

// The lines of `text` as a tip drawn by the launcher places them in
// `text_rect` with `font` (the tip's own), and their height.
std::vector<PlacedLine> LayOutTipText(const std::wstring& text,
                                      HFONT font,
                                      const Rect& text_rect,
                                      int32_t* line_height);

// Where the text of `tip` (a tooltip window) goes: its client area less the
// tip's edge and margins, in client coordinates.
Rect TipTextRect(HWND tip);

// Makes `tip`, a tooltip window, draw the texts DrawsTipText names through the
// launcher's text path and size its box for them. Once per tip window;
// false when the system refused.
bool DrawTipTextInReadingOrder(HWND tip);

}  // namespace ui
