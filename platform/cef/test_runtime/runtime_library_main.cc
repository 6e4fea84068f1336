// The test runtime built as the runtime library "pux_libcef.dll", for a
// "cef" folder beside the launcher in the demo and in tests. It is the
// project's stand-in for the platform and never part of the update content.
//
// Any address loads as a plain page painted in the test pattern
// (PatternPixel); a released mouse button repaints the view with the next
// frame number, so a click on the panel shows in its pixels. The render
// process is the helper "cef_helper.exe" (cef_helper_main.cc), which runs
// this library's side of a sub-process through CefExecuteProcess.
#include "backend/runtime_library.h"
#include "test_runtime/test_runtime.h"

extern "C" __declspec(dllexport) cef_backend::Backend* pux_cef_runtime(int interface_version) {
  if (interface_version != kPuxCefRuntimeInterface)
    return nullptr;
  // Made once, when the launcher binds; it lives until the process ends, as
  // a runtime does.
  static cef_test::TestRuntime* runtime = [] {
    auto* made = new cef_test::TestRuntime();
    made->set_repaint_on_click(true);
    // Its render process is the helper executable the settings name.
    made->set_helper_processes(true);
    return made;
  }();
  return runtime;
}
