/*
 * Passes the threads' calls on to the download manager, a process-wide instance, and to the states
 * held by the store. On each live worker tick MiscThread calls UpdateStates, then PollDownloads,
 * then WorkerRestMs, whose answer sets the delay to the next tick. Work that WorkerRestMs does not
 * see therefore waits until the rest ends or another task reaches the thread.
 */
#include "app/pipeline_hooks.h"

#include <utility>

#include "app/data/settings_apply.h"
#include "app/launcher_store.h"
#include "app/store_download_events.h"
#include "update/download/download_manager.h"
#include "update/state/pre_download_state.h"
#include "update/state/prepare_state.h"
#include "update/state/state.h"

// Defined where State is a complete type; deleting it through the header's forward declaration
// could skip its destructor.
void StateDeleter::operator()(State* state) const {
  delete state;
}

namespace PipelineHooks {

void InitDownloadManager() {
  // Lives as long as the process: the manager may report until it is stopped.
  static StoreDownloadEvents events(LauncherStore::GetInstance());
  // Set before Init, so the receiver is in place for whatever the manager reports from its start.
  SetDownloadEvents(&events);
  DownloadManager::GetInstance().Init();
}

void StopDownloadManager() {
  DownloadManager::GetInstance().Shutdown();
}

void ClearDownloadManagerRunning() {
  DownloadManager::GetInstance().BeginShutdown();
}

// A null result leaves the store's current state as it is; UpdateStates copes with having none.
void SetFirstState(LauncherStore* store) {
  if (StatePtr first = store->MakePrepareState(UpdatePhase::Launcher))
    store->SetState(std::move(first));
}

void UpdateStates(LauncherStore* store) {
  // A state's update may replace it, and the replaced state is deleted inside
  // that call: nothing here touches it afterwards.
  if (State* current = store->currentState.get())
    current->Update();
  // Read only after the current state's update, so a pre-download state created or removed by that
  // update is seen as it now stands.
  if (State* pre_download = store->preDownloadState.get())
    pre_download->Update();
}

void PollDownloads() {
  DownloadManager::GetInstance().Poll();
}

uint32_t WorkerRestMs(LauncherStore* store) {
  // Either of these needs the 2 ms tick whatever the current state says: an idle state with 30000
  // ms to go still yields 0 during a transfer.
  if (store->preDownloadState || DownloadManager::GetInstance().HasWork())
    return 0;
  const State* current = store->currentState.get();
  return current ? current->MsUntilWork() : UINT32_MAX;
}

void ReleaseIdleResources() {
  DownloadManager::GetInstance().ReleaseIdleResources();
}

void SettingsApplied(const SettingsChange& change) {
  // Recorded under the manager's lock here; thread 1 applies them to the
  // transfers at its next pump.
  if (change.gameLimitChanged)
    DownloadManager::GetInstance().ApplySpeedLimit(0);
  if (change.preDownloadLimitChanged)
    DownloadManager::GetInstance().ApplySpeedLimit(1);
}

void ExitState(State* state) {
  state->Exit(nullptr);
}

StatePtr MakePrepareState(int32_t phase) {
  return StatePtr(new PrepareState(phase));
}

StatePtr MakePreDownloadState() {
  return StatePtr(new PreDownloadState());
}

bool DownloadsPaused() {
  return DownloadManager::GetInstance().paused();
}

void PauseAllTransfers() {
  DownloadManager::GetInstance().Pause();
}

void ResumeTransfers() {
  DownloadManager::GetInstance().Resume();
}

void SendLauncherEvent(const std::string& print_info,
                       const std::string& speed,
                       const std::string& size,
                       const std::string& action_type,
                       const std::string& step,
                       bool send_now) {
  LauncherStore::GetInstance()->BuildLauncherEventJson(print_info, speed, size, action_type, step,
                                                       send_now);
}

}  // namespace PipelineHooks
