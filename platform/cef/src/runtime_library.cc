// Binding the launcher to the runtime library through its delay-import table.
#include "backend/runtime_library.h"

#include <windows.h>

namespace cef_backend {

bool BindRuntimeLibrary() {
  // The delay-import helper raises an exception when the library or its
  // export is missing, and nothing may unwind through it: look both up
  // first, so that a broken "cef" folder is only a result. The helper then
  // finds the library loaded and binds the export.
  HMODULE library = ::LoadLibraryA(kRuntimeLibraryName);
  if (!library)
    return false;
  if (!::GetProcAddress(library, "pux_cef_runtime")) {
    ::FreeLibrary(library);
    return false;
  }
  Backend* runtime = pux_cef_runtime(kPuxCefRuntimeInterface);
  if (!runtime)
    return false;
  SetBackend(runtime);
  return true;
}

}  // namespace cef_backend
