/*
 * Takes the time since the process was created and, once per process, writes it to the file an
 * environment variable names. Note reads the clock before it looks up the variable or opens the
 * file, so that work does not add to the figure.
 */
#include "app/first_present_mark.h"

#include <windows.h>

#include <stdio.h>

#include <stdint.h>

#include <atomic>
#include <string>

namespace FirstPresentMark {
namespace {

uint64_t FileTimeValue(const FILETIME& time) {
  ULARGE_INTEGER value;
  value.LowPart = time.dwLowDateTime;
  value.HighPart = time.dwHighDateTime;
  return value.QuadPart;
}

std::atomic<bool> g_noted{false};

}  // namespace

// Ten thousand units of 100 ns make one millisecond, so a difference of 12345000 gives 1234.5.
double MsSinceProcessStart() {
  FILETIME created = {}, exited = {}, kernel = {}, user = {}, now = {};
  if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user))
    return 0.0;
  ::GetSystemTimeAsFileTime(&now);
  const uint64_t start = FileTimeValue(created);
  const uint64_t end = FileTimeValue(now);
  // File times count 100 ns; a clock set back meanwhile gives 0, not a wrap.
  return end > start ? static_cast<double>(end - start) / 10000.0 : 0.0;
}

void Note() {
  // The exchange lets exactly one caller through, even if two arrive together. The flag is set
  // before the variable is read, so a run without it does not look again.
  if (g_noted.exchange(true))
    return;
  const double ms = MsSinceProcessStart();
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD length = ::GetEnvironmentVariableW(L"TVL_FIRST_PRESENT_MARK", path, MAX_PATH + 1);
  // A value too long for the buffer returns the size it needs, which is above MAX_PATH, so an
  // incomplete path is not used.
  if (length == 0 || length > MAX_PATH)
    return;
  char line[64];
  const int size = snprintf(line, sizeof(line), "first-present %.1f\n", ms);
  if (size <= 0 || size >= static_cast<int>(sizeof(line)))
    return;
  HANDLE file = ::CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return;
  DWORD written = 0;
  ::WriteFile(file, line, static_cast<DWORD>(size), &written, nullptr);
  ::CloseHandle(file);
}

}  // namespace FirstPresentMark
