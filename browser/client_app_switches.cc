#include "browser/client_app_switches.h"

namespace pux_comp {

std::vector<CommandLineSwitch> BrowserProcessSwitches(const std::string& process_type,
                                                      bool offscreen_rendering) {
  std::vector<CommandLineSwitch> switches;
  if (!process_type.empty())
    return switches;
  switches.push_back({"ppapi-flash-version", "20.0.0.228", true});
  // Relative to the working directory, which the entry makes the executable's folder.
  switches.push_back({"ppapi-flash-path", "PepperFlash\\pepflashplayer.dll", true});
  switches.push_back({"process-per-site", "", false});
  switches.push_back({"disable-gpu", "", false});
  switches.push_back({"disable-gpu-compositing", "", false});
  if (offscreen_rendering) {
    // Windowless browsers are painted from the frames the runtime hands over.
    switches.push_back({"disable-surfaces", "", false});
    switches.push_back({"enable-begin-frame-scheduling", "", false});
  }
  return switches;
}

}  // namespace pux_comp
