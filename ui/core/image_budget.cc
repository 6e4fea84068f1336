/*
 * Keeps one process-wide pixel total equal to the sum of all live reservations; moving a
 * reservation transfers its share without changing the total.
 */
#include "ui/core/image_budget.h"

#include <utility>

#include "ui/core/skin_limits.h"

namespace ui {

namespace {

uint64_t& Held() {
  static uint64_t held = 0;
  return held;
}

}  // namespace

bool PixelsFitBudget(uint64_t in_use, uint64_t asked, uint64_t budget) {
  // The first test keeps the subtraction from wrapping: with 90 of 100 in use, asking 20 compares
  // 20 with 10 and fails.
  return in_use <= budget && asked <= budget - in_use;
}

PixelReservation::~PixelReservation() {
  Release();
}

PixelReservation::PixelReservation(PixelReservation&& other) noexcept
    : pixels_(std::exchange(other.pixels_, 0)) {}

PixelReservation& PixelReservation::operator=(PixelReservation&& other) noexcept {
  if (this != &other) {
    // The old share goes back first; overwritten, it would stay counted forever.
    Release();
    pixels_ = std::exchange(other.pixels_, 0);
  }
  return *this;
}

bool PixelReservation::Take(uint64_t pixels) {
  if (pixels == 0 || !PixelsFitBudget(Held(), pixels, kMaxLiveImagePixels))
    return false;
  Held() += pixels;
  pixels_ += pixels;
  return true;
}

void PixelReservation::Release() {
  Held() -= pixels_;
  // Zeroing makes a repeated Release subtract nothing.
  pixels_ = 0;
}

uint64_t PixelReservation::InUse() {
  return Held();
}

bool PixelReservation::WouldFit(uint64_t pixels) {
  return PixelsFitBudget(Held(), pixels, kMaxLiveImagePixels);
}

}  // namespace ui
