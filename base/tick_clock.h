// The loop clock: the system millisecond tick extended to 64 bits, in
// microseconds.
//
// The 32-bit tick wraps after about 49.7 days; the clock counts the wraps so
// that its value keeps growing. One process-wide state, safe on any thread.
#pragma once

#include <stdint.h>

namespace pbase {

// Microseconds since an arbitrary start, never decreasing while the tick
// source is read at least once per wrap period.
int64_t TickClockNow();

// Replaces the millisecond tick source (timeGetTime by default; null restores
// it) and restarts the wrap count, so tests can walk the clock across a wrap.
void SetTickSourceForTesting(uint32_t (*source)());

}  // namespace pbase
