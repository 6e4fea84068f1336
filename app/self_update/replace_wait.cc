/*
 * Looks up the parent process in a system snapshot and keeps a handle to it, which both waits then
 * test. Wait sleeps between tries until the parent has been gone for the grace period, then
 * returns at once for good, while WaitForOldLauncherEnd blocks on the handle itself. Having no
 * handle counts as the parent having ended.
 */
#include "app/self_update/replace_wait.h"

#include <windows.h>

#include <tlhelp32.h>

#include "app/self_update/replace_mode.h"
#include "app/single_instance_name.h"

namespace {

// The process that started this one, while it runs; null when it is gone.
HANDLE OpenParentProcess() {
  pbase::ScopedWinHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.IsValid())
    return nullptr;
  const DWORD self = ::GetCurrentProcessId();
  PROCESSENTRY32W entry = {};
  // Process32FirstW fails unless the size is set first.
  entry.dwSize = sizeof(entry);
  DWORD parent_id = 0;
  for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more;
       more = ::Process32NextW(snapshot.Get(), &entry)) {
    if (entry.th32ProcessID == self) {
      parent_id = entry.th32ParentProcessID;
      break;
    }
  }
  if (parent_id == 0)
    return nullptr;
  HANDLE parent = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, parent_id);
  if (!parent)
    return nullptr;
  // An ended parent's id may already belong to a later process: the real
  // parent was created before this one.
  FILETIME parent_created = {}, own_created = {}, unused1 = {}, unused2 = {}, unused3 = {};
  if (!::GetProcessTimes(parent, &parent_created, &unused1, &unused2, &unused3) ||
      !::GetProcessTimes(::GetCurrentProcess(), &own_created, &unused1, &unused2, &unused3) ||
      ::CompareFileTime(&parent_created, &own_created) > 0) {
    ::CloseHandle(parent);
    return nullptr;
  }
  return parent;
}

}  // namespace

ReplaceWait::ReplaceWait() : parent_(OpenParentProcess()) {}

bool ReplaceWait::ParentEnded() const {
  return !parent_.IsValid() || ::WaitForSingleObject(parent_.Get(), 0) == WAIT_OBJECT_0;
}

void ReplaceWait::Wait() {
  if (given_up_)
    return;
  if (ParentEnded()) {
    const uint64_t now = ::GetTickCount64();
    if (parent_gone_at_ == 0) {
      // The first wait that finds the parent gone starts the grace: noted at tick 10000, the first
      // wait at 13000 or later gives up without sleeping.
      parent_gone_at_ = now;
    } else if (now - parent_gone_at_ >= static_cast<uint64_t>(kReplaceParentGraceMs)) {
      given_up_ = true;
      return;
    }
  } else {
    ReachReplaceStep(ReplaceStep::kWaitingForOldLauncher);
  }
  ::Sleep(kReplaceCopyRetryMs);
}

void ReplaceWait::WaitForOldLauncherEnd(uint32_t budget_ms) {
  if (ParentEnded())
    return;
  pbase::ScopedWinHandle instance(::OpenSemaphoreW(SYNCHRONIZE, FALSE, kLauncherInstanceName));
  if (!instance.IsValid())
    return;
  // A semaphore's name lives while any handle to it is open, so keeping this one would hold the
  // name taken after the old launcher ended.
  instance.Reset();
  ReachReplaceStep(ReplaceStep::kWaitingForOldLauncher);
  ::WaitForSingleObject(parent_.Get(), budget_ms);
}
