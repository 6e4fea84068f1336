#include "browser/cef_js_bridge.h"

#include <atomic>
#include <memory>
#include <vector>

#include "base/thread_registry.h"
#include "browser/js_bridge_messages.h"

namespace pux_comp {
namespace {

constexpr int kUiThreadId = 0;

// The page's own JSON.<name> function of `context`'s global object, with the
// JSON object itself as `this`; null when the page replaced or removed them.
bool GetJsonFunction(CefRefPtr<CefV8Context> context,
                     const char* name,
                     CefRefPtr<CefV8Value>* json,
                     CefRefPtr<CefV8Value>* function) {
  CefRefPtr<CefV8Value> global = context->GetGlobal();
  if (!global)
    return false;
  *json = global->GetValue("JSON");
  if (!*json || !(*json)->IsObject())
    return false;
  *function = (*json)->GetValue(name);
  return *function && (*function)->IsFunction();
}

// JSON.parse of `text` in the entered context. Text that does not parse gives
// undefined, so a callback never receives a missing argument.
CefRefPtr<CefV8Value> ParseJson(CefRefPtr<CefV8Context> context, const CefString& text) {
  CefRefPtr<CefV8Value> json;
  CefRefPtr<CefV8Value> parse;
  CefRefPtr<CefV8Value> parsed;
  if (GetJsonFunction(context, "parse", &json, &parse))
    parsed = parse->ExecuteFunction(json, {CefV8Value::CreateString(text)});
  return parsed ? parsed : CefV8Value::CreateUndefined();
}

// JSON.stringify of `value` in the entered context; false when it threw or
// gave no text.
bool StringifyJson(CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> value, CefString* text) {
  CefRefPtr<CefV8Value> json;
  CefRefPtr<CefV8Value> stringify;
  if (!GetJsonFunction(context, "stringify", &json, &stringify))
    return false;
  CefRefPtr<CefV8Value> result = stringify->ExecuteFunction(json, {value});
  if (!result || !result->IsString())
    return false;
  *text = result->GetStringValue();
  return true;
}

// Keeps a context entered for one scope.
class ScopedContextEntry {
 public:
  explicit ScopedContextEntry(CefRefPtr<CefV8Context> context)
      : context_(context), entered_(context->Enter()) {}
  ~ScopedContextEntry() {
    if (entered_)
      context_->Exit();
  }
  ScopedContextEntry(const ScopedContextEntry&) = delete;
  ScopedContextEntry& operator=(const ScopedContextEntry&) = delete;

  bool entered() const { return entered_; }

