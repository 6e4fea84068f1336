// Puts the process's DPI manager at a scale for one test and back to
// unaware at 100 % afterwards, with the named fonts made again at 100 % (a
// DPI change in the test may have made them at its scale); and the DPI the
// framework reads for a monitor, for one test.
#pragma once

#include "ui/core/dpi_manager.h"
#include "ui/core/ui_globals.h"

namespace test {

class ScopedDpiScale {
 public:
  explicit ScopedDpiScale(int dpi) {
    ui::DpiManager* manager = ui::DpiManager::GetInstance();
    manager->SetDpiAware(true);
    manager->SetScaleFromDpi(dpi);
  }
  ~ScopedDpiScale() {
    ui::DpiManager* manager = ui::DpiManager::GetInstance();
    manager->SetScaleFromDpi(96);
    manager->SetDpiAware(false);
    ui::UiGlobals::RescaleFonts();
  }
  ScopedDpiScale(const ScopedDpiScale&) = delete;
  ScopedDpiScale& operator=(const ScopedDpiScale&) = delete;
};

// Makes the framework take `dpi` as every monitor's DPI for one scope (Wine
// has one display at the prefix's DPI), then the monitors' own again: what
// a window moved to a monitor of that DPI reads.
class ScopedMonitorDpi {
 public:
  explicit ScopedMonitorDpi(int dpi) { ui::UiGlobals::SetSystemDpiOverride(dpi); }
  ~ScopedMonitorDpi() { ui::UiGlobals::SetSystemDpiOverride(0); }
  void Set(int dpi) { ui::UiGlobals::SetSystemDpiOverride(dpi); }
  ScopedMonitorDpi(const ScopedMonitorDpi&) = delete;
  ScopedMonitorDpi& operator=(const ScopedMonitorDpi&) = delete;
};

}  // namespace test
