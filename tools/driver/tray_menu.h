// The launcher's icon in the system's tray and its menu, driven with the real
// pointer, for tests and scripts. Under Wine on a display without a tray of
// its own, the display driver shows each icon in a small window of its own
// (class "__winex11_tray_icon") inside a stand-alone tray window, and tells
// the icon's owner about the mouse events it gets. Callers hold the pointer
// lock (one user of the real pointer at a time). Any thread.
#pragma once

#include <windows.h>

#include <string>

namespace tray_menu {

// How long a player takes to see a menu, or that it is gone, before the
// next click or key.
constexpr DWORD kPlayerPauseMs = 250;

// The one icon the tray shows; null when it shows none or several (`why`,
// when given, says which).
HWND FindIcon(std::string* why = nullptr);

// The icon's menu opened with one right click, as a player opens it, and
// seen for a player's pause; null,
// with `why` set, when no icon shows or the click opened no menu.
HWND Open(std::string* why);

// A double click on the icon with the real pointer, as a player gives it;
// false, with `why` set, when no icon shows or the clicks were refused.
bool DoubleClickIcon(std::string* why);

// The menu shown now (opened by Open); null when none shows.
HWND Shown();

// Chooses item `index` of the shown `menu`'s `items` (of one height each)
// with a click, then waits until the menu has closed. False, with `why`
// set, when there is no such menu or item, or the menu stayed open;
// `clicked_at` as for Choose.
bool ChooseInShown(HWND menu, int index, int items, std::string* why, ULONGLONG* clicked_at = nullptr);

// Opens the icon's menu with one right click and chooses item `index` of its
// `items` (of one height each) with a click, then waits until the menu has
// closed. False, with `why` set, when a step showed nothing. Whether the
// item's command had its effect is the caller's to check; `clicked_at`, when
// given, takes the tick count (GetTickCount64) at which the item's click was
// made.
bool Choose(int index, int items, std::string* why, ULONGLONG* clicked_at = nullptr);

}  // namespace tray_menu
