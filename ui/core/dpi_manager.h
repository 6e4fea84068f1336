// The process's one display scale, and the conversion of skin lengths (pixels
// at 96 dpi) into device pixels. Skin sizes, margins, fonts, window positions
// and control metrics all pass through here; while the process is not
// DPI-aware, or the scale is 100 %, every conversion returns its input.
//
// Also holds the framework's Windows version test, which decides which DPI
// and window functions the system offers.
//
// One instance per process (GetInstance), living until exit. Read and written
// on thread 0 only; no lock.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <functional>

#include "ui/render/geometry.h"

namespace ui {

// length * numerator / denominator rounded to the nearest integer, halves
// away from zero, with a 64-bit product: the rounding of Windows' MulDiv,
// kept in plain C++ so the arithmetic is the same everywhere. -1 for a zero
// denominator or a result outside 32 bits, as MulDiv answers.
int32_t MulDivRound(int32_t value, int32_t numerator, int32_t denominator);

// The display resolutions a scale is taken from: 50 % to 1000 %. Windows
// offers 100 % to 500 %; anything outside (a DPI of 0 from a query that
// failed) would make every length 0 or absurd.
constexpr int32_t kMinDpi = 48;
constexpr int32_t kMaxDpi = 960;
inline bool IsPlausibleDpi(int32_t dpi) {
  return dpi >= kMinDpi && dpi <= kMaxDpi;
}

// The scale (percent) of a display resolution: dpi * 100 / 96, rounded.
int32_t ScaleForDpi(int32_t dpi);

// The smallest scale the fitting goes down to: below it text is too small to
// read, so a work area smaller still cuts the window rather than the text.
constexpr int32_t kMinFittedScale = 75;

// The scale (percent) at which a window of `units` (skin units) fits inside
// `work_area` (pixels): `scale` itself when the window fits there, else the
// largest step below it at which it fits. The steps are the multiples of 25
// down to 100, then the multiples of 5 down to kMinFittedScale; when none
// fits, kMinFittedScale (or `scale` when that is smaller already). A laptop
// at 150 % whose main window would be taller than its screen so gets 125 %;
// a 1366 x 768 screen at 100 % gets 90 %.
int32_t FittingScale(int32_t scale, SIZE units, SIZE work_area);

// A change of the process's scale from one percent to another, applied to
// lengths already in pixels at `from`: how laid-out windows follow a DPI
// change without being built again. Plain arithmetic, no state.
struct ScaleChange {
  int32_t from = 100;
  int32_t to = 100;

  // Nothing to do: the same scale, or one that is not a scale.
  bool IsNone() const { return from == to || from <= 0 || to <= 0; }
  // pixels * to / from, rounded as MulDivRound, negative values symmetric;
  // the input when IsNone or the result leaves 32 bits.
  int32_t Length(int32_t pixels) const;
  // A length that may be a sentinel: only values above 0 and below `limit`
  // change (sizes use -1 and -2 for stretch and auto, and a huge default for
  // "no limit").
  int32_t Extent(int32_t pixels, int32_t limit) const;
  // As DpiManager::ScaleRect does it, which built every rectangle a skin
  // gives (margins and paddings too): left and top as lengths, then the old
  // width and height as lengths added to them.
  ui::Rect Edges(const ui::Rect& rect) const;
  ui::Size Pair(const ui::Size& size) const;
  ui::Point Offset(const ui::Point& point) const;
};

class DpiManager {
 public:
  static DpiManager* GetInstance();

  DpiManager() = default;
  DpiManager(const DpiManager&) = delete;
  DpiManager& operator=(const DpiManager&) = delete;

  bool IsDpiAware() const { return dpi_aware_; }
  // Percent; 100 means 96 dpi.
  int32_t GetScale() const { return scale_; }

  // Set once by the framework start-up; never cleared.
  void SetDpiAware(bool aware) { dpi_aware_ = aware; }

  // scale := dpi * 100 / 96 while DPI-aware and the DPI is plausible
  // (IsPlausibleDpi); nothing changes otherwise.
  void SetScaleFromDpi(int32_t dpi);
  // scale := `percent` while DPI-aware; nothing changes otherwise.
  void SetScale(int32_t percent);

  // length * scale / 100 while DPI-aware and the scale is not 100.
  int32_t ScaleInt(int32_t length) const;
  // Both members, each as ScaleInt.
  void ScaleSize(SIZE* size) const;
  void ScaleSize(POINT* point) const;
  // Left and top are scaled as points, the extent as the scaled old width and
  // height, so a rectangle keeps its scaled size wherever it sits.
  void ScaleRect(RECT* rect) const;

 private:
  bool Scales() const { return dpi_aware_ && scale_ != 100; }

  int32_t scale_ = 100;
  bool dpi_aware_ = false;
};

// The system's answer to "is this Windows 6.minor service pack 0 or later",
// replaceable so that both answers can be exercised on any host.
using VersionCheck = std::function<bool(uint16_t major, uint16_t minor, uint16_t service_pack)>;

// The check the system gives (VerifyVersionInfo with greater-or-equal on the
// major, minor and service-pack major numbers).
bool SystemVersionAtLeast(uint16_t major, uint16_t minor, uint16_t service_pack);

// Replaces the check used by IsWindows6OrGreater; an empty function restores
// the system's. For tests.
void SetVersionCheckForTesting(VersionCheck check);

// True on Windows 6.minor or later: minor 0 asks for Vista (DPI awareness, the
// fade of opening and closing windows, the default font face), minor 2 for
// Windows 8 (the per-monitor DPI query).
bool IsWindows6OrGreater(uint16_t minor);

}  // namespace ui
