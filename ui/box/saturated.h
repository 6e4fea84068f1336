// Layout arithmetic that cannot overflow: skin sizes are 32-bit numbers, and
// a few siblings near the limit would overflow a 32-bit sum (undefined
// behaviour). Sums are taken in 64 bits and clamped into 32; a layout of
// such sizes is nonsense either way, but it stays nonsense in range.
//
// Plain functions; safe on any thread.
#pragma once

#include <stdint.h>

#include <initializer_list>

#include "ui/render/geometry.h"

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

// `rect` with each side moved inwards by the matching side of `inset` (a
// box's content inside its padding), every side clamped into 32 bits.
inline Rect SaturatedInset(const Rect& rect, const Rect& inset) {
  return Rect(SaturatedSum({rect.left, inset.left}), SaturatedSum({rect.top, inset.top}),
              SaturatedSum({rect.right, -int64_t{inset.right}}),
              SaturatedSum({rect.bottom, -int64_t{inset.bottom}}));
}

// The extent left of `extent` once both sides of an inset are taken off.
inline int32_t SaturatedShrink(int32_t extent, int32_t lead, int32_t trail) {
  return SaturatedSum({extent, -int64_t{lead}, -int64_t{trail}});
}

// The extent from `lead` to `trail`, clamped into 32 bits.
inline int32_t SaturatedSpan(int32_t lead, int32_t trail) {
  return SaturatedSum({trail, -int64_t{lead}});
}

}  // namespace ui
