#include "app/replace_mode.h"

#include <windows.h>

#include "app/self_update.h"

bool CopyFileWithRetries(const std::wstring& from,
                         const std::wstring& to,
                         int attempts,
                         const std::function<void()>& wait) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (attempt > 0 && wait)
      wait();
    if (::CopyFileW(from.c_str(), to.c_str(), FALSE))
      return true;
  }
  return false;
}

void RunReplaceMode(const std::vector<std::wstring>& arguments) {
  if (arguments.size() != 3)
    return;
  const std::wstring& new_executable = arguments[0];
  const std::wstring& target = arguments[1];
  const std::wstring& restart = arguments[2];
  if (!new_executable.empty() && !target.empty()) {
    CopyFileWithRetries(new_executable, target, kReplaceCopyAttempts,
                        [] { ::Sleep(kReplaceCopyRetryMs); });
  }
  UpdateUtil::ApplyCefUpdateList();
  UpdateUtil::ApplyFontUpdateList();
  if (!restart.empty())
    SysUtil::StartProcess(restart, std::wstring(), std::wstring());
}
