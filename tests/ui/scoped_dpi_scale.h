// Puts the process's DPI manager at a scale for one test and back to
// unaware at 100 % afterwards.
#pragma once

#include "ui/core/dpi_manager.h"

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
  }
  ScopedDpiScale(const ScopedDpiScale&) = delete;
  ScopedDpiScale& operator=(const ScopedDpiScale&) = delete;
};

}  // namespace test
