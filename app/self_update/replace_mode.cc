#include "app/self_update/replace_mode.h"

#include <windows.h>

#include <utility>
#include <vector>

#include "app/self_update/replace_handoff.h"
#include "app/self_update/replace_wait.h"
#include "app/self_update/self_update.h"
#include "app/util/file_replace.h"
#include "app/util/launcher_path.h"
#include "base/scoped_win_handle.h"

namespace {

constexpr DWORD kCopyChunk = 1u << 20;

// Copies `from` into `temporary` and flushes it; true when every byte is on
// disk. The copy is the run's own (no CopyFileW) so that a kill can be placed
// in the middle of it, and so that it is flushed before it is moved.
bool WriteTemporaryCopy(const std::wstring& from, const std::wstring& temporary) {
  pbase::ScopedWinHandle source(::CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!source.IsValid())
    return false;
  pbase::ScopedWinHandle target(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr,
                                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!target.IsValid())
    return false;
  std::vector<char> buffer(kCopyChunk);
  bool first = true;
  for (;;) {
    DWORD read = 0;
    if (!::ReadFile(source.Get(), buffer.data(), kCopyChunk, &read, nullptr))
      return false;
    if (read == 0)
      break;
    DWORD written = 0;
    if (!::WriteFile(target.Get(), buffer.data(), read, &written, nullptr) || written != read)
      return false;
    if (first && read == kCopyChunk)
      ReachReplaceStep(ReplaceStep::kCopyPartlyWritten);
    first = false;
  }
  return ::FlushFileBuffers(target.Get()) != FALSE;
}

// Set only by the tests' build of the launcher.
ReplaceStepHook g_step_hook = nullptr;

}  // namespace

void SetReplaceStepHook(ReplaceStepHook hook) {
  g_step_hook = hook;
}

void ReachReplaceStep(ReplaceStep step) {
  if (g_step_hook)
    g_step_hook(step);
}

bool ReplaceExecutableWithRetries(const std::wstring& from,
                                  const std::wstring& to,
                                  int attempts,
                                  const std::function<void()>& wait) {
  const std::wstring temporary = FileUtil::TemporaryPathFor(to);
  bool written = false;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (attempt > 0 && wait)
      wait();
    if (!written) {
      written = WriteTemporaryCopy(from, temporary);
      if (!written)
        continue;
      ReachReplaceStep(ReplaceStep::kCopyWritten);
    }
    // Fails while the old launcher still runs from `to`: a running image can
    // be neither replaced nor deleted.
    if (::MoveFileExW(temporary.c_str(), to.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return true;
    }
  }
  ::DeleteFileW(temporary.c_str());
  return false;
}

InUseRetryCopier::InUseRetryCopier(int waits, std::function<void()> wait)
    : waits_left_(waits), wait_(std::move(wait)) {}

bool InUseRetryCopier::Copy(const std::wstring& from, const std::wstring& to) {
  for (;;) {
    if (::CopyFileW(from.c_str(), to.c_str(), FALSE))
      return true;
    const DWORD error = ::GetLastError();
    const bool in_use = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                        error == ERROR_USER_MAPPED_FILE;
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
  ReplaceRunMarker marker(LauncherPath::CurrentDirectory());
  ReplaceWait wait;
  ReachReplaceStep(ReplaceStep::kStarted);
  const std::wstring& new_executable = arguments[0];
  const std::wstring& target = arguments[1];
  std::wstring restart = arguments[2];
  if (!new_executable.empty() && !target.empty()) {
    if (ReplaceExecutableWithRetries(new_executable, target, kReplaceCopyAttempts,
                                     [&wait] { wait.Wait(); })) {
      ReachReplaceStep(ReplaceStep::kMoved);
      // Spent: left in the update folder it would only take up room.
      ::DeleteFileW(new_executable.c_str());
      ReachReplaceStep(ReplaceStep::kSourceDeleted);
    }
  }
  InUseRetryCopier lists(kReplaceCopyAttempts - 1, [&wait] { wait.Wait(); });
  const UpdateUtil::CopyFunction copy = [&lists](const std::wstring& from, const std::wstring& to) {
    return lists.Copy(from, to);
  };
  UpdateUtil::ApplyCefUpdateList(copy);
  UpdateUtil::ApplyFontUpdateList(copy);
  ReachReplaceStep(ReplaceStep::kListsApplied);
  // An old launcher still ending holds the single-instance name: a launcher
  // started now would find it taken and no window, and end with nothing
  // shown. The run waits for its end (a start meanwhile is handed to the
  // run) and only then decides on the restart.
  wait.WaitForOldLauncherEnd(kReplaceCopyAttempts * kReplaceCopyRetryMs);
  // A player who started the launcher meanwhile was sent away; this run
  // brings the launcher up instead.
  if (marker.CloseAndTakeStartRequest() && restart.empty())
    restart = std::wstring(L".\\") + kLauncherExeName;
  if (!restart.empty()) {
    SysUtil::StartProcess(restart, std::wstring(), std::wstring());
    ReachReplaceStep(ReplaceStep::kRestarted);
  }
}
