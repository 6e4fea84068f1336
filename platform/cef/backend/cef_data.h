// Runtime-independent data objects of the API layer (lists, process messages,
// command lines, requests) as concrete classes, for the backends that hand
// them across: a message that crosses to the other process arrives as a
// read-only copy.
#pragma once

#include "include/cef_process_message.h"
#include "include/cef_values.h"

namespace cef_backend {

// A deep copy of `message` whose argument list refuses every change.
CefRefPtr<CefProcessMessage> ReadOnlyCopy(CefRefPtr<CefProcessMessage> message);

}  // namespace cef_backend
