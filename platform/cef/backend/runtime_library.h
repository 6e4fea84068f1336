// The runtime library "pux_libcef.dll" in the folder "cef" beside the
// executable: what it exports and how the launcher binds to it.
//
// The launcher imports the library's one export through a delay-import
// table, so nothing of it is loaded until BindRuntimeLibrary first calls in;
// the entry does that only after putting the "cef" folder on the search path,
// and only when that folder exists. The export hands over the library's
// runtime, which BindRuntimeLibrary installs as the layer's backend for the
// rest of the process. Start-up only, on the process's first thread.
#pragma once

#include "backend/cef_backend.h"

// What the library and the launcher agree on; the library answers null to a
// version it does not know.
constexpr int kPuxCefRuntimeInterface = 1;

extern "C" {
// The library's runtime behind the layer; it lives until the process ends.
cef_backend::Backend* pux_cef_runtime(int interface_version);
}

namespace cef_backend {

// The library's file name, as the delay-import table names it.
constexpr const char kRuntimeLibraryName[] = "pux_libcef.dll";

// Loads the library through the search path and installs its runtime as the
// backend. False, with nothing installed, when the library cannot be loaded
// or refuses the interface; the launcher then takes its no-runtime paths.
bool BindRuntimeLibrary();

}  // namespace cef_backend
