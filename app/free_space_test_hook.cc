#include "app/free_space_test_hook.h"

#include <windows.h>

#include <cwchar>
#include <cwctype>

#include "app/disk_check.h"

void InstallFreeSpaceTestHook() {
  wchar_t value[24] = {};
  const DWORD length = ::GetEnvironmentVariableW(L"TVL_TEST_FREE_BYTES", value, 24);
  if (length == 0 || length >= 24)
    return;
  for (DWORD i = 0; i < length; ++i) {
    if (!std::iswdigit(value[i]))
      return;
  }
  // Up to 23 digits get here; a number too large becomes ULLONG_MAX.
  DiskCheck::StandInForSystemFreeSpace(std::wcstoull(value, nullptr, 10));
}
