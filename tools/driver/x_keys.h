// Keys typed as the display's own key events, as a player's keyboard types
// them: `xdotool key` on the display Wine draws on. Such keys reach the
// window holding the display's keyboard focus and that window's thread,
// whereas SendInput keys go to the system's foreground thread whatever has
// the focus; so a test of keys on a menu, a popup or a window just brought
// to the front types them here. Needs Wine (the program is started as a
// Unix one) and Debian's xdotool. Callers hold the pointer lock (the focus
// is the display's, one user at a time). Any thread.
#pragma once

#include <string>

namespace x_keys {

// Types `keys`, xdotool's key names separated by blanks ("Escape",
// "Down Return", "alt+F4"), one after another, and returns once they were
// sent. False, with `why` set, when a name holds other characters than
// letters, digits, '_' and '+', or xdotool could not send them.
bool Type(const std::string& keys, std::string* why);

}  // namespace x_keys
