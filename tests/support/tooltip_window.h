// Finding the tooltip a window shows: the system's tooltip window (class
// "tooltips_class32") that the window owns, of whichever process or thread.
// Any thread.
#pragma once

#include <windows.h>

namespace test {

// The visible tooltip window `owner` owns; null when none shows.
HWND ShownTooltipOf(HWND owner);

}  // namespace test
