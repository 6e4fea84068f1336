/*
 * Starts a command line, waits within the limit and folds the outcome into one int.
 */
#include "tests/support/run_process.h"

#include <windows.h>

namespace test {

int RunProcess(std::wstring command_line, unsigned long timeout_ms) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write into the command line, so it gets the writable buffer of our own
  // copy.
  if (!::CreateProcessW(nullptr, &command_line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return -2;
  }
  DWORD status = static_cast<DWORD>(-1);
  if (::WaitForSingleObject(process.hProcess, timeout_ms) == WAIT_OBJECT_0)
    ::GetExitCodeProcess(process.hProcess, &status);
  else
    ::TerminateProcess(process.hProcess, 1);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return static_cast<int>(status);
}

}  // namespace test
