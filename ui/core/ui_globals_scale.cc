// The process's display scale after Startup's first choice: which monitor
// decides, the fitting of the largest window to its work area, and the
// change of scale that fonts and every window follow.

#include <windows.h>

#include <algorithm>
#include <vector>

#include "ui/core/dpi_manager.h"
#include "ui/core/ui_globals.h"
#include "ui/core/user32_entries.h"
#include "ui/core/window.h"

namespace ui {

namespace {

struct ScaleSettings {
  SIZE window_to_fit = {0, 0};
  int32_t dpi_override = 0;
};

ScaleSettings& Settings() {
  static ScaleSettings settings;
  return settings;
}

// MDT_EFFECTIVE_DPI: the DPI the user chose for the monitor.
constexpr int kEffectiveDpi = 0;

// The monitor's DPI: GetDpiForMonitor on Windows 8 and later, the system's
// otherwise (one DPI for every monitor there).
int32_t ReadMonitorDpi(HMONITOR monitor) {
  if (Settings().dpi_override > 0)
    return Settings().dpi_override;
  if (IsWindows6OrGreater(2)) {
    const User32Entries::GetDpiForMonitorFn for_monitor = User32Entries::Get().get_dpi_for_monitor;
    UINT x = 96, y = 96;
    if (for_monitor && monitor && for_monitor(monitor, kEffectiveDpi, &x, &y))
      return static_cast<int32_t>(x);
  }
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSX);
  ::ReleaseDC(nullptr, screen);
  return dpi;
}

// The size of the monitor's work area; the screen's when it cannot be read.
SIZE WorkAreaSize(HMONITOR monitor) {
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  if (!monitor || !::GetMonitorInfoW(monitor, &info))
    return SIZE{::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  return SIZE{info.rcWork.right - info.rcWork.left, info.rcWork.bottom - info.rcWork.top};
}

}  // namespace

void UiGlobals::SetWindowSizeToFit(SIZE units) {
  Settings().window_to_fit = units;
}

void UiGlobals::SetSystemDpiOverride(int32_t dpi) {
  Settings().dpi_override = dpi;
}

int32_t UiGlobals::ScaleForMonitor(HMONITOR monitor, int32_t dpi) {
  if (dpi <= 0)
    dpi = ReadMonitorDpi(monitor);
  if (!IsPlausibleDpi(dpi))
    dpi = 96;
  const int32_t scale = ScaleForDpi(dpi);
  const SIZE units = Settings().window_to_fit;
  if (units.cx <= 0 || units.cy <= 0)
    return scale;
  return FittingScale(scale, units, WorkAreaSize(monitor));
}

void UiGlobals::FitScaleToMonitorOf(HWND window, int32_t dpi) {
  if (!DpiManager::GetInstance()->IsDpiAware())
    return;
  HMONITOR monitor = window ? ::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)
                            : ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  ChangeScale(ScaleForMonitor(monitor, dpi));
}

void UiGlobals::ChangeScale(int32_t percent) {
  DpiManager* dpi = DpiManager::GetInstance();
  if (!dpi->IsDpiAware() || percent <= 0 || percent == dpi->GetScale())
    return;
  const ScaleChange change{dpi->GetScale(), percent};
  dpi->SetScale(percent);
  RescaleFonts();
  // A window may open or close while another lays out (a combo's popup):
  // walk a copy.
  const std::vector<Window*> windows = GetWindows();
  for (Window* window : windows) {
    const std::vector<Window*>& alive = GetWindows();
    if (std::find(alive.begin(), alive.end(), window) != alive.end())
      window->FollowScaleChange(change);
  }
}

}  // namespace ui
