// Small helpers for tests that drive the narrow-path file functions: turning a
// test folder's wide path into the launcher's narrow form (UTF-8), and running
// a test with a given current directory.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>

namespace test {

inline std::string Narrow(const std::wstring& wide) {
  if (wide.empty())
    return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string narrow(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &narrow[0], n,
                      nullptr, nullptr);
  return narrow;
}

// Makes `folder` the current directory for the object's lifetime.
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::wstring& folder) {
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    saved_.resize(n);
    saved_.resize(GetCurrentDirectoryW(n, &saved_[0]));
    if (!SetCurrentDirectoryW(folder.c_str()))
      throw std::runtime_error("cannot change the current directory");
  }
  ~ScopedCurrentDirectory() { SetCurrentDirectoryW(saved_.c_str()); }
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

 private:
  std::wstring saved_;
};

}  // namespace test
