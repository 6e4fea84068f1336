/*
 * Copies a new executable over the target, applies the CEF and font update lists, then starts the
 * restart program if one is given. The executable's copy retries after any failure, while the
 * lists share one copier that waits only for files in use.
 */
#include "app/replace_mode.h"

#include <windows.h>

#include <utility>

#include "app/self_update.h"

// Waits only between tries: 3 attempts make at most 3 copies and 2 waits; 0 attempts return false
// without copying.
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

InUseRetryCopier::InUseRetryCopier(int waits, std::function<void()> wait)
    : waits_left_(waits), wait_(std::move(wait)) {}

bool InUseRetryCopier::Copy(const std::wstring& from, const std::wstring& to) {
  for (;;) {
    if (::CopyFileW(from.c_str(), to.c_str(), FALSE))
      return true;
    // Read at once, before another call can overwrite it.
    const DWORD error = ::GetLastError();
    const bool in_use = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                        error == ERROR_USER_MAPPED_FILE;
    // The budget spans all Copy calls of this object: with 5 waits, a file that uses 3 leaves 2
    // for the later ones.
    if (!in_use || waits_left_ <= 0)
      return false;
    --waits_left_;
    if (wait_)
      wait_();
  }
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
  InUseRetryCopier lists(kReplaceCopyAttempts - 1, [] { ::Sleep(kReplaceCopyRetryMs); });
  const UpdateUtil::CopyFunction copy = [&lists](const std::wstring& from, const std::wstring& to) {
    return lists.Copy(from, to);
  };
  UpdateUtil::ApplyCefUpdateList(copy);
  UpdateUtil::ApplyFontUpdateList(copy);
  if (!restart.empty())
    SysUtil::StartProcess(restart, std::wstring(), std::wstring());
}
