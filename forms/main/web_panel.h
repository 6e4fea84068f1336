// The address rule of the main window's web panel ("webview"), kept apart
// from the window so it can be checked without one. The panel itself (its
// binding, loading, showing and popups) is MainForm's, in web_panel.cc.
//
// Pure functions; any thread.
#pragma once

#include <string>

namespace MainComponents {

// The page the panel loads: a non-empty `override_url` (the "ActivityURL"
// setting) unchanged; else, with an activity address from the directory
// service, that address with the player's language code appended ("en" when
// the code is empty): "&lang=xx", or "?lang=xx" when the address has no
// query part yet. Empty when there is no address at all: the panel then
// stays hidden and loads nothing.
std::string WebPanelAddress(const std::string& override_url,
                            const std::string& activity_address,
                            const std::string& language);

}  // namespace MainComponents
