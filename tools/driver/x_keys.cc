#include "tools/driver/x_keys.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "tools/driver/wait_for.h"

namespace x_keys {
namespace {

// xdotool's exit status is all a caller needs, and Wine starts a Unix
// program without a process handle to wait on: a shell writes the status
// into this file instead.
constexpr DWORD kSentWithinMs = 20000;

// The Unix path of a Windows one, from Wine's own kernel32.
bool UnixPath(const std::wstring& path, std::string* unix_path) {
  using ToUnix = char*(__cdecl*)(const wchar_t*);
  auto to_unix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!to_unix)
    return false;
  char* converted = to_unix(path.c_str());
  if (!converted)
    return false;
  *unix_path = converted;
  ::HeapFree(::GetProcessHeap(), 0, converted);
  return true;
}

bool PlainNames(const std::string& keys) {
  if (keys.empty())
    return false;
  for (unsigned char c : keys) {
    if (!std::isalnum(c) && c != '_' && c != '+' && c != ' ')
      return false;
  }
  return true;
}

std::string ReadSmallFile(const std::wstring& path) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return std::string();
  char buffer[64] = {};
  DWORD read = 0;
  ::ReadFile(file, buffer, sizeof(buffer) - 1, &read, nullptr);
  ::CloseHandle(file);
  return std::string(buffer, read);
}

}  // namespace

bool Type(const std::string& keys, std::string* why) {
  if (!PlainNames(keys)) {
    *why = "not a list of key names: \"" + keys + "\"";
    return false;
  }
  wchar_t folder[MAX_PATH] = {};
  wchar_t status_path[MAX_PATH] = {};
  if (!::GetTempPathW(MAX_PATH, folder) ||
      !::GetTempFileNameW(folder, L"xk", 0, status_path)) {
    *why = "no temporary file for xdotool's status";
    return false;
  }
  std::string unix_status;
  // The command is built from bytes taken one to a character: the path must
  // be plain ASCII, without the quote that encloses it.
  const bool plain_path = UnixPath(status_path, &unix_status) &&
                          unix_status.find('\'') == std::string::npos &&
                          std::all_of(unix_status.begin(), unix_status.end(),
                                      [](unsigned char c) { return c < 0x80; });
  if (!plain_path) {
    ::DeleteFileW(status_path);
    *why = "no plain Unix path for xdotool's status (not under Wine?)";
    return false;
  }
  // A short pause between keys, as fingers make: each key is taken before
  // the next comes.
  const std::string script = "xdotool key --delay 80 " + keys + "; echo $? >'" + unix_status + "'";
  std::wstring command = L"/bin/sh -c \"" + std::wstring(script.begin(), script.end()) + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!::CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    ::DeleteFileW(status_path);
    *why = "/bin/sh could not be started";
    return false;
  }
  if (process.hProcess)
    ::CloseHandle(process.hProcess);
  if (process.hThread)
    ::CloseHandle(process.hThread);
  std::string status;
  const bool ended = real_input::WaitFor(kSentWithinMs, [&] {
    status = ReadSmallFile(status_path);
    return !status.empty() && status.back() == '\n';
  });
  ::DeleteFileW(status_path);
  if (!ended) {
    *why = "xdotool did not end";
    return false;
  }
  if (status != "0\n") {
    *why = "xdotool failed with status " + status.substr(0, status.size() - 1) +
           " (is Debian's xdotool installed?)";
    return false;
  }
  return true;
}

}  // namespace x_keys
