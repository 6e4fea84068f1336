// The replacement run's test hooks, linked only into the tests' build of the
// launcher (launcher_test_hooks.exe), never into the launcher.exe players
// get: that build is the switch, so no copy a player runs reads the
// variables below, however its environment is set.
//
// With the hooks installed, a run's steps (ReplaceStep) read two variables:
// TVL_REPLACE_END_AT, a step's number: the process ends there as a kill would,
// with kReplaceEndedExitCode; TVL_REPLACE_HOLD_AT, a number: the first moment
// at or after it sets the folder's "held" event and waits, at most a minute,
// for its "go" event (ReplaceHoldEventName), while a test kills the old
// launcher.
//
// The run's only thread.
#pragma once

#include <string>

// Makes the replacement run's steps answer the two variables.
void InstallReplaceTestHooks();

// The names of the events by which a test holds a run in `folder`: `go`
// false for the one the run sets once held, true for the one it waits for.
std::wstring ReplaceHoldEventName(const std::wstring& folder, bool go);
