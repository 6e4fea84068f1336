/*
 * Finds the tray icon's window by its class, clicks its centre with the real pointer and works on
 * the popup menu that appears. Choose runs Open, then hands the menu to ChooseInShown; Open and
 * DoubleClickIcon both poll FindIcon first. No state is kept between calls, and a failed step ends
 * the call with its reason in `why`.
 */
#include "tools/driver/tray_menu.h"

#include <cwchar>
#include <vector>

#include "tools/driver/real_input.h"
#include "tools/driver/wait_for.h"

namespace tray_menu {
namespace {

using real_input::WaitFor;

BOOL CALLBACK CollectIcon(HWND hwnd, LPARAM icons) {
  wchar_t name[32] = {};
  ::GetClassNameW(hwnd, name, 32);
  if (wcscmp(name, L"__winex11_tray_icon") == 0 && ::IsWindowVisible(hwnd))
    reinterpret_cast<std::vector<HWND>*>(icons)->push_back(hwnd);
  return TRUE;
}

// EnumWindows yields only top-level windows, while the icons sit inside the tray's window, so the
// descendants of each are searched too.
BOOL CALLBACK CollectIcons(HWND hwnd, LPARAM icons) {
  ::EnumChildWindows(hwnd, CollectIcon, icons);
  return TRUE;
}

HWND ShownMenu() {
  return real_input::ShownWindowOfClass(L"#32768");
}

}  // namespace

HWND FindIcon(std::string* why) {
  std::vector<HWND> icons;
  ::EnumWindows(CollectIcons, reinterpret_cast<LPARAM>(&icons));
  if (icons.size() == 1)
    return icons[0];
  if (why)
    *why = "the tray shows " + std::to_string(icons.size()) + " icons";
  return nullptr;
}

HWND Open(std::string* why) {
  HWND icon = nullptr;
  // Each failed poll rewrites `why`, so text may remain in it after a success; it means something
  // only when null is returned.
  if (!WaitFor(30000, [&] { return (icon = FindIcon(why)) != nullptr; }))
    return nullptr;
  const POINT centre = real_input::WindowCentreOnScreen(icon);
  if (!real_input::GlideTo(centre, 4) || !real_input::RightClick(centre)) {
    *why = "the right click on the tray icon was refused";
    return nullptr;
  }
  HWND menu = nullptr;
  if (!WaitFor(5000, [&] { return (menu = ShownMenu()) != nullptr; })) {
    *why = "the right click on the tray icon opened no menu";
    return nullptr;
  }
  // A player sees the menu before acting on it; input in the very moment
  // it appears can reach it before it has taken the pointer and keys.
  ::Sleep(kPlayerPauseMs);
  return menu;
}

bool DoubleClickIcon(std::string* why) {
  HWND icon = nullptr;
  if (!WaitFor(30000, [&] { return (icon = FindIcon(why)) != nullptr; }))
    return false;
  const POINT centre = real_input::WindowCentreOnScreen(icon);
  if (!real_input::GlideTo(centre, 4) || !real_input::DoubleClick(centre)) {
    *why = "the double click on the tray icon was refused";
    return false;
  }
  return true;
}

HWND Shown() {
  return ShownMenu();
}

bool ChooseInShown(HWND menu, int index, int items, std::string* why, ULONGLONG* clicked_at) {
  // Passing this check implies `items` is at least 1, so the division below cannot be by zero.
  if (!menu || index < 0 || items <= index) {
    *why = menu ? "no such item in the menu" : "no menu is shown";
    return false;
  }
  RECT item = {};
  ::GetClientRect(menu, &item);
  // With a client height of 103, 5 items and index 2, height is 20 (remainder dropped), the item
  // spans 40 to 60 and the click lands near 50.
  const LONG height = (item.bottom - item.top) / items;
  item.top += height * index;
  item.bottom = item.top + height;
  const POINT point = real_input::CentreOnScreen(menu, item);
  if (!real_input::GlideTo(point, 4) || !real_input::Click(point)) {
    *why = "the click on the menu's item was refused";
    return false;
  }
  // Taken before the wait below, so the menu's closing time counts in the caller's measurement.
  if (clicked_at)
    *clicked_at = ::GetTickCount64();
  if (!WaitFor(5000, [] { return ShownMenu() == nullptr; })) {
    *why = "the menu stayed open after the click on its item";
    return false;
  }
  return true;
}

bool Choose(int index, int items, std::string* why, ULONGLONG* clicked_at) {
  HWND menu = Open(why);
  return menu != nullptr && ChooseInShown(menu, index, items, why, clicked_at);
}

}  // namespace tray_menu
