// The wait between two tries of the replacement run while the old launcher
// may still be ending (its executable and files still in use).
//
// The run is started by the old launcher, which ends right after. While that
// process still runs, each wait sleeps kReplaceCopyRetryMs, within the run's
// budget of tries. Once it has ended (or was already gone when the run began)
// the system is given kReplaceParentGraceMs to let go of its files; after
// that a wait returns at once, so the run's remaining tries end quickly and
// the run goes on to its restart: a player whose old launcher was killed gets
// a launcher back within seconds (the old one, with the update left waiting
// for the next run) instead of after the whole budget.
//
// The run's restart, too, waits for the old launcher's end (it may still be
// ending when a run without a new executable has nothing else to wait for).
//
// Owned by the replacement run on its only thread.
#pragma once

#include <stdint.h>

#include "base/scoped_win_handle.h"

constexpr int kReplaceParentGraceMs = 3000;

class ReplaceWait {
 public:
  // Watches the process that started this one.
  ReplaceWait();
  ReplaceWait(const ReplaceWait&) = delete;
  ReplaceWait& operator=(const ReplaceWait&) = delete;

  // One wait between two tries.
  void Wait();

  // Before the restart: while the process that started this one still runs
  // and a launcher holds the single-instance name, waits for that process to
  // end, at most `budget_ms`. A launcher started while the old one is still
  // ending would find the name taken and no window, and end with nothing
  // shown; once the old one has ended, the name is free.
  void WaitForOldLauncherEnd(uint32_t budget_ms);

  // True once the grace after the old launcher's end is spent.
  bool given_up() const { return given_up_; }

 private:
  bool ParentEnded() const;

  pbase::ScopedWinHandle parent_;
  uint64_t parent_gone_at_ = 0;
  bool given_up_ = false;
};
