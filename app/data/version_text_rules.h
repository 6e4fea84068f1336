// Which version texts the launcher accepts from a server or from a file a
// server wrote.
//
// Version texts end up in folder names ("update\predownload\<version>") and in
// CDN paths ("patchs/<version>/..."), so anything beyond digits and the
// joining character is refused. Stateless; safe on any thread.
#pragma once

#include <string>

namespace VersionUtil {

enum class VersionForm {
  // Game versions: exactly three runs of decimal digits joined by "_"
  // ("10077_1_2"), each run a number that fits a signed 32-bit value.
  kGame,
  // The launcher's own versions may also be dotted ("1.0.0"): one to four runs
  // of at most ten decimal digits, joined by "." or "_".
  kLauncher,
};

// True when `version` has the form named by `form`.
bool IsVersionText(const std::string& version, VersionForm form);

}  // namespace VersionUtil
