// A runtime library that answers null to every interface version, as one
// built for another launcher does. It notes in the environment variable
// TVL_TEST_LOAD_ERROR_MODE the calling thread's error mode seen while it is
// loaded and while its export is called ("load,call", in hexadecimal), so
// that a test can tell whether the system's error boxes were off then.
#include <windows.h>

#include <cwchar>

#include "backend/runtime_library.h"

namespace {

wchar_t g_load_mode[16] = {};

DWORD ErrorModeNow() {
  return ::GetThreadErrorMode() | ::GetErrorMode();
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH)
    std::swprintf(g_load_mode, 16, L"%lx", ErrorModeNow());
  return TRUE;
}

extern "C" __declspec(dllexport) cef_backend::Backend* pux_cef_runtime(int) {
  wchar_t modes[40] = {};
  std::swprintf(modes, 40, L"%ls,%lx", g_load_mode, ErrorModeNow());
  ::SetEnvironmentVariableW(L"TVL_TEST_LOAD_ERROR_MODE", modes);
  return nullptr;
}
