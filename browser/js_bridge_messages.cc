/*
 * Converts between the bridge's argument structs and positional CEF lists. Each reader runs its
 * list through HasShape before it fetches a value, and the builder of the same message writes the
 * same types at the same positions, so a change of order, type or count has to be made on both
 * sides. Readers assign their output only after the last check, so a refused list leaves the
 * caller's values as they were.
 */
#include "browser/js_bridge_messages.h"

#include <initializer_list>

namespace pux_comp {
namespace {

// The list has exactly the given types, in order.
bool HasShape(const CefRefPtr<CefListValue>& args, std::initializer_list<CefValueType> types) {
  // The size is compared before the loop, so GetType is never asked for a position past the end; a
  // surplus argument fails just as a missing one does.
  if (!args || args->GetSize() != types.size())
    return false;
  size_t index = 0;
  for (CefValueType type : types) {
    // The match is exact, without conversion: a number held as VTYPE_DOUBLE fails where VTYPE_INT
    // is expected.
    if (args->GetType(index++) != type)
      return false;
  }
  return true;
}

CefRefPtr<CefProcessMessage> MakeMessage(const char* name) {
  return CefProcessMessage::Create(name);
}

}  // namespace

bool ReadCallCppFunction(CefRefPtr<CefListValue> args, CallCppFunctionArgs* out) {
  // HasShape stands left of the ||, so GetInt(2) runs only on a list whose third entry is an int.
  // Id 0 passes, -1 is refused.
  if (!HasShape(args, {VTYPE_STRING, VTYPE_STRING, VTYPE_INT}) || args->GetInt(2) < 0)
    return false;
  out->function_name = args->GetString(0);
  out->params = args->GetString(1);
  out->js_callback_id = args->GetInt(2);
  return true;
}

bool ReadExecuteJsCallback(CefRefPtr<CefListValue> args, ExecuteJsCallbackArgs* out) {
  if (!HasShape(args, {VTYPE_INT, VTYPE_BOOL, VTYPE_STRING}) || args->GetInt(0) < 0)
    return false;
  out->js_callback_id = args->GetInt(0);
  out->has_error = args->GetBool(1);
  out->result = args->GetString(2);
  return true;
}

bool ReadCallJsFunction(CefRefPtr<CefListValue> args, CallJsFunctionArgs* out) {
  // Only the callback id at position 2 has a lower bound; a frame id of -1 at position 3 is valid
  // and passes through unchanged.
  if (!HasShape(args, {VTYPE_STRING, VTYPE_STRING, VTYPE_INT, VTYPE_INT}) || args->GetInt(2) < 0)
    return false;
  out->function_name = args->GetString(0);
  out->params = args->GetString(1);
  out->cpp_callback_id = args->GetInt(2);
  out->frame_id = args->GetInt(3);
  return true;
}

bool ReadExecuteCppCallback(CefRefPtr<CefListValue> args, ExecuteCppCallbackArgs* out) {
  if (!HasShape(args, {VTYPE_STRING, VTYPE_INT}) || args->GetInt(1) < 0)
    return false;
  out->result = args->GetString(0);
  out->cpp_callback_id = args->GetInt(1);
  return true;
}

bool ReadFocusedNodeChanged(CefRefPtr<CefListValue> args, bool* editable) {
  if (!HasShape(args, {VTYPE_BOOL}))
    return false;
  *editable = args->GetBool(0);
  return true;
}

CefRefPtr<CefProcessMessage> MakeCallCppFunction(const CallCppFunctionArgs& args) {
  CefRefPtr<CefProcessMessage> message = MakeMessage(kCallCppFunctionMessage);
  // This list belongs to the message, so setting its entries fills the message itself and nothing
  // is attached afterwards.
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  list->SetString(0, args.function_name);
  list->SetString(1, args.params);
  list->SetInt(2, args.js_callback_id);
  return message;
}

CefRefPtr<CefProcessMessage> MakeExecuteJsCallback(const ExecuteJsCallbackArgs& args) {
  CefRefPtr<CefProcessMessage> message = MakeMessage(kExecuteJsCallbackMessage);
  SetExecuteJsCallbackArgs(message, args);
  return message;
}

// Writes all three positions in the order ReadExecuteJsCallback expects; `message` must not be
// null.
void SetExecuteJsCallbackArgs(CefRefPtr<CefProcessMessage> message,
                              const ExecuteJsCallbackArgs& args) {
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  list->SetInt(0, args.js_callback_id);
  list->SetBool(1, args.has_error);
  list->SetString(2, args.result);
}

CefRefPtr<CefProcessMessage> MakeCallJsFunction(const CallJsFunctionArgs& args) {
  CefRefPtr<CefProcessMessage> message = MakeMessage(kCallJsFunctionMessage);
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  list->SetString(0, args.function_name);
  list->SetString(1, args.params);
  list->SetInt(2, args.cpp_callback_id);
  list->SetInt(3, args.frame_id);
  return message;
}

CefRefPtr<CefProcessMessage> MakeExecuteCppCallback(const ExecuteCppCallbackArgs& args) {
  CefRefPtr<CefProcessMessage> message = MakeMessage(kExecuteCppCallbackMessage);
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  list->SetString(0, args.result);
  list->SetInt(1, args.cpp_callback_id);
  return message;
}

CefRefPtr<CefProcessMessage> MakeFocusedNodeChanged(bool editable) {
  CefRefPtr<CefProcessMessage> message = MakeMessage(kFocusedNodeChangedMessage);
  message->GetArgumentList()->SetBool(0, editable);
  return message;
}

}  // namespace pux_comp
