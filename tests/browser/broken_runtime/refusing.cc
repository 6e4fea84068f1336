// A runtime library that answers null to every interface version, as one
// built for another launcher does, after it has started a thread of its own
// (as a runtime that begins its set-up before checking the version may).
// It notes in the environment variable TVL_TEST_LOAD_ERROR_MODE the calling
// thread's error mode seen while it is loaded and while its export is called
// ("load,call", in hexadecimal), so that a test can tell whether the
// system's error boxes were off then; its thread counts its rounds in
// TVL_TEST_REFUSING_THREAD_ROUNDS, every 10 ms, running this library's code
// each time, so a library unloaded under it ends the process.
#include <windows.h>

#include <cwchar>

#include "backend/runtime_library.h"

namespace {

wchar_t g_load_mode[16] = {};

DWORD ErrorModeNow() {
  return ::GetThreadErrorMode() | ::GetErrorMode();
}

DWORD WINAPI CountRounds(void*) {
  for (unsigned long round = 1;; ++round) {
    wchar_t text[16] = {};
    std::swprintf(text, 16, L"%lu", round);
    ::SetEnvironmentVariableW(L"TVL_TEST_REFUSING_THREAD_ROUNDS", text);
    ::Sleep(10);
  }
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
  if (HANDLE thread = ::CreateThread(nullptr, 0, CountRounds, nullptr, 0, nullptr))
    ::CloseHandle(thread);
  return nullptr;
}
