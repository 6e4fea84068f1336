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

// The one icon the tray shows; null when it shows none or several (`why`,
// when given, says which).
HWND FindIcon(std::string* why = nullptr);

// Opens the icon's menu with a right click and chooses item `index` of its
// `items` (of one height each) with a click, then waits until the menu has
// closed. Wine's tray icon window now and then drops a right click on a
// loaded machine; a player whose click opened nothing clicks again, and so
// does this, three times. False, with `why` set, when a step showed nothing.
bool Choose(int index, int items, std::string* why);

}  // namespace tray_menu
