// The switches the client application gives the browser process.
#include "browser/client_app_switches.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace pux_comp {
namespace {

// "name" or "name=value", in order.
std::vector<std::string> Texts(const std::vector<CommandLineSwitch>& switches) {
  std::vector<std::string> texts;
  // has_value, not an empty value, decides whether an equals sign is written, so a bare switch
  // such as "disable-gpu" stays distinct from one given with an empty value.
  for (const CommandLineSwitch& s : switches)
    texts.push_back(s.has_value ? s.name + "=" + s.value : s.name);
  return texts;
}

TEST(ClientAppSwitches, BrowserProcessInBothModes) {
  const std::vector<std::string> windowed = {
      "ppapi-flash-version=20.0.0.228", "ppapi-flash-path=PepperFlash\\pepflashplayer.dll",
      "process-per-site", "disable-gpu", "disable-gpu-compositing"};
  std::vector<std::string> offscreen = windowed;
  // The vectors are compared element by element, so order counts: the offscreen list is the five
  // shared switches followed by these two, seven in all.
  offscreen.push_back("disable-surfaces");
  offscreen.push_back("enable-begin-frame-scheduling");
  EXPECT_EQ(offscreen, Texts(BrowserProcessSwitches("", true)));
  EXPECT_EQ(windowed, Texts(BrowserProcessSwitches("", false)));
}

TEST(ClientAppSwitches, SubProcessesGetNone) {
  // Only the empty type stands for the browser process. A single space is not empty, so it too
  // must give no switches, in either mode.
  for (const char* type : {"renderer", "gpu-process", "utility", " "}) {
    EXPECT_TRUE(BrowserProcessSwitches(type, true).empty()) << type;
    EXPECT_TRUE(BrowserProcessSwitches(type, false).empty()) << type;
  }
}

}  // namespace
}  // namespace pux_comp
