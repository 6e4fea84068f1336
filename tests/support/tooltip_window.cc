/*
 * ShownTooltipOf finds a window's visible tooltip and TextExtentIn measures text in a font.
 * InkWordsOnScreen copies a strip of the tooltip from the screen into a bitmap, then scans its
 * columns for pixels that differ from the background. Because it reads the screen itself, the
 * tooltip must be uncovered at that moment.
 */
#include "tests/support/tooltip_window.h"

#include <commctrl.h>

#include <stdint.h>
#include <stdlib.h>

#include <string>

namespace test {

HWND ShownTooltipOf(HWND owner) {
  struct Search {
    HWND owner;
    HWND found;
  } search = {owner, nullptr};
  ::EnumWindows(
      [](HWND w, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        wchar_t name[32] = {};
        ::GetClassNameW(w, name, 32);
        if (std::wstring(name) == L"tooltips_class32" && ::GetWindow(w, GW_OWNER) == s->owner &&
            ::IsWindowVisible(w)) {
          s->found = w;
          // Stops the enumeration at the first match.
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Takes and returns client pixels of `tip`; `bottom`, `to` and the end of each word are exclusive.
// A range outside the client area, or a failed copy, gives an empty list.
std::vector<std::pair<int, int>> InkWordsOnScreen(HWND tip, int top, int bottom, int from, int to,
                                                  int word_gap) {
  std::vector<std::pair<int, int>> words;
  RECT client = {};
  if (!::GetClientRect(tip, &client) || top < 0 || bottom > client.bottom || top >= bottom ||
      from < 0 || to > client.right || from >= to)
    return words;
  const int width = client.right;
  const int height = bottom - top;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // A negative height stores rows top down, so row y starts at y * width; 32-bit pixels need no
  // row padding.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  HBITMAP picture = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::vector<uint32_t> pixels;
  if (picture) {
    HGDIOBJ old = ::SelectObject(memory, picture);
    POINT origin = {0, top};
    ::ClientToScreen(tip, &origin);
    // Copied out while the bitmap lives, because `bits` goes with it.
    if (::BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY))
      pixels.assign(static_cast<const uint32_t*>(bits),
                    static_cast<const uint32_t*>(bits) + width * height);
    ::SelectObject(memory, old);
    ::DeleteObject(picture);
  }
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  if (pixels.empty())
    return words;
  const COLORREF back = static_cast<COLORREF>(::SendMessageW(tip, TTM_GETTIPBKCOLOR, 0, 0));
  int gap = width;
  for (int x = from; x < to; ++x) {
    bool ink = false;
    for (int y = 0; y < height && !ink; ++y) {
      const uint32_t p = pixels[static_cast<size_t>(y * width + x)];
      // Channels are compared one by one because COLORREF keeps red in the low byte and the bitmap
      // keeps blue there. Differences of 16 in all three add up to 48 and still count as
      // background; 17 in each is ink.
      ink = abs(static_cast<int>((p >> 16) & 0xFF) - GetRValue(back)) +
                abs(static_cast<int>((p >> 8) & 0xFF) - GetGValue(back)) +
                abs(static_cast<int>(p & 0xFF) - GetBValue(back)) >
            48;
    }
    if (!ink) {
      ++gap;
      continue;
    }
    // With `word_gap` 4, ink in columns 10, 11 and 14 is one word, {10, 15}. Had the third been in
    // column 16, four blank columns would precede it and {16, 17} would start a new word.
    if (words.empty() || gap >= word_gap)
      words.push_back({x, x + 1});
    else
      words.back().second = x + 1;
    gap = 0;
  }
  return words;
}

// The size is zero when no DC can be made. The font stays the caller's: it is deselected again,
// not deleted.
SIZE TextExtentIn(HFONT font, const wchar_t* text) {
  SIZE size = {};
  HDC measure = ::CreateCompatibleDC(nullptr);
  if (!measure)
    return size;
  HGDIOBJ old = ::SelectObject(measure, font);
  ::GetTextExtentPoint32W(measure, text, static_cast<int>(::wcslen(text)), &size);
  ::SelectObject(measure, old);
  ::DeleteDC(measure);
  return size;
}

}  // namespace test
