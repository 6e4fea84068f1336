#include "app/pipeline_hooks.h"

// Nothing below can be reached with a real state or transfer yet: no code
// creates a state before the pipeline's own sources replace these bodies.

// The state type is incomplete here until the pipeline is linked in; the
// pipeline turns this into the deletion of the state.
void StateDeleter::operator()(State* /*state*/) const {}

namespace PipelineHooks {

void InitDownloadManager() {}

void StopDownloadManager() {}

void ClearDownloadManagerRunning() {}

void SetFirstState(LauncherStore* /*store*/) {}

void UpdateStates(LauncherStore* /*store*/) {}

void PollDownloads() {}

void SettingsApplied(const SettingsChange& /*change*/) {}

void ExitState(State* /*state*/) {}

}  // namespace PipelineHooks
