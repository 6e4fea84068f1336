// Keeps GDI+ running for its lifetime: GdiplusStartup when made, and
// GdiplusShutdown when destroyed. The framework's start-up owns one for the
// process; tests, the gallery and the benchmark make their own. Every GDI+
// object must be gone before the session ends. Thread 0.
#pragma once

#include <windows.h>

#include <stdint.h>

namespace ui {

class GdiplusSession {
 public:
  GdiplusSession();
  ~GdiplusSession();
  GdiplusSession(const GdiplusSession&) = delete;
  GdiplusSession& operator=(const GdiplusSession&) = delete;

  bool started() const { return token_ != 0; }

 private:
  ULONG_PTR token_ = 0;
};

}  // namespace ui
