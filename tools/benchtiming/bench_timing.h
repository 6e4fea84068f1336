// The clock and the summary the bench tools share: seconds from the
// performance counter, and the median of a run's rounds (the bench scripts
// compare medians, which one slow round does not move).
#pragma once

#include <vector>

namespace bench_timing {

// Seconds since an arbitrary start, from the performance counter.
double Now();

// The middle value of `values` (the mean of the two middle ones for an even
// count); 0 for none.
double Median(std::vector<double> values);

}  // namespace bench_timing
