// Thread 1, the worker: runs the update pipeline, the downloads and the
// analytics posts. Its start-up registers it as thread 1, brings up the
// store's worker services and posts the first worker tick; its clean-up stops
// those services again.
//
// The tick runs every 2 ms while the flow has work. When nothing has (the
// flow rests in its idle state), the thread sleeps until the idle state's
// next clock is due; any task posted to the thread (the player's request, a
// reply from thread 0) brings the 2 ms tick back at once, since such a task
// may have made work. Under Wine every wake also costs a server call, so a
// launcher left open must not wake 500 times a second for nothing. Going to
// rest, it also gives back what only transfers need (their handles, buffers
// and helper threads).
//
// Owned by MainThread, which starts it during its own start-up (and waits for
// this thread's start-up to finish) and stops it during its clean-up. The
// store is not owned and must outlive the thread. Everything but the
// constructor and destructor runs on thread 1.
#pragma once

#include <stdint.h>

#include "base/framework_thread.h"
#include "base/message_loop.h"
#include "base/time_delta.h"

class LauncherStore;

class MiscThread : public pbase::FrameworkThread, private pbase::MessageLoop::TaskObserver {
 public:
  static constexpr int kThreadId = 1;
  static constexpr pbase::TimeDelta kTickDelay = pbase::TimeDelta::FromMilliseconds(2);
  // The longest sleep at rest: a safety net for work that arrives without a
  // task (none is known), costing one wake a minute.
  static constexpr pbase::TimeDelta kMaxRest = pbase::TimeDelta::FromSeconds(60);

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
  // Makes sure a tick runs no later than `delay` from now: keeps the pending
  // tick when it is due by then, else posts an earlier one, which supersedes
  // it (the later one then runs as a no-op).
  void ScheduleTick(pbase::TimeDelta delay);
  void RunTick(uint64_t generation);
  // How long the tick just run lets the worker wait for the next one.
  pbase::TimeDelta NextTickDelay() const;

  // pbase::MessageLoop::TaskObserver
  void WillProcessTask() override;
  void DidProcessTask() override;

  LauncherStore* store_;
  int ticks_ = 0;
  // The pending tick: its generation (older ones do nothing) and due time on
  // the loop clock.
  uint64_t tick_generation_ = 0;
  bool tick_pending_ = false;
  int64_t tick_due_ = 0;
  // Set while the task being run is one of the ticks, which never counts as
  // work arriving.
  bool running_tick_task_ = false;
};
