// The points where the update pipeline (its states and the download manager)
// plugs into the launcher's threads and store. The pipeline is linked in
// later; until then no state is ever made and each hook does nothing, so the
// threads already run their full start-up, tick and shut-down order and the
// pipeline only has to fill these bodies in.
//
// All hooks run on thread 1 unless said otherwise.
#pragma once

#include <memory>

class LauncherStore;
struct SettingsChange;
class State;

// Deletes a state the store owns.
struct StateDeleter {
  void operator()(State* state) const;
};
using StatePtr = std::unique_ptr<State, StateDeleter>;

namespace PipelineHooks {

// The download manager's set-up, first step of the store's worker start.
void InitDownloadManager();

// Stops the download manager: no more transfers, queued analytics dropped,
// handles released. First step of the store's worker stop.
void StopDownloadManager();

// Thread 0, during shut-down: clears the download manager's running flag so
// that a transfer in progress gives up before thread 1 is stopped.
void ClearDownloadManagerRunning();

// The worker tick's first run: makes the launcher-phase PrepareState current.
void SetFirstState(LauncherStore* store);

// Every worker tick: updates the current state, then the pre-download state.
void UpdateStates(LauncherStore* store);

// Every worker tick, last: one pump of the queued file transfers.
void PollDownloads();

// Thread 0: the settings window applied new settings; the download manager
// takes the changed speed limits and the settings event is queued.
void SettingsApplied(const SettingsChange& change);

// Leaves `state` with no next state, before the store deletes it at shut-down.
void ExitState(State* state);

}  // namespace PipelineHooks
