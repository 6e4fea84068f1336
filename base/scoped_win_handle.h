// Sole owner of one Win32 kernel handle (event, thread, completion port...).
//
// The handle is closed when the owner is destroyed or reset. Null and
// INVALID_HANDLE_VALUE both mean "no handle". Move-only.
#pragma once

#include <windows.h>

namespace pbase {

class ScopedWinHandle {
 public:
  ScopedWinHandle() = default;
  explicit ScopedWinHandle(HANDLE handle) : handle_(handle) {}
  ~ScopedWinHandle() { Reset(); }

  ScopedWinHandle(ScopedWinHandle&& other) noexcept : handle_(other.Release()) {}
  ScopedWinHandle& operator=(ScopedWinHandle&& other) noexcept {
    if (this != &other)
      Reset(other.Release());
    return *this;
  }
  ScopedWinHandle(const ScopedWinHandle&) = delete;
  ScopedWinHandle& operator=(const ScopedWinHandle&) = delete;

  static bool IsValidHandle(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
  }

  bool IsValid() const { return IsValidHandle(handle_); }
  HANDLE Get() const { return handle_; }

  void Reset(HANDLE handle = nullptr) {
    if (IsValidHandle(handle_))
      ::CloseHandle(handle_);
    handle_ = handle;
  }

  // Gives up ownership without closing.
  HANDLE Release() {
    HANDLE handle = handle_;
    handle_ = nullptr;
    return handle;
  }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace pbase
