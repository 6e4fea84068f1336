// Binding the launcher to the runtime library: its load with the system's
// error boxes off, the look-up of its one export and the check of its answer.
#include "backend/runtime_library.h"

#include <windows.h>

namespace cef_backend {
namespace {

// The calling thread's error mode with the system's error boxes off
// (SEM_FAILCRITICALERRORS: no box for a critical error such as a damaged
// image; SEM_NOOPENFILEERRORBOX: none for a file that cannot be opened) for
// the holder's lifetime, then the mode it had before. The thread's own mode
// where the system allows it, else the process's.
class ScopedNoErrorBoxes {
 public:
  ScopedNoErrorBoxes() {
    const DWORD quiet = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;
    thread_mode_ = ::SetThreadErrorMode(::GetThreadErrorMode() | quiet, &previous_) != FALSE;
    if (!thread_mode_)
      previous_ = ::SetErrorMode(::GetErrorMode() | quiet);
  }
  ~ScopedNoErrorBoxes() {
    if (thread_mode_)
      ::SetThreadErrorMode(previous_, nullptr);
    else
      ::SetErrorMode(previous_);
  }
  ScopedNoErrorBoxes(const ScopedNoErrorBoxes&) = delete;
  ScopedNoErrorBoxes& operator=(const ScopedNoErrorBoxes&) = delete;

 private:
  bool thread_mode_ = false;
  DWORD previous_ = 0;
};

// The library loaded for as long as it is held; given back unless released.
class LoadedLibrary {
 public:
  explicit LoadedLibrary(HMODULE module) : module_(module) {}
  ~LoadedLibrary() {
    if (module_)
      ::FreeLibrary(module_);
  }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  HMODULE get() const { return module_; }
  // Kept loaded until the process ends.
  void Keep() { module_ = nullptr; }

 private:
  HMODULE module_;
};

using RuntimeExport = Backend* (*)(int interface_version);

}  // namespace

RuntimeBinding BindRuntimeLibrary() {
  // The export is called inside the quiet mode as well: the library may load
  // further modules of its own from there.
  ScopedNoErrorBoxes quiet;
  LoadedLibrary library(::LoadLibraryW(kRuntimeLibraryName));
  if (!library.get())
    return RuntimeBinding::kNotLoaded;
  const auto runtime_export = reinterpret_cast<RuntimeExport>(
      reinterpret_cast<void*>(::GetProcAddress(library.get(), kRuntimeExportName)));
  if (!runtime_export)
    return RuntimeBinding::kNoExport;
  // Once its code has run, the library may have left something behind that
  // runs on (a thread, a hook, a callback handed to the system) even when it
  // then refuses: unloading it would pull that code from under it.
  library.Keep();
  Backend* runtime = runtime_export(kPuxCefRuntimeInterface);
  if (!runtime)
    return RuntimeBinding::kRefused;
  SetBackend(runtime);
  return RuntimeBinding::kBound;
}

const char* RuntimeBindingText(RuntimeBinding binding) {
  switch (binding) {
    case RuntimeBinding::kBound:
      return "bound";
    case RuntimeBinding::kNotLoaded:
      return "the library could not be loaded";
    case RuntimeBinding::kNoExport:
      return "the library has no pux_cef_runtime";
    case RuntimeBinding::kRefused:
      return "the library refused the interface version";
  }
  return "unknown";
}

}  // namespace cef_backend
