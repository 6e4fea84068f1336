// What became of one page action the test runtime played (a popup, a dialog,
// a quota request, a download, a menu, a native call): what the program's
// handler answered and what it did with the callback it was given.
//
// Filled on the runtime's threads; read it after TestRuntime::Flush, which
// orders the reads after the writes.
#pragma once

#include <string>

#include "include/cef_v8.h"

namespace cef_test {

struct Outcome {
  // The runtime asked the program (a handler was there to ask).
  bool asked = false;
  // The handler's bool answer (or the native handler's "handled").
  bool handled = false;
  // A non-bool answer: the cef_return_value_t of a resource load.
  int return_value = -1;
  // Answers through the callback the runtime gave.
  int continue_calls = 0;
  int cancel_calls = 0;
  bool allowed = false;
  // The suppress flag of a script dialog.
  bool suppressed = false;
  // The runtime went on with its own behaviour: showed its dialog or menu,
  // printed the console line, created the popup window.
  bool runtime_default = false;
  // A text the program gave back: a download path, an exception.
  std::string text;
  // A number the program left: menu items after OnBeforeContextMenu.
  int count = 0;
  // A native call's return value.
  CefRefPtr<CefV8Value> value;
};

}  // namespace cef_test
