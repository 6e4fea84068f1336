// The JavaScript bridge: the registry on each end of the calls between pages
// and the program, which travel as process messages (js_bridge_messages.h).
//
// Render side (one bridge per render process, owned by the client
// application and shared with the JavaScript handler): the callbacks of page
// calls waiting for their answer, under script callback ids counting up from
// 0, and the functions pages registered, per frame. Browser side (one bridge
// per browser control): the native functions offered to pages. The program
// never calls a page function, so no native callback ever waits for a result.
//
// The launcher offers pages no native function, so every page call is
// answered with the not-found error. The native-function table is fixed when
// the bridge is made and only read afterwards, so the runtime's UI thread may
// look it up without a lock; a function found there runs on thread 0, as does
// its reply. Render-side operations run on the render process's main thread.
// Held by shared ownership; not copyable.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/cef_string.h"
#include "include/cef_v8.h"

namespace pux_comp {

class CefJSBridge {
 public:
  // Browser side; texts are UTF-8 JSON. Calling a ReplyCallback sends the
  // answer to the page; only its first call counts.
  using ReplyCallback = std::function<void(bool has_error, const std::string& result)>;
  using CppFunction = std::function<void(const std::string& params, ReplyCallback reply)>;
  // (function name, browser id); browser id -1 offers a function to every browser.
  using CppFunctionKey = std::pair<CefString, int>;
  using CppFunctionMap = std::map<CppFunctionKey, CppFunction>;

  CefJSBridge() = default;
  // A bridge offering `functions`, fixed for its life. The launcher makes its
  // bridges empty.
  explicit CefJSBridge(CppFunctionMap functions);
  CefJSBridge(const CefJSBridge&) = delete;
  CefJSBridge& operator=(const CefJSBridge&) = delete;

  // Render side

  // A page calls the program: keeps `callback` under the next script callback
  // id and sends "CallCppFunction" through the current context's browser.
  // False, with nothing sent, outside a script context or while the id is
  // still waiting for an earlier answer.
  bool CallCppFunction(const CefString& function_name,
                       const CefString& params,
                       CefRefPtr<CefV8Value> callback);

  // The answer to a page call: runs its callback in its context with (has
  // error, the parsed result) and forgets it. False for an unknown id, and for
  // an entry without context or function (which stays).
  bool ExecuteJsCallback(int js_callback_id, bool has_error, const CefString& result);

  // A page offers `function` under `function_name` for its frame. False when
  // that frame already registered the name (the first one stays), or outside
  // a script context.
  bool RegisterJsFunction(const CefString& function_name, CefRefPtr<CefV8Value> function);

  // Forgets the page functions whose frame's context is `frame`'s. Entries
  // whose frame can no longer be found are kept.
  void UnregisterJsFunctionsOfFrame(CefRefPtr<CefFrame> frame);

  // Forgets the page calls waiting for an answer that were made from `context`.
  void RemovePendingCallbacksOfContext(CefRefPtr<CefV8Context> context);

  // The program calls a function `frame` registered. An object result is
  // answered with "ExecuteCppCallback" (its JSON text, `cpp_callback_id`);
  // any other result, or an unknown function, is not answered.
  void ExecuteJsFunction(const CefString& function_name,
                         const CefString& params,
                         CefRefPtr<CefFrame> frame,
                         int cpp_callback_id);

  // Browser side

  // A page of `browser` called `function_name`: unknown functions are answered
  // at once with the not-found error; a known one runs on thread 0 and
  // answers through its reply callback. True when the function exists.
  bool ExecuteCppFunction(const CefString& function_name,
                          const CefString& params,
                          int js_callback_id,
                          CefRefPtr<CefBrowser> browser);

  // A page function's result for a waiting native callback. The launcher
  // never calls a page function, so no native callback ever waits: every
  // result is an unknown id and is dropped (false).
  bool ExecuteCppCallback(int cpp_callback_id, const CefString& result);

  // Inspection
  size_t pending_callback_count() const { return js_callbacks_.size(); }
  size_t registered_function_count() const { return js_functions_.size(); }
  int next_js_callback_id() const { return next_js_callback_id_; }
  // Lets a test reach the end of the id range without two billion calls.
  void set_next_js_callback_id_for_testing(int id) { next_js_callback_id_ = id; }

 private:
  struct PendingCallback {
    CefRefPtr<CefV8Context> context;
    CefRefPtr<CefV8Value> function;
  };
  // (function name, frame id).
  using JsFunctionKey = std::pair<CefString, int64_t>;

  int next_js_callback_id_ = 0;
  std::map<int, PendingCallback> js_callbacks_;
  std::map<JsFunctionKey, CefRefPtr<CefV8Value>> js_functions_;

  const CppFunctionMap cpp_functions_;
};

}  // namespace pux_comp
