// The clock and the summary the bench tools share: seconds from the
// performance counter, a round of frames timed, and the least and the median
// of a run's rounds (the bench scripts compare medians, which one slow round
// does not move).
#pragma once

#include <functional>
#include <vector>

namespace bench_timing {

// Seconds since an arbitrary start, from the performance counter.
double Now();

// The middle value of `values` (the mean of the two middle ones for an even
// count); 0 for none.
double Median(std::vector<double> values);

// The least of `values`; 0 for none.
double Min(const std::vector<double>& values);

// Milliseconds a frame of `frames` calls of `frame`, GDI's queued drawing
// flushed before the clock stops.
double FrameMs(int frames, const std::function<void()>& frame);

}  // namespace bench_timing
