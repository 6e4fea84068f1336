// UiGlobals' registries of named text colours and style classes.
#include <map>

#include "ui/core/ui_globals.h"

namespace ui {

namespace {

struct StyleRegistry {
  std::map<std::wstring, uint32_t> colors;
  std::map<std::wstring, std::wstring> classes;
};

StyleRegistry& Registry() {
  static StyleRegistry registry;
  return registry;
}

}  // namespace

void UiGlobals::AddTextColor(const std::wstring& name, uint32_t argb) {
  Registry().colors[name] = argb;
}

uint32_t UiGlobals::GetTextColor(const std::wstring& name) {
  // An unregistered name is remembered as transparent, so it draws nothing.
  return Registry().colors[name];
}

void UiGlobals::AddClass(const std::wstring& name, const std::wstring& attributes) {
  Registry().classes[name] = attributes;
}

bool UiGlobals::GetClassAttributes(const std::wstring& name, std::wstring* attributes) {
  auto& classes = Registry().classes;
  auto it = classes.find(name);
  if (it == classes.end())
    return false;
  *attributes = it->second;
  return true;
}

void UiGlobals::RemoveAllNamedResources() {
  RemoveAllFonts();
  Registry().colors.clear();
  Registry().classes.clear();
}

}  // namespace ui
