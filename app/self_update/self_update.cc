#include "app/self_update/self_update.h"

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <vector>

#include "app/util/file_replace.h"
#include "app/util/launcher_path.h"
#include "base/module_path.h"
#include "base/scoped_win_handle.h"

namespace SysUtil {

std::wstring MakeReplaceArguments(const std::wstring& restart, bool new_executable_pending) {
  std::wstring new_executable;
  std::wstring target;
  if (new_executable_pending) {
    new_executable =
        LauncherPath::NormalizePath(LauncherPath::UpdateDir(), true) + kLauncherExeName;
    target = std::wstring(L".\\") + kLauncherExeName;
  }
  // Every position is quoted, also when empty, so the copy always finds its
  // three arguments.
  return std::wstring(L"replace \"") + new_executable + L"\" \"" + target + L"\" \"" + restart +
         L"\"";
}

void RelaunchForSelfUpdate(const std::wstring& restart, bool new_executable_pending) {
  const std::wstring copy = std::wstring(L".\\") + kReplacementCopyName;
  // A failed copy is not reported: an older copy may still be there to start.
  ::CopyFileW((std::wstring(L".\\") + kLauncherExeName).c_str(), copy.c_str(), FALSE);
  StartProcess(copy, MakeReplaceArguments(restart, new_executable_pending), std::wstring());
}

uint32_t StartProcess(const std::wstring& program,
                      const std::wstring& arguments,
                      const std::wstring& working_directory) {
  if (program.empty())
    return 0;
  std::wstring command_line = MakeProcessCommandLine(program, arguments);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION process = {};
  // The system may write into the command line, so it gets its own buffer.
  if (!::CreateProcessW(nullptr, &command_line[0], nullptr, nullptr, FALSE, 0, nullptr,
                        working_directory.empty() ? nullptr : working_directory.c_str(), &startup,
                        &process)) {
    return 0;
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return process.dwProcessId;
}

std::wstring MakeProcessCommandLine(const std::wstring& program, const std::wstring& arguments) {
  std::wstring command_line = L"\"" + program + L"\"";
  if (!arguments.empty())
    command_line += L" " + arguments;
  return command_line;
}

void RemoveSelfUpdateLeftovers() {
  const std::wstring executable = std::wstring(L".\\") + kLauncherExeName;
  ::DeleteFileW((std::wstring(L".\\") + kReplacementCopyName).c_str());
  ::DeleteFileW(FileUtil::TemporaryPathFor(executable).c_str());
  // A run ended between its move and the deletion of its source leaves the
  // executable that is now in place; any other one still waits for its run.
  const std::wstring waiting =
      LauncherPath::NormalizePath(LauncherPath::UpdateDir(), true) + kLauncherExeName;
  if (SameFileContents(waiting, executable))
    ::DeleteFileW(waiting.c_str());
}

bool SameFileContents(const std::wstring& a, const std::wstring& b) {
  pbase::ScopedWinHandle first(::CreateFileW(a.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  pbase::ScopedWinHandle second(::CreateFileW(b.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER first_size = {}, second_size = {};
  if (!first.IsValid() || !second.IsValid() || !::GetFileSizeEx(first.Get(), &first_size) ||
      !::GetFileSizeEx(second.Get(), &second_size) || first_size.QuadPart != second_size.QuadPart) {
    return false;
  }
  constexpr DWORD kChunk = 1u << 16;
  std::vector<char> left(kChunk), right(kChunk);
  for (;;) {
    DWORD left_read = 0, right_read = 0;
    if (!::ReadFile(first.Get(), left.data(), kChunk, &left_read, nullptr) ||
        !::ReadFile(second.Get(), right.data(), kChunk, &right_read, nullptr) ||
        left_read != right_read) {
      return false;
    }
    if (left_read == 0)
      return true;
    if (std::memcmp(left.data(), right.data(), left_read) != 0)
      return false;
  }
}

void SelfDelete() {
  // The process has to be gone before the shell command below runs, or the
  // file is still in use when it is deleted.
  ::SetPriorityClass(::GetCurrentProcess(), REALTIME_PRIORITY_CLASS);
  ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  const std::wstring path = pbase::GetModuleFilePath(nullptr);
  if (!path.empty()) {
    ::SHChangeNotify(SHCNE_DELETE, SHCNF_PATH, path.c_str(), nullptr);
    const std::wstring parameters = L"/c del /q \"" + path + L"\"";
    ::ShellExecuteW(nullptr, L"open", L"cmd.exe", parameters.c_str(), nullptr, SW_HIDE);
  }
  ::ExitProcess(0);
}

}  // namespace SysUtil
