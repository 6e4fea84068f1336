// "cef_helper.exe", the test runtime's sub-process executable, beside the
// runtime library in the "cef" folder (the project's stand-in for the
// platform's helper; never part of the update content).
//
// As a runtime's helper does, it hands itself to CefExecuteProcess, which in
// a process the runtime started runs that process's side until the browser
// process lets it go, and answers its exit code. Started any other way it
// ends at once with 1.
#include <windows.h>

#include "backend/runtime_library.h"
#include "include/cef_app.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  cef_backend::Backend* runtime = pux_cef_runtime(kPuxCefRuntimeInterface);
  if (!runtime)
    return 1;
  cef_backend::SetBackend(runtime);
  const int exit_code = CefExecuteProcess(CefMainArgs(instance), nullptr, nullptr);
  return exit_code < 0 ? 1 : exit_code;
}
