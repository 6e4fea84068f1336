// The points where the update pipeline (its states, the download manager and
// the analytics transport) plugs into the launcher's threads and store: the
// threads call these hooks for the start-up, the worker tick and the
// shut-down, and never name a concrete state themselves.
//
// All hooks run on thread 1 unless said otherwise.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>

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

// After every worker tick: how many milliseconds the worker may sleep before
// its next tick. 0 while anything has work (a state other than the idle one,
// a pre-download, a transfer, a queued analytics event); otherwise until the
// idle state's next clock is due. UINT32_MAX when there is no state at all.
uint32_t WorkerRestMs(LauncherStore* store);

// The worker goes to rest: what only transfers need is given back.
void ReleaseIdleResources();

// Thread 0: the settings window applied new settings; the download manager
// takes the changed speed limits (the store queues the settings event itself).
void SettingsApplied(const SettingsChange& change);

// Leaves `state` with no next state, before the store deletes it at shut-down.
void ExitState(State* state);

// A new PrepareState of `phase` (UpdatePhase), or null while the states are
// not linked in.
StatePtr MakePrepareState(int32_t phase);

// A new PreDownloadState, not yet entered.
StatePtr MakePreDownloadState();

// Whether the download manager's transfers are paused.
bool DownloadsPaused();

// Pauses every running transfer under the download manager's lock, tells the
// main window (2130, 0, 1) and reports the pause statistics.
void PauseAllTransfers();

// Resumes the paused transfers, tells the main window (2130, 0, 0) and reports
// the resume.
void ResumeTransfers();

// Builds the launcher analytics event (UTF-8 texts) and queues it, or sends it
// at once with `send_now`.
void SendLauncherEvent(const std::string& print_info,
                       const std::string& speed,
                       const std::string& size,
                       const std::string& action_type,
                       const std::string& step,
                       bool send_now);

}  // namespace PipelineHooks
