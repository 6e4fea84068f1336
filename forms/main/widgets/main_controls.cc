/*
 * Matches the tag exactly, case included, and returns a newly allocated control that the caller
 * must place or delete.
 */
#include "forms/main/widgets/main_controls.h"

#include "forms/main/widgets/cef_dummy_control.h"

namespace MainComponents {

ui::Control* CreateMainControl(const std::wstring& tag, bool browser_runtime_ready) {
  if (tag == L"CefControl" && !browser_runtime_ready)
    return new CefDummyControl();
  return nullptr;
}

}  // namespace MainComponents
