/*
 * Scales lengths between percentages, with every rounding done by MulDivRound. DpiManager holds
 * the process scale and a DPI-aware flag that gates both setters, so awareness has to be set
 * before a scale is accepted. ScaleChange applies the same arithmetic to lengths already in
 * pixels, while FittingScale only computes a percent and leaves storing it to the caller. The
 * Windows version test at the end asks a replaceable check first and the system otherwise.
 */
#include "ui/core/dpi_manager.h"

#include <limits>
#include <utility>

namespace ui {

int32_t MulDivRound(int32_t value, int32_t numerator, int32_t denominator) {
  if (denominator == 0)
    return -1;
  int64_t product = static_cast<int64_t>(value) * numerator;
  int64_t divisor = denominator;
  // The sign moves to the product, so the unsigned division below gets a positive divisor.
  if (divisor < 0) {
    product = -product;
    divisor = -divisor;
  }
  // Round half away from zero on the magnitude, then put the sign back.
  const bool negative = product < 0;
  const uint64_t magnitude =
      negative ? static_cast<uint64_t>(-(product + 1)) + 1 : static_cast<uint64_t>(product);
  // Half the divisor is added first to turn truncation into rounding: for -5 * 1 / 2 the magnitude
  // is 5, (5 + 1) / 2 gives 3, and the result is -3.
  const uint64_t quotient =
      (magnitude + static_cast<uint64_t>(divisor) / 2) / static_cast<uint64_t>(divisor);
  const int64_t limit = std::numeric_limits<int32_t>::max();
  // The bound is the same for both signs, so a result of -2^31 also answers -1 although int32_t
  // could hold it.
  if (quotient > static_cast<uint64_t>(limit))
    return -1;
  return negative ? -static_cast<int32_t>(quotient) : static_cast<int32_t>(quotient);
}

int32_t ScaleForDpi(int32_t dpi) {
  return MulDivRound(dpi, 100, 96);
}

int32_t FittingScale(int32_t scale, SIZE units, SIZE work_area) {
  auto fits = [&](int32_t percent) {
    return MulDivRound(units.cx, percent, 100) <= work_area.cx &&
           MulDivRound(units.cy, percent, 100) <= work_area.cy;
  };
  if (scale <= kMinFittedScale || fits(scale))
    return scale;
  // The next step below `scale` in each range: quarters above 100, then
  // fifths of ten down to the floor.
  for (int32_t percent = (scale - 1) / 25 * 25; percent > 100; percent -= 25) {
    if (fits(percent))
      return percent;
  }
  // From 150 the quarters try 125 and this walk starts at 100; from 100 it starts at 99 / 5 * 5 =
  // 95, since 100 itself has already failed.
  const int32_t below_hundred = scale > 100 ? 100 : (scale - 1) / 5 * 5;
  for (int32_t percent = below_hundred; percent > kMinFittedScale; percent -= 5) {
    if (fits(percent))
      return percent;
  }
  // The floor is returned without a fit test, so the window may still be larger than the work
  // area.
  return kMinFittedScale;
}

int32_t ScaleChange::Length(int32_t pixels) const {
  // The lowest 32-bit value has no positive counterpart, so it is passed through before the
  // negation below.
  if (IsNone() || pixels == std::numeric_limits<int32_t>::min())
    return pixels;
  // On the magnitude, where MulDivRound's -1 can only mean "outside 32 bits".
  const int32_t magnitude = MulDivRound(pixels < 0 ? -pixels : pixels, to, from);
  if (magnitude < 0)
    return pixels;
  return pixels < 0 ? -magnitude : magnitude;
}

int32_t ScaleChange::Extent(int32_t pixels, int32_t limit) const {
  if (pixels <= 0 || pixels >= limit)
    return pixels;
  return Length(pixels);
}

Rect ScaleChange::Edges(const Rect& rect) const {
  const int64_t raw_width = static_cast<int64_t>(rect.right) - rect.left;
  const int64_t raw_height = static_cast<int64_t>(rect.bottom) - rect.top;
  // From 100 to 150, edges 1 and 4 give left 2 and width 3 scaled to 5, so right becomes 7;
  // scaling the right edge alone would give 6.
  const int32_t left = Length(rect.left);
  const int32_t top = Length(rect.top);
  const int32_t width = Length(static_cast<int32_t>(raw_width));
  const int32_t height = Length(static_cast<int32_t>(raw_height));
  return Rect(left, top, static_cast<int32_t>(static_cast<int64_t>(left) + width),
              static_cast<int32_t>(static_cast<int64_t>(top) + height));
}

Size ScaleChange::Pair(const Size& size) const {
  return Size{Length(size.width), Length(size.height)};
}

Point ScaleChange::Offset(const Point& point) const {
  return Point{Length(point.x), Length(point.y)};
}

DpiManager* DpiManager::GetInstance() {
  static DpiManager instance;
  return &instance;
}

void DpiManager::SetScaleFromDpi(int32_t dpi) {
  if (!dpi_aware_ || !IsPlausibleDpi(dpi))
    return;
  scale_ = ScaleForDpi(dpi);
}

// The percent is stored as given, without the range test SetScaleFromDpi applies to a DPI.
void DpiManager::SetScale(int32_t percent) {
  if (dpi_aware_)
    scale_ = percent;
}

int32_t DpiManager::ScaleInt(int32_t length) const {
  if (!Scales())
    return length;
  return MulDivRound(length, scale_, 100);
}

void DpiManager::ScaleSize(SIZE* size) const {
  if (!Scales())
    return;
  size->cx = MulDivRound(size->cx, scale_, 100);
  size->cy = MulDivRound(size->cy, scale_, 100);
}

void DpiManager::ScaleSize(POINT* point) const {
  if (!Scales())
    return;
  point->x = MulDivRound(point->x, scale_, 100);
  point->y = MulDivRound(point->y, scale_, 100);
}

void DpiManager::ScaleRect(RECT* rect) const {
  if (!Scales())
    return;
  // The extent is measured before left and top are overwritten; later it would mix scaled and
  // unscaled edges.
  const int64_t raw_width = static_cast<int64_t>(rect->right) - rect->left;
  const int64_t raw_height = static_cast<int64_t>(rect->bottom) - rect->top;
  const int32_t width = MulDivRound(static_cast<int32_t>(raw_width), scale_, 100);
  const int32_t height = MulDivRound(static_cast<int32_t>(raw_height), scale_, 100);
  rect->left = MulDivRound(rect->left, scale_, 100);
  rect->top = MulDivRound(rect->top, scale_, 100);
  // In 64 bits: edges near the 32-bit limit must not overflow; the result is
  // cut back to 32 bits as the fields hold.
  rect->right = static_cast<int32_t>(static_cast<int64_t>(rect->left) + width);
  rect->bottom = static_cast<int32_t>(static_cast<int64_t>(rect->top) + height);
}

namespace {

// Empty until a test sets it, and empty means the system's own check is used.
VersionCheck& VersionCheckOverride() {
  static VersionCheck check;
  return check;
}

}  // namespace

bool SystemVersionAtLeast(uint16_t major, uint16_t minor, uint16_t service_pack) {
  OSVERSIONINFOEXW info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  info.dwMajorVersion = major;
  info.dwMinorVersion = minor;
  info.wServicePackMajor = service_pack;
  DWORDLONG mask = 0;
  // The system compares major first and looks at minor only when the majors are equal, so 10.0
  // passes a test for 6.2.
  mask = VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
  return VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR,
                            mask) != FALSE;
}

void SetVersionCheckForTesting(VersionCheck check) {
  VersionCheckOverride() = std::move(check);
}

bool IsWindows6OrGreater(uint16_t minor) {
  const VersionCheck& check = VersionCheckOverride();
  if (check)
    return check(6, minor, 0);
  return SystemVersionAtLeast(6, minor, 0);
}

}  // namespace ui
