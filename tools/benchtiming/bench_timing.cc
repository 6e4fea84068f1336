/*
 * Reads the performance counter as seconds, times repeated calls by the difference of two
 * readings, and reduces a set of timings to one figure.
 */
#include "tools/benchtiming/bench_timing.h"

#include <windows.h>

#include <algorithm>

namespace bench_timing {

double Now() {
  // Asked for once, since the frequency is fixed while the system runs.
  static const LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER counter;
  ::QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values) {
  if (values.empty())
    return 0;
  // Sorts the by-value copy, so the caller's order stays.
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  // Sorted 1, 2, 3, 4 gives (2 + 3) / 2 = 2.5.
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Min(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

double FrameMs(int frames, const std::function<void()>& frame) {
  const double start = Now();
  for (int f = 0; f < frames; ++f)
    frame();
  ::GdiFlush();
  // The single flush's time is spread over the frames too.
  return (Now() - start) * 1000.0 / frames;
}

}  // namespace bench_timing
