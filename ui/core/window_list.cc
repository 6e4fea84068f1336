// The framework's list of live windows, in the order they were bound. The
// windows own themselves; the list only points at them.

#include <algorithm>
#include <vector>

#include "ui/core/ui_globals.h"
#include "ui/core/window.h"

namespace ui {

namespace {

std::vector<Window*>& List() {
  static std::vector<Window*> windows;
  return windows;
}

}  // namespace

void UiGlobals::AddWindow(Window* window) {
  if (window && std::find(List().begin(), List().end(), window) == List().end())
    List().push_back(window);
}

void UiGlobals::RemoveWindow(Window* window) {
  auto it = std::find(List().begin(), List().end(), window);
  if (it != List().end())
    List().erase(it);
}

const std::vector<Window*>& UiGlobals::GetWindows() {
  return List();
}

Window* UiGlobals::FindWindowByHandle(HWND hwnd) {
  if (hwnd == nullptr)
    return nullptr;
  for (Window* window : List()) {
    if (window->GetHWND() == hwnd)
      return window;
  }
  return nullptr;
}

void UiGlobals::ClearWindowList() {
  List().clear();
}

}  // namespace ui
