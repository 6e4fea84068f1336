/*
 * Starts a helper process and ties its life to the process that started it. Start creates two
 * named events, passes its process id and a channel number on the command line, and waits for the
 * helper to signal ready. In the helper, RunSubProcess rebuilds the event names from those two
 * switches, signals ready and blocks. Stop signals quit, collects the exit code and closes the
 * handles; the destructor calls it too.
 */
#include "test_runtime/sub_process.h"

#include <atomic>
#include <cwchar>

namespace cef_test {
namespace {

// How long the browser side waits for a helper to come up and to end.
constexpr DWORD kReadyWaitMs = 20000;
constexpr DWORD kEndWaitMs = 10000;

// Both processes must build the same name: browser id 1234 and channel 2 give
// "Local\tvl_cef_sub_1234_2_ready".
std::wstring EventName(DWORD browser_pid, unsigned channel, const wchar_t* what) {
  return L"Local\\tvl_cef_sub_" + std::to_wstring(browser_pid) + L"_" +
         std::to_wstring(channel) + L"_" + what;
}

// The value of "--name=value" on this process's command line; empty when absent.
std::wstring Switch(const wchar_t* name) {
  // The leading space and the "=" keep the key from matching part of a longer switch name. "
  // --channel=7" gives "7"; a value ends at the first space, so it must hold none.
  const std::wstring key = std::wstring(L" --") + name + L"=";
  const wchar_t* line = ::GetCommandLineW();
  const wchar_t* found = std::wcsstr(line, key.c_str());
  if (!found)
    return std::wstring();
  const wchar_t* value = found + key.size();
  const wchar_t* end = value;
  while (*end && *end != L' ')
    ++end;
  return std::wstring(value, end);
}

std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text)
    narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return narrow;
}

void CloseIf(HANDLE* handle) {
  if (*handle)
    ::CloseHandle(*handle);
  *handle = nullptr;
}

}  // namespace

SubProcess::~SubProcess() {
  Stop();
}

bool SubProcess::Start(const std::wstring& path, std::string* error) {
  static std::atomic<unsigned> next_channel{1};
  const unsigned channel = next_channel++;
  const DWORD self = ::GetCurrentProcessId();
  // Both events exist before the process does, so the helper can open them by name. They are
  // manual-reset: a quit set before the helper waits is still seen.
  ready_ = ::CreateEventW(nullptr, TRUE, FALSE, EventName(self, channel, L"ready").c_str());
  quit_ = ::CreateEventW(nullptr, TRUE, FALSE, EventName(self, channel, L"quit").c_str());
  if (!ready_ || !quit_) {
    *error = "no channel events (error " + std::to_string(::GetLastError()) + ")";
    CloseIf(&ready_);
    CloseIf(&quit_);
    return false;
  }
  command_line_ = L"\"" + path + L"\" --type=renderer --browser-process=" + std::to_wstring(self) +
                  L" --channel=" + std::to_wstring(channel);
  // CreateProcessW may write into this buffer, so it gets a copy and command_line_ keeps its text.
  std::wstring writable = command_line_;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  if (!::CreateProcessW(path.c_str(), &writable[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
    *error = "cannot start " + Narrow(path) + " (error " + std::to_string(::GetLastError()) + ")";
    CloseIf(&ready_);
    CloseIf(&quit_);
    return false;
  }
  ::CloseHandle(info.hThread);
  process_ = info.hProcess;
  pid_ = info.dwProcessId;
  // The wait reports the lowest signalled index, so a helper that signals ready and ends at once
  // still counts as ready.
  HANDLE both[] = {ready_, process_};
  const DWORD waited = ::WaitForMultipleObjects(2, both, FALSE, kReadyWaitMs);
  if (waited != WAIT_OBJECT_0) {
    *error = waited == WAIT_OBJECT_0 + 1 ? "the sub-process ended before it was ready"
                                         : "the sub-process was not ready in time";
    Stop();
    return false;
  }
  return true;
}

int SubProcess::Stop() {
  int exit_code = -1;
  if (process_) {
    ::SetEvent(quit_);
    if (::WaitForSingleObject(process_, kEndWaitMs) != WAIT_OBJECT_0) {
      ::TerminateProcess(process_, 9);
      ::WaitForSingleObject(process_, kEndWaitMs);
    }
    DWORD code = 0;
    if (::GetExitCodeProcess(process_, &code))
      exit_code = static_cast<int>(code);
  }
  // The handles become null, so a second Stop, such as the destructor's, skips the process and
  // returns -1.
  CloseIf(&process_);
  CloseIf(&ready_);
  CloseIf(&quit_);
  return exit_code;
}

std::wstring ProcessTypeOfThisProcess() {
  return Switch(L"type");
}

int RunSubProcess() {
  const std::wstring browser = Switch(L"browser-process");
  const std::wstring channel = Switch(L"channel");
  if (browser.empty() || channel.empty())
    return 1;
  const DWORD browser_pid = static_cast<DWORD>(std::wcstoul(browser.c_str(), nullptr, 10));
  const unsigned number = static_cast<unsigned>(std::wcstoul(channel.c_str(), nullptr, 10));
  HANDLE ready =
      ::OpenEventW(EVENT_MODIFY_STATE, FALSE, EventName(browser_pid, number, L"ready").c_str());
  HANDLE quit = ::OpenEventW(SYNCHRONIZE, FALSE, EventName(browser_pid, number, L"quit").c_str());
  // A process handle is signalled when the process ends, so the helper also leaves when the
  // browser process dies without setting quit.
  HANDLE parent = ::OpenProcess(SYNCHRONIZE, FALSE, browser_pid);
  int exit_code = 1;
  if (ready && quit && parent) {
    ::SetEvent(ready);
    HANDLE ends[] = {quit, parent};
    ::WaitForMultipleObjects(2, ends, FALSE, INFINITE);
    exit_code = 0;
  }
  CloseIf(&ready);
  CloseIf(&quit);
  CloseIf(&parent);
  return exit_code;
}

}  // namespace cef_test
