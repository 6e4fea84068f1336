// The command-line switches the client application adds to the browser
// process before the runtime starts, as a plain list so that the order and the
// values are checked without a runtime.
//
// Plain functions without state; safe on any thread.
#pragma once

#include <string>
#include <vector>

namespace pux_comp {

struct CommandLineSwitch {
  std::string name;
  std::string value;
  bool has_value = false;  // AppendSwitchWithValue rather than AppendSwitch
};

// The switches for a process of `process_type`, in the order they are
// appended: none for a sub-process (non-empty type); for the browser process
// the plug-in version and path, one process per site and no GPU, and, with
// `offscreen_rendering`, no surfaces and begin-frame scheduling.
std::vector<CommandLineSwitch> BrowserProcessSwitches(const std::string& process_type,
                                                      bool offscreen_rendering);

}  // namespace pux_comp
