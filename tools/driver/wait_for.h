// Polls `done` every 10 ms until it holds or `timeout_ms` has passed: the
// drivers' wait for an effect that no event announces (a window shown, a
// control laid out, a menu closed). Any thread.
#pragma once

#include <windows.h>

namespace real_input {

template <typename Done>
bool WaitFor(DWORD timeout_ms, Done done) {
  const ULONGLONG deadline = ::GetTickCount64() + timeout_ms;
  while (!done()) {
    if (::GetTickCount64() >= deadline)
      return false;
    ::Sleep(10);
  }
  return true;
}

}  // namespace real_input
