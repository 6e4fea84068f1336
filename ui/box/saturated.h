// Layout arithmetic that cannot overflow: skin sizes are 32-bit numbers, and
// a few siblings near the limit would overflow a 32-bit sum (undefined
// behaviour). Sums are taken in 64 bits and clamped into 32; a layout of
// such sizes is nonsense either way, but it stays nonsense in range.
//
// Plain functions; safe on any thread.
#pragma once

#include <stdint.h>

#include <initializer_list>

namespace ui {

inline int32_t Saturated(int64_t value) {
  if (value > INT32_MAX)
    return INT32_MAX;
  if (value < INT32_MIN)
    return INT32_MIN;
  return static_cast<int32_t>(value);
}

// The terms added in 64 bits, clamped into 32.
inline int32_t SaturatedSum(std::initializer_list<int64_t> terms) {
  int64_t total = 0;
  for (int64_t term : terms)
    total += term;
  return Saturated(total);
}

}  // namespace ui
