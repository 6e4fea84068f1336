#include "app/misc_thread.h"

#include "app/launcher_store.h"
#include "app/pipeline_hooks.h"
#include "app/startup_trace.h"
#include "base/thread_registry.h"

constexpr pbase::TimeDelta MiscThread::kTickDelay;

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
  pbase::ThreadRegistry::PostRepeatedTask(kThreadId, ToWeakCallback([this]() { Tick(); }),
                                          kTickDelay, -1);
}

void MiscThread::Cleanup() {
  StartupTrace::Record("MiscThread::Cleanup/ShutdownServices");
  store_->ShutdownServices();
  StartupTrace::Record("MiscThread::Cleanup/UnregisterThread 1");
  pbase::ThreadRegistry::UnregisterThread();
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