 private:
  CefRefPtr<CefV8Context> context_;
  bool entered_;
};

void SendNotFound(CefRefPtr<CefBrowser> browser, int js_callback_id) {
  browser->SendProcessMessage(PID_RENDERER,
                              MakeExecuteJsCallback({js_callback_id, true, kFunctionNotFoundJson}));
}

}  // namespace

CefJSBridge::CefJSBridge(CppFunctionMap functions) : cpp_functions_(std::move(functions)) {}

bool CefJSBridge::CallCppFunction(const CefString& function_name,
                                  const CefString& params,
                                  CefRefPtr<CefV8Value> callback) {
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  CefRefPtr<CefBrowser> browser = context ? context->GetBrowser() : nullptr;
  if (!browser)
    return false;
  const int id = next_js_callback_id_;
  if (js_callbacks_.count(id))
    return false;
  CefRefPtr<CefProcessMessage> message = MakeCallCppFunction({function_name, params, id});
  // Ids stay non-negative: after the largest one the count starts again at 0,
  // and an id still waiting then refuses the call above.
  next_js_callback_id_ = id == INT32_MAX ? 0 : id + 1;
  js_callbacks_[id] = {context, callback};
  browser->SendProcessMessage(PID_BROWSER, message);
  return true;
}

bool CefJSBridge::ExecuteJsCallback(int js_callback_id, bool has_error, const CefString& result) {
  auto it = js_callbacks_.find(js_callback_id);
  if (it == js_callbacks_.end())
    return false;
  CefRefPtr<CefV8Context> context = it->second.context;
  CefRefPtr<CefV8Value> callback = it->second.function;
  if (!context || !callback)
    return false;
  {
    ScopedContextEntry entry(context);
    if (entry.entered()) {
      CefV8ValueList args = {CefV8Value::CreateBool(has_error), ParseJson(context, result)};
      callback->ExecuteFunction(nullptr, args);
    }
  }
  // The callback may have made further calls; erase by id, not by iterator.
  js_callbacks_.erase(js_callback_id);
  return true;
}

bool CefJSBridge::RegisterJsFunction(const CefString& function_name,
                                     CefRefPtr<CefV8Value> function) {
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  CefRefPtr<CefFrame> frame = context ? context->GetFrame() : nullptr;
  if (!frame)
    return false;
  return js_functions_.emplace(JsFunctionKey(function_name, frame->GetIdentifier()), function)
      .second;
}

void CefJSBridge::UnregisterJsFunctionsOfFrame(CefRefPtr<CefFrame> frame) {
  if (!frame)
    return;
  CefRefPtr<CefBrowser> browser = frame->GetBrowser();
  if (!browser)
    return;
  // The frame's own entries go even when the runtime no longer gives its
  // context (a frame being torn down): otherwise the next page in that frame
  // could never register the same names again.
  const int64_t frame_id = frame->GetIdentifier();
  CefRefPtr<CefV8Context> released = frame->GetV8Context();
  for (auto it = js_functions_.begin(); it != js_functions_.end();) {
    bool erase = it->first.second == frame_id;
    if (!erase && released) {
      CefRefPtr<CefFrame> owner = browser->GetFrame(it->first.second);
      CefRefPtr<CefV8Context> owner_context = owner ? owner->GetV8Context() : nullptr;
      erase = owner_context && owner_context->IsSame(released);
    }
    if (erase)
      it = js_functions_.erase(it);
    else
      ++it;
  }
}

void CefJSBridge::RemovePendingCallbacksOfContext(CefRefPtr<CefV8Context> context) {
  if (!context)
    return;
  for (auto it = js_callbacks_.begin(); it != js_callbacks_.end();) {
    if (it->second.context && it->second.context->IsSame(context))
      it = js_callbacks_.erase(it);
    else
      ++it;
  }
}

void CefJSBridge::ExecuteJsFunction(const CefString& function_name,
                                    const CefString& params,
                                    CefRefPtr<CefFrame> frame,
                                    int cpp_callback_id) {
  if (!frame)
    return;
  auto it = js_functions_.find(JsFunctionKey(function_name, frame->GetIdentifier()));
  if (it == js_functions_.end())
    return;
  CefRefPtr<CefV8Value> function = it->second;
  CefRefPtr<CefV8Context> context = frame->GetV8Context();
  if (!context || !function)
    return;
  ScopedContextEntry entry(context);
  if (!entry.entered())
    return;
  CefRefPtr<CefV8Value> result = function->ExecuteFunction(nullptr, {ParseJson(context, params)});
  CefString text;
  if (!result || !result->IsObject() || !StringifyJson(context, result, &text))
    return;
  CefRefPtr<CefBrowser> browser = context->GetBrowser();
  if (browser)
    browser->SendProcessMessage(PID_BROWSER, MakeExecuteCppCallback({text, cpp_callback_id}));
}

bool CefJSBridge::ExecuteCppFunction(const CefString& function_name,
                                     const CefString& params,
                                     int js_callback_id,
                                     CefRefPtr<CefBrowser> browser) {
  if (!browser)
    return false;
  auto it = cpp_functions_.find(CppFunctionKey(function_name, browser->GetIdentifier()));
  if (it == cpp_functions_.end())
    it = cpp_functions_.find(CppFunctionKey(function_name, -1));
  if (it == cpp_functions_.end()) {
    SendNotFound(browser, js_callback_id);
    return false;
  }
  CppFunction function = it->second;
  const std::string utf8_params = params.ToString();
  pbase::ThreadRegistry::PostTask(kUiThreadId, [function, utf8_params, js_callback_id, browser] {
    auto answered = std::make_shared<std::atomic<bool>>(false);
    ReplyCallback reply = [answered, js_callback_id, browser](bool has_error,
                                                              const std::string& result) {
      // The page's callback is gone after the first answer; later ones would
      // only reach an unknown id.
      if (answered->exchange(true))
        return;
      browser->SendProcessMessage(
          PID_RENDERER, MakeExecuteJsCallback({js_callback_id, has_error, CefString(result)}));
    };
    // A native function that fails leaves thread 0 running; its page
    // callback is then never answered.
    try {
      function(utf8_params, reply);
    } catch (...) {
    }
  });
  return true;
}

bool CefJSBridge::ExecuteCppCallback(int /*cpp_callback_id*/, const CefString& /*result*/) {
  return false;
}

}  // namespace pux_comp
