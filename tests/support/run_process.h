// Runs a program of the build to its end, for tests that check what a tool
// left behind. On the test's own thread; the process is ended when it hangs.
#pragma once

#include <string>

namespace test {

// Runs `command_line` and waits up to `timeout_ms`; the exit status, -1 when
// the program hung (it is then terminated), -2 when it could not start.
int RunProcess(std::wstring command_line, unsigned long timeout_ms);

}  // namespace test
