// The stand-in for the browser control when the browser runtime is not
// available: a plain control (its background and border attributes, nothing
// more), so a skin naming "CefControl" still builds and keeps its layout,
// and code looking for a browser control finds none. Made by the main
// window's CreateBrowserControl (web_panel.cc) while the browser runtime is
// not initialised; owned by its box. Thread 0.
#pragma once

#include "ui/control/control.h"

namespace MainComponents {

class CefDummyControl : public ui::Control {};

}  // namespace MainComponents
