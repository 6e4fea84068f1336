// Finding the tooltip a window shows: the system's tooltip window (class
// "tooltips_class32") that the window owns, of whichever process or thread.
// Any thread.
#pragma once

#include <windows.h>

#include <utility>
#include <vector>

namespace test {

// The visible tooltip window `owner` owns; null when none shows.
HWND ShownTooltipOf(HWND owner);

// The words of ink in the rows [top, bottom) of `tip`'s client area as the
// screen shows it, left to right: the [left, right) spans of columns with a
// pixel away from the tip's background colour, gaps narrower than
// `word_gap` columns kept inside a word (between letters that do not join).
// Columns [from, to) only. Empty when nothing could be read.
std::vector<std::pair<int, int>> InkWordsOnScreen(HWND tip, int top, int bottom, int from, int to,
                                                  int word_gap);

// The size GDI measures `text` at in `font`, as a tip drawn in it takes.
SIZE TextExtentIn(HFONT font, const wchar_t* text);

}  // namespace test
