// Thread 1, the worker: runs the update pipeline, the downloads and the
// analytics posts. Its start-up registers it as thread 1, brings up the
// store's worker services and posts the 2 ms worker tick; its clean-up stops
// those services again.
//
// Owned by MainThread, which starts it during its own start-up (and waits for
// this thread's start-up to finish) and stops it during its clean-up. The
// store is not owned and must outlive the thread.
#pragma once

#include "base/framework_thread.h"
#include "base/time_delta.h"

class LauncherStore;

class MiscThread : public pbase::FrameworkThread {
 public:
  static constexpr int kThreadId = 1;
  static constexpr pbase::TimeDelta kTickDelay = pbase::TimeDelta::FromMilliseconds(2);

  explicit MiscThread(LauncherStore* store);
  ~MiscThread() override;

 protected:
  void Init() override;
  void Cleanup() override;

 private:
  // The worker tick: the first run makes the first state current; every run
  // updates the states and pumps the transfers once. A tick that blocks
  // delays the next; ticks never overlap.
  void Tick();

  LauncherStore* store_;
  int ticks_ = 0;
};
