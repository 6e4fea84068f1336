/*
 * Asks the system for its own count first and walks the handle values only when that gives 0.
 */
#include "tests/support/gdi_objects.h"

#include <windows.h>

#include <stdint.h>

namespace test {

int LiveGdiObjects() {
  const DWORD counted = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
  if (counted != 0)
    return static_cast<int>(counted);
  int live = 0;
  // Starts at 1 because 0 is the null handle.
  for (uintptr_t index = 1; index < 0x10000; ++index) {
    if (::GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0)
      ++live;
  }
  return live;
}

}  // namespace test
