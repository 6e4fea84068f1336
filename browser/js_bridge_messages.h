// The five process messages of the JavaScript bridge: their names, the
// not-found answer, and reading and building their argument lists.
//
//   "CallCppFunction"     render -> browser: name, JSON parameters, script callback id
//   "ExecuteJsCallback"   browser -> render: script callback id, has error, JSON result
//   "CallJsFunction"      browser -> render: name, JSON parameters, native callback id, frame id
//   "ExecuteCppCallback"  render -> browser: JSON result, native callback id
//   "FocusedNodeChanged"  render -> browser: the focused node is editable
//
// A render process is not trusted: every reader checks the argument count and
// each argument's type, and refuses negative callback ids (the ids are drawn
// counting up from 0). A list that fails any check is not read at all.
// Plain functions over the runtime's list values; any thread.
#pragma once

#include <cstdint>

#include "include/cef_process_message.h"
#include "include/cef_string.h"
#include "include/cef_values.h"

namespace pux_comp {

inline constexpr char kCallCppFunctionMessage[] = "CallCppFunction";
inline constexpr char kExecuteJsCallbackMessage[] = "ExecuteJsCallback";
inline constexpr char kCallJsFunctionMessage[] = "CallJsFunction";
inline constexpr char kExecuteCppCallbackMessage[] = "ExecuteCppCallback";
inline constexpr char kFocusedNodeChangedMessage[] = "FocusedNodeChanged";

// The error answer to a page call of a function the program does not offer.
inline constexpr char kFunctionNotFoundJson[] = "{\"message\":\"Function does not exist.\"}";

struct CallCppFunctionArgs {
  CefString function_name;
  CefString params;
  int js_callback_id = 0;
};

struct ExecuteJsCallbackArgs {
  int js_callback_id = 0;
  bool has_error = false;
  CefString result;
};

struct CallJsFunctionArgs {
  CefString function_name;
  CefString params;
  int cpp_callback_id = 0;
  int frame_id = 0;  // negative: the main frame
};

struct ExecuteCppCallbackArgs {
  CefString result;
  int cpp_callback_id = 0;
};

// Each reader answers true and fills `out` only for a well-formed list.
bool ReadCallCppFunction(CefRefPtr<CefListValue> args, CallCppFunctionArgs* out);
bool ReadExecuteJsCallback(CefRefPtr<CefListValue> args, ExecuteJsCallbackArgs* out);
bool ReadCallJsFunction(CefRefPtr<CefListValue> args, CallJsFunctionArgs* out);
bool ReadExecuteCppCallback(CefRefPtr<CefListValue> args, ExecuteCppCallbackArgs* out);
bool ReadFocusedNodeChanged(CefRefPtr<CefListValue> args, bool* editable);

CefRefPtr<CefProcessMessage> MakeCallCppFunction(const CallCppFunctionArgs& args);
CefRefPtr<CefProcessMessage> MakeExecuteJsCallback(const ExecuteJsCallbackArgs& args);
CefRefPtr<CefProcessMessage> MakeCallJsFunction(const CallJsFunctionArgs& args);
CefRefPtr<CefProcessMessage> MakeExecuteCppCallback(const ExecuteCppCallbackArgs& args);
CefRefPtr<CefProcessMessage> MakeFocusedNodeChanged(bool editable);

// Sets the arguments of an "ExecuteJsCallback" message in place.
void SetExecuteJsCallbackArgs(CefRefPtr<CefProcessMessage> message,
                              const ExecuteJsCallbackArgs& args);

}  // namespace pux_comp
