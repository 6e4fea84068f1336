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

  // True once the grace after the old launcher's end is spent.
  bool given_up() const { return given_up_; }

 private:
  bool ParentEnded() const;

  pbase::ScopedWinHandle parent_;
  uint64_t parent_gone_at_ = 0;
  bool given_up_ = false;
};
