// Script functions of a test page that write down each call (a label and the
// arguments as JSON text, "undefined", "true"/"false") for the bridge tests.
//
// The functions run on the test runtime's render thread; read the entries
// after TestRuntime::Flush.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "test_runtime/test_runtime.h"

namespace test {

class PageLog {
 public:
  // A page function that records its calls and returns `result` (undefined
  // when null).
  CefRefPtr<CefV8Value> Function(const std::string& label, CefRefPtr<CefV8Value> result = nullptr) {
    return cef_test::TestRuntime::PageFunction([this, label, result](const CefV8ValueList& args) {
      std::string entry = label + "(";
      for (size_t i = 0; i < args.size(); ++i)
        entry += (i ? ", " : "") + Text(args[i]);
      Add(entry + ")");
      return result ? result : CefV8Value::CreateUndefined();
    });
  }

  std::vector<std::string> entries() {
    std::lock_guard<std::mutex> hold(lock_);
    return entries_;
  }

 private:
  static std::string Text(CefRefPtr<CefV8Value> value) {
    if (!value)
      return "null";
    if (value->IsBool())
      return value->GetBoolValue() ? "true" : "false";
    if (value->IsUndefined())
      return "undefined";
    CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
    CefRefPtr<CefV8Value> json = context->GetGlobal()->GetValue("JSON");
    CefRefPtr<CefV8Value> text = json->GetValue("stringify")->ExecuteFunction(json, {value});
    return text && text->IsString() ? text->GetStringValue().ToString() : "?";
  }

  void Add(const std::string& entry) {
    std::lock_guard<std::mutex> hold(lock_);
    entries_.push_back(entry);
  }

  std::mutex lock_;
  std::vector<std::string> entries_;
};

}  // namespace test
