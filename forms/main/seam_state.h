// What scripts and process tests read of the update flow through the UI test
// seam (ui/core/test_seam.h): the root of the main window's tree carries the
// store's published state as "stateType" (the StateType id, 0 for none),
// "statePhase" (the UpdatePhase), "preDownload" (whether a pre-download state
// exists) and "preDownloadStep". The fields appear only in seam answers, so
// only a process started with TVL_UI_TEST_SEAM=1 ever shows them; a script
// waits for the flow to come to rest with `tvl_driver wait-state`.
//
// Thread 0; registered once, by the first main window's initialisation.
#pragma once

// Registers the describer (idempotent).
void RegisterMainFormSeamState();
