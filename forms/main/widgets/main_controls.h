// The main window's controls for skin tags the framework does not know, for
// its CreateControl: "CefControl" becomes the browser placeholder
// (CefDummyControl) while the browser runtime is not initialised; with the
// runtime the browser control is the browser layer's to make, so the answer
// is null here, as it is for any other tag. Thread 0.
#pragma once

#include <string>

#include "ui/control/control.h"

namespace MainComponents {

ui::Control* CreateMainControl(const std::wstring& tag, bool browser_runtime_ready);

}  // namespace MainComponents
