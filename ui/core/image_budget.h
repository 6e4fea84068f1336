// The decoded pixels every image of the process holds together, bounded by
// kMaxLiveImagePixels: each image on its own may be within every bound of a
// single image, yet a skin naming several such images would keep gigabytes.
//
// An image asks for its pixels (all its frames) before it keeps them and
// holds a PixelReservation for as long as it lives; the reservation gives
// them back when it goes. A request that would pass the bound is refused and
// the image is not made, so the control draws it as absent. A decoder is
// asked only after its image's claimed size fits what is left
// (PixelsFitBudget), so a refused image costs no decoding either.
//
// UI thread only (images are made and freed there); no lock.
#pragma once

#include <stdint.h>

namespace ui {

// True when `asked` more pixels fit beside `in_use` under `budget`; plain
// arithmetic that cannot overflow.
bool PixelsFitBudget(uint64_t in_use, uint64_t asked, uint64_t budget);

// A share of the process's image pixels; move-only, given back when it goes.
class PixelReservation {
 public:
  PixelReservation() = default;
  ~PixelReservation();
  PixelReservation(PixelReservation&& other) noexcept;
  PixelReservation& operator=(PixelReservation&& other) noexcept;
  PixelReservation(const PixelReservation&) = delete;
  PixelReservation& operator=(const PixelReservation&) = delete;

  // `pixels` more for this reservation; false, and nothing taken, when they
  // would pass the bound (or `pixels` is 0).
  bool Take(uint64_t pixels);
  // Gives everything back.
  void Release();
  uint64_t pixels() const { return pixels_; }

  // Pixels held by every reservation alive.
  static uint64_t InUse();
  // True when an image of `pixels` could be had now.
  static bool WouldFit(uint64_t pixels);

 private:
  uint64_t pixels_ = 0;
};

}  // namespace ui
