// The runtime library "pux_libcef.dll" in the folder "cef" beside the
// executable: what it exports and how the launcher binds to it.
//
// Nothing of the library is loaded until BindRuntimeLibrary first runs; the
// entry calls it only after putting the "cef" folder on the search path, and
// only when that folder exists. The library is loaded by its name through
// the search path and its one export hands over the library's runtime,
// which BindRuntimeLibrary installs as the layer's backend for the rest of
// the process. The "cef" folder is written by plain copies that a kill can
// cut short, so a library that does not load, lacks the export or refuses
// the interface is expected: the launcher then keeps its no-runtime backend.
// Start-up only, on the process's first thread.
#pragma once

#include "backend/cef_backend.h"

// What the library and the launcher agree on; the library answers null to a
// version it does not know.
constexpr int kPuxCefRuntimeInterface = 1;

extern "C" {
// The library's runtime behind the layer; it lives until the process ends.
// Defined by the library, looked up by name by the launcher.
cef_backend::Backend* pux_cef_runtime(int interface_version);
}

namespace cef_backend {

// The library's file name and its export's name.
constexpr const wchar_t kRuntimeLibraryName[] = L"pux_libcef.dll";
constexpr const char kRuntimeExportName[] = "pux_cef_runtime";

// How binding to the library went.
enum class RuntimeBinding {
  kBound,      // its runtime is the backend now
  kNotLoaded,  // no library, or one the system cannot load (a damaged copy)
  kNoExport,   // a library without pux_cef_runtime
  kRefused,    // pux_cef_runtime answered null to the interface version
};

// Loads the library through the search path, with the system's error boxes
// off for the load (a damaged image would otherwise stop start-up with a box
// until someone answers it), and installs its runtime as the backend. Any
// answer but kBound leaves nothing installed and the launcher takes its
// no-runtime paths. A library whose export never ran (kNotLoaded, kNoExport)
// is unloaded again; one that refused stays loaded until the process ends,
// since its code may have started something that still runs.
RuntimeBinding BindRuntimeLibrary();

// A short English text of `binding` for the start-up trace.
const char* RuntimeBindingText(RuntimeBinding binding);

}  // namespace cef_backend
