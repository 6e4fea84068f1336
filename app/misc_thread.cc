/*
 * Keeps the worker going through a chain of delayed ticks: a live tick does its work, asks the
 * pipeline how long it may rest and posts its successor. The task observer calls, made around each
 * loop task, pull that successor forward when another task has run. Init registers the thread
 * before ScheduleTick posts to it by id, and Cleanup undoes the steps in reverse.
 */
#include "app/misc_thread.h"

#include <algorithm>

#include "app/launcher_store.h"
#include "app/pipeline_hooks.h"
#include "app/startup_trace.h"
#include "base/thread_registry.h"
#include "base/tick_clock.h"

constexpr pbase::TimeDelta MiscThread::kTickDelay;
constexpr pbase::TimeDelta MiscThread::kMaxRest;

MiscThread::MiscThread(LauncherStore* store)
    : pbase::FrameworkThread("MiscThread"), store_(store) {}

MiscThread::~MiscThread() {
  // Stopped here, while Cleanup is still this class's own.
  Stop();
}

void MiscThread::Init() {
  StartupTrace::Record("MiscThread::Init/RegisterThread 1");
  pbase::ThreadRegistry::RegisterThread(kThreadId);
  StartupTrace::Record("MiscThread::Init/InitServices");
  store_->InitServices();
  StartupTrace::Record("MiscThread::Init/clear firstTickDone");
  store_->firstTickDone = false;
  StartupTrace::Record("MiscThread::Init/post worker tick");
  pbase::MessageLoop::current()->AddTaskObserver(this);
  ScheduleTick(kTickDelay);
}

void MiscThread::Cleanup() {
  pbase::MessageLoop::current()->RemoveTaskObserver(this);
  StartupTrace::Record("MiscThread::Cleanup/ShutdownServices");
  store_->ShutdownServices();
  StartupTrace::Record("MiscThread::Cleanup/UnregisterThread 1");
  pbase::ThreadRegistry::UnregisterThread();
}

void MiscThread::ScheduleTick(pbase::TimeDelta delay) {
  const int64_t due = pbase::TickClockNow() + delay.ToMicroseconds();
  // With a rest tick due in 60 s, a 2 ms request falls through and posts; with one due in 1 ms it
  // returns.
  if (tick_pending_ && tick_due_ <= due)
    return;
  tick_pending_ = true;
  tick_due_ = due;
  const uint64_t generation = ++tick_generation_;
  pbase::ThreadRegistry::PostDelayedTask(
      kThreadId, ToWeakCallback([this, generation]() { RunTick(generation); }), delay);
}

void MiscThread::RunTick(uint64_t generation) {
  // Set ahead of the generation check: a superseded tick is no arriving work either, and
  // DidProcessTask would otherwise wake a resting worker for it.
  running_tick_task_ = true;
  if (generation != tick_generation_)
    return;  // an earlier tick was posted in its place
  // Cleared before ScheduleTick below, which would otherwise find this tick's past due time, post
  // nothing and end the chain.
  tick_pending_ = false;
  Tick();
  const pbase::TimeDelta delay = NextTickDelay();
  if (delay > kTickDelay)
    PipelineHooks::ReleaseIdleResources();
  ScheduleTick(delay);
}

pbase::TimeDelta MiscThread::NextTickDelay() const {
  const uint32_t rest_ms = PipelineHooks::WorkerRestMs(store_);
  // UINT32_MAX, the answer without a state, becomes 60000 ms here.
  const pbase::TimeDelta rest =
      pbase::TimeDelta::FromMilliseconds(std::min<int64_t>(rest_ms, kMaxRest.ToMilliseconds()));
  // A clock due within the next tick is simply met by the tick.
  return std::max(rest, kTickDelay);
}

void MiscThread::WillProcessTask() {
  running_tick_task_ = false;
}

void MiscThread::DidProcessTask() {
  if (!running_tick_task_)
    ScheduleTick(kTickDelay);
  running_tick_task_ = false;
}

void MiscThread::Tick() {
  if (ticks_ < 2) {
    ++ticks_;
    StartupTrace::Record(ticks_ == 1 ? "MiscThread/worker tick" : "MiscThread/worker tick again");
  }
  if (!store_->firstTickDone) {
    store_->firstTickDone = true;
    PipelineHooks::SetFirstState(store_);
  }
  PipelineHooks::UpdateStates(store_);
  PipelineHooks::PollDownloads();
}
