// The dotted form of a game version that the main window and the settings
// window show the player: "1020304_12_345" is shown as "1.2.3.4.345.12".
//
// Stateless; safe on any thread.
#pragma once

#include <string>

namespace VersionUtil {

// The first number packs up to four groups (millions, ten-thousands, hundreds,
// units); the result is those groups, then part c, then part b, joined by ".".
// The millions group is left out below 1,000,000. A text that is not three
// "_"-separated parts, or whose first part is not a 32-bit number, is shown as
// it is.
std::string MakeDisplayVersion(const std::string& version);

}  // namespace VersionUtil
