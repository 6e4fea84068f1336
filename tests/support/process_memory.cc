/*
 * Takes the larger of two peaks the system keeps for this process, or 0 when the query fails.
 */
#include "tests/support/process_memory.h"

#include <windows.h>

#include <psapi.h>

#include <algorithm>

namespace test {

uint64_t PeakMemory() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof(counters);
  if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters)))
    return 0;
  return std::max<uint64_t>(counters.PeakPagefileUsage, counters.PeakWorkingSetSize);
}

}  // namespace test
