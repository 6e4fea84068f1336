// An ordered record of the named steps the launcher passes through while it
// starts, runs and shuts down (thread start-up and clean-up steps, the first
// runs of the periodic ticks), so that tests can check the order in which the
// two application threads bring the launcher up and down.
//
// Process-wide and safe on any thread. When the environment variable
// TVL_STARTUP_TRACE names a file, every step is also appended to that file as
// one line at the moment it is recorded, so a test watching a running launcher
// sees the steps as they happen. Without it the record stays in memory only.
#pragma once

#include <string>
#include <vector>

namespace StartupTrace {

// Appends `step` to the record (and to the trace file when one is named).
void Record(const std::string& step);

// Appends `step` to the trace file only, when one is named; nothing is kept in
// memory. For the update flow's steps, which a launcher left running for days
// would otherwise pile up.
void Note(const std::string& step);

// The steps recorded so far, in order.
std::vector<std::string> Steps();

// Forgets the record (the trace file is left as it is).
void Clear();

}  // namespace StartupTrace
