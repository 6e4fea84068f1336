// Records the largest single request made of the global operator new in this
// test executable, so a test can show that a size claimed by hostile input
// never reaches an allocation, whether or not the allocation would succeed.
#pragma once

#include <stddef.h>

namespace test {

// Forgets the requests made so far.
void ResetLargestAllocation();
// The largest request since the last reset, in bytes.
size_t LargestAllocation();

}  // namespace test
