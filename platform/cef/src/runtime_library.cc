// Binding the launcher to the runtime library through its delay-import table,
// and the delay-load helper that table calls.
#include "backend/runtime_library.h"

#include <windows.h>

#include <delayimp.h>

// The image this code is linked into, as the linker names its start.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

// What a delay import is bound to while its library or export cannot be
// had: it answers 0, which the runtime library's one export means as "no
// runtime". The slot stays unbound, so the next call looks again.
INT_PTR WINAPI NoRuntimeLibrary() {
  return 0;
}

}  // namespace

// The delay-load helper the thunks of the delay-import table call on the
// first call of an import: loads the library by its name through the search
// path, looks the export up and writes it into the import's slot. The
// launcher delay-imports only the runtime library's one export, on the
// process's first thread, so this stays small: no notification hooks, no
// exception for a missing library (nothing may unwind through the thunk; the
// caller gets NoRuntimeLibrary's 0 instead), no unloading.
extern "C" FARPROC WINAPI __delayLoadHelper2(PCImgDelayDescr descriptor, FARPROC* slot) {
  char* const base = reinterpret_cast<char*>(&__ImageBase);
  auto* module = reinterpret_cast<HMODULE*>(base + descriptor->rvaHmod);
  if (!*module)
    *module = ::LoadLibraryA(base + descriptor->rvaDLLName);
  FARPROC function = nullptr;
  if (*module) {
    const auto* slots = reinterpret_cast<FARPROC*>(base + descriptor->rvaIAT);
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + descriptor->rvaINT);
    const IMAGE_THUNK_DATA& name = names[slot - slots];
    const char* export_name =
        IMAGE_SNAP_BY_ORDINAL(name.u1.Ordinal)
            ? reinterpret_cast<const char*>(IMAGE_ORDINAL(name.u1.Ordinal))
            : reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + name.u1.AddressOfData)->Name;
    function = ::GetProcAddress(*module, export_name);
  }
  if (!function)
    return reinterpret_cast<FARPROC>(&NoRuntimeLibrary);
  *slot = function;
  return function;
}

namespace cef_backend {

bool BindRuntimeLibrary() {
  // The first call loads the library; without it (or its export) the
  // helper answers 0 and the launcher keeps the no-runtime backend.
  Backend* runtime = pux_cef_runtime(kPuxCefRuntimeInterface);
  if (!runtime)
    return false;
  SetBackend(runtime);
  return true;
}

}  // namespace cef_backend
