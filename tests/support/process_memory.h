// How much memory this process has taken at its highest, for tests that
// bound what hostile input may cost.
#pragma once

#include <stdint.h>

namespace test {

// The peak commit, or under Wine, which keeps no peak commit, the peak of
// the resident memory: whichever the system reports higher.
uint64_t PeakMemory();

}  // namespace test
