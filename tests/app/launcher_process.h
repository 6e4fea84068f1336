// A launcher.exe process started from a folder of a test, and the lookup of
// the launcher's main window by the property it sets on it. Shared by the
// tests that run the built launcher as a whole.
#pragma once

#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "app/launcher_message.h"
#include "tools/driver/tray_menu.h"
#include "tools/driver/wait_for.h"

namespace test {

constexpr DWORD kLauncherWaitMs = 30000;

template <typename Condition>
bool WaitUntil(Condition condition, DWORD timeout_ms = kLauncherWaitMs) {
  return real_input::WaitFor(timeout_ms, condition);
}

// The main window of process `pid` (any process when `pid` is 0): a top-level
// window carrying the launcher's property with its own handle. EnumWindows
// walks a list taken before the walk; a walk along GW_HWNDNEXT ends early
// when any window on the way is destroyed meanwhile (other tests' windows,
// the launcher's own boxes and menus), and would miss a launcher that runs.
inline HWND FindLauncherWindowOf(DWORD pid) {
  struct Search {
    DWORD pid;
    HWND found;
  } search = {pid, nullptr};
  ::EnumWindows(
      [](HWND w, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(w, &owner);
        if ((s->pid == 0 || owner == s->pid) && ::GetPropW(w, L"_TVL_LAUNCHER_") == w) {
          s->found = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A shown top-level window of class `class_name` in process `pid`; null when
// none shows.
inline HWND ShownWindowOf(DWORD pid, const wchar_t* class_name) {
  HWND found = nullptr;
  while ((found = ::FindWindowExW(nullptr, found, class_name, nullptr)) != nullptr) {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(found, &owner);
    if (owner == pid && ::IsWindowVisible(found))
      return found;
  }
  return nullptr;
}

// The launcher's tray menu: "open", then "exit", one item each.
constexpr int kTrayMenuItems = 2;
constexpr int kTrayMenuExit = 1;

// An exit request must end the process: one still there after this long has
// been left behind (hidden, holding the single-instance name). A quiet machine
// ends it in well under 2 s; the bound leaves room for a busy one, where the
// process's own tear-down under Wine alone can take seconds.
constexpr DWORD kExitBoundMs = 15000;

// One launcher process; killed when the owner goes with it still running.
class LauncherProcess {
 public:
  LauncherProcess() = default;
  ~LauncherProcess() {
    if (info_.hProcess) {
      if (::WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT)
        ::TerminateProcess(info_.hProcess, 99);
      ::CloseHandle(info_.hProcess);
      ::CloseHandle(info_.hThread);
    }
  }
  LauncherProcess(const LauncherProcess&) = delete;
  LauncherProcess& operator=(const LauncherProcess&) = delete;

  // Starts `folder`\`executable` with `arguments` in `folder`, with the
  // environment variable `variable` set to `value` for it (none when empty).
  bool Start(const std::wstring& folder,
             const std::wstring& arguments,
             const std::wstring& trace,
             const wchar_t* executable = L"launcher.exe",
             const wchar_t* variable = nullptr,
             const std::wstring& value = std::wstring()) {
    ::SetEnvironmentVariableW(L"TVL_STARTUP_TRACE", trace.c_str());
    if (variable)
      ::SetEnvironmentVariableW(variable, value.c_str());
    std::wstring command = L"\"" + folder + L"\\" + executable + L"\"";
    if (!arguments.empty())
      command += L" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    BOOL started = ::CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                                    folder.c_str(), &startup, &info_);
    start_error_ = started ? 0 : ::GetLastError();
    // Said where the run's output shows it: a failed start has no other
    // trace, and its cause is in the system's error alone.
    if (!started) {
      std::fwprintf(stderr, L"cannot start %ls: system error %lu\n", command.c_str(),
                    static_cast<unsigned long>(start_error_));
    }
    ::SetEnvironmentVariableW(L"TVL_STARTUP_TRACE", nullptr);
    if (variable)
      ::SetEnvironmentVariableW(variable, nullptr);
    return started != FALSE;
  }

  // The system's error when the last Start failed, 0 when it did not.
  DWORD StartError() const { return start_error_; }

  // The exit code once the process has ended, or -1 when it did not end.
  int WaitForExit(DWORD timeout_ms = kLauncherWaitMs) {
    if (::WaitForSingleObject(info_.hProcess, timeout_ms) != WAIT_OBJECT_0)
      return -1;
    DWORD code = 0;
    ::GetExitCodeProcess(info_.hProcess, &code);
    return static_cast<int>(code);
  }

  // Ends the process at once, as a crash or a power cut would: nothing of
  // it gets to run. True once it has ended.
  bool Kill() {
    return ::TerminateProcess(info_.hProcess, 9) != FALSE &&
           ::WaitForSingleObject(info_.hProcess, kLauncherWaitMs) == WAIT_OBJECT_0;
  }

  // The launcher's window as soon as it carries the launcher's property: it
  // is made then, but shown only a moment later.
  HWND WaitForWindow(DWORD timeout_ms = kLauncherWaitMs) {
    HWND window = nullptr;
    WaitUntil(
        [&] {
          window = FindLauncherWindowOf(info_.dwProcessId);
          return window != nullptr || ::WaitForSingleObject(info_.hProcess, 0) == WAIT_OBJECT_0;
        },
        timeout_ms);
    return window;
  }

  // The launcher's window once it is shown, as a player first sees it; null
  // when it was not shown in time.
  HWND WaitForShownWindow(DWORD timeout_ms = kLauncherWaitMs) {
    HWND window = WaitForWindow(timeout_ms);
    if (!window || !WaitUntil([&] { return ::IsWindowVisible(window) != FALSE; }, timeout_ms))
      return nullptr;
    return window;
  }

  DWORD pid() const { return info_.dwProcessId; }

  // How the process stands, for a failure's message: still running, or
  // ended with its exit code (0xC0000005 when it crashed on a bad read or
  // write, which Wine reports on the standard error with the address).
  std::string EndState() const {
    if (!info_.hProcess)
      return "never started";
    if (::WaitForSingleObject(info_.hProcess, 0) != WAIT_OBJECT_0)
      return "still running";
    DWORD code = 0;
    ::GetExitCodeProcess(info_.hProcess, &code);
    char text[64];
    std::snprintf(text, sizeof(text), "ended with exit code %lu (0x%08lX)",
                  static_cast<unsigned long>(code), static_cast<unsigned long>(code));
    return text;
  }

  // The process's memory figures while it runs (its peaks among them).
  bool QueryMemory(PROCESS_MEMORY_COUNTERS* counters) const {
    counters->cb = sizeof(*counters);
    return ::GetProcessMemoryInfo(info_.hProcess, counters, sizeof(*counters)) != FALSE;
  }

  // The processor time the process has used so far (kernel and user), in
  // milliseconds; 0 when it cannot be read.
  uint64_t CpuMs() const {
    FILETIME created, ended, kernel, user;
    if (!::GetProcessTimes(info_.hProcess, &created, &ended, &kernel, &user))
      return 0;
    auto ms = [](const FILETIME& t) {
      return ((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000;
    };
    return ms(kernel) + ms(user);
  }

  // Asks the launcher, whose main window is `main`, to end: through the
  // tray menu with the real pointer, or with the exit request a second
  // launcher sends. False, with `why` set, when it did not end in time.
  bool AskToEnd(HWND main, bool through_tray_menu, std::string* why) {
    if (through_tray_menu) {
      if (!tray_menu::Choose(kTrayMenuExit, kTrayMenuItems, why))
        return false;
    } else {
      ::PostMessageW(main, LauncherMessage::kExitLauncher, 0, 0);
    }
    if (WaitForExit(kExitBoundMs) != 0) {
      *why = "still running after the exit request";
      return false;
    }
    return true;
  }

  // After an exit: a new launcher started from `folder` shows its window,
  // and ends again on the exit request. False, with `why` set, when not.
  static bool NextStartShowsItsWindow(const std::wstring& folder,
                                      const std::wstring& trace,
                                      std::string* why) {
    LauncherProcess next;
    if (!next.Start(folder, L"", trace)) {
      *why = "a new launcher did not start";
      return false;
    }
    HWND window = next.WaitForShownWindow();
    if (!window) {
      *why = "a new launcher showed no window";
      return false;
    }
    ::PostMessageW(window, LauncherMessage::kExitLauncher, 0, 0);
    if (next.WaitForExit() != 0) {
      *why = "the new launcher did not end on the exit request";
      return false;
    }
    return true;
  }

 private:
  PROCESS_INFORMATION info_ = {};
  DWORD start_error_ = 0;
};

}  // namespace test
