/*
 * Checks what a script call passed and forwards it to the bridge, reporting failure as false plus
 * an exception text. Execute picks the path by name and ensures that two arguments exist, which
 * ExecuteCall and ExecuteRegister rely on when they index the list. Until a bridge is attached,
 * well-formed calls on both paths end in their failure text.
 */
#include "browser/js_handler.h"

#include <string>

#include "browser/string_printf.h"

namespace pux_comp {
namespace {

constexpr char kInvalidArguments[] = "Invalid arguments.";

bool IsString(const CefRefPtr<CefV8Value>& value) {
  return value && value->IsString();
}

bool IsFunction(const CefRefPtr<CefV8Value>& value) {
  return value && value->IsFunction();
}

}  // namespace

bool CefJSHandler::Execute(const CefString& name,
                           CefRefPtr<CefV8Value> /*object*/,
                           const CefV8ValueList& arguments,
                           CefRefPtr<CefV8Value>& /*retval*/,
                           CefString& exception) {
  const bool is_call = name == CefString("call");
  const bool is_register = name == CefString("register");
  if (!is_call && !is_register)
    return false;
  if (arguments.size() < 2) {
    exception = kInvalidArguments;
    return false;
  }
  // Called by the script engine: nothing may escape into it. A call that
  // fails (out of memory) is simply not handled.
  try {
    return is_call ? ExecuteCall(arguments, exception) : ExecuteRegister(arguments, exception);
  } catch (...) {
    return false;
  }
}

bool CefJSHandler::ExecuteCall(const CefV8ValueList& arguments, CefString& exception) {
  if (!IsString(arguments[0])) {
    exception = kInvalidArguments;
    return false;
  }
  const CefString function_name = arguments[0]->GetStringValue();
  CefString params = "{}";
  CefRefPtr<CefV8Value> callback;
  // The function test comes first, so a third argument after a callback is ignored. JSON.stringify
  // turns an undefined object into undefined, which is no string, so that call ends in the last
  // branch as invalid.
  if (IsFunction(arguments[1])) {
    callback = arguments[1];
  } else if (arguments.size() >= 3 && IsString(arguments[1]) && IsFunction(arguments[2])) {
    params = arguments[1]->GetStringValue();
    callback = arguments[2];
  } else {
    exception = kInvalidArguments;
    return false;
  }
  if (!js_bridge_ || !js_bridge_->CallCppFunction(function_name, params, callback)) {
    // The temporary string from ToString lives until this statement ends, so the pointer stays
    // valid while StringPrintf formats.
    exception = StringPrintf("Failed to call function %s.", function_name.ToString().c_str());
    return false;
  }
  // No return value: the page's `call` gives undefined, the answer comes
  // later through the callback.
  return true;
}

bool CefJSHandler::ExecuteRegister(const CefV8ValueList& arguments, CefString& exception) {
  if (!IsString(arguments[0]) || !IsFunction(arguments[1])) {
    exception = kInvalidArguments;
    return false;
  }
  const CefString function_name = arguments[0]->GetStringValue().ToString();
  if (!js_bridge_ || !js_bridge_->RegisterJsFunction(function_name, arguments[1])) {
    exception = "Failed to register function.";
    return false;
  }
  return true;
}

}  // namespace pux_comp
