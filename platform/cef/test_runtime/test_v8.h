// The test runtime's script engine: enough of one for the bridge. Values are
// plain data (undefined, null, bool, int, uint, double, string, object, array,
// function); a function runs either a native CefV8Handler or a C++ closure
// that stands for a page's script function. Each page context has a global
// object with the page's `JSON.parse` and `JSON.stringify` (strict JSON;
// a parse error throws "SyntaxError: Unexpected token").
//
// Render thread only, like a real engine; nothing here is locked. Contexts
// are entered per thread (a stack), so GetCurrentContext is the innermost.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_v8.h"

namespace cef_test {

// A page's script function: receives the arguments, returns a value (null or
// an empty reference stands for undefined).
using ScriptFunction = std::function<CefRefPtr<CefV8Value>(const CefV8ValueList& arguments)>;

class TestV8Exception : public CefV8Exception {
 public:
  explicit TestV8Exception(const CefString& message) : message_(message) {}
  CefString GetMessage() override { return message_; }
  CefString GetSourceLine() override { return CefString(); }
  CefString GetScriptResourceName() override { return CefString(); }
  int GetLineNumber() override { return 0; }

 private:
  CefString message_;
  IMPLEMENT_REFCOUNTING(TestV8Exception);
};

class TestV8Value : public CefV8Value {
 public:
  enum class Kind {
    kUndefined,
    kNull,
    kBool,
    kInt,
    kUInt,
    kDouble,
    kString,
    kObject,
    kArray,
    kFunction
  };

  static CefRefPtr<TestV8Value> Make(Kind kind) { return new TestV8Value(kind); }
  static CefRefPtr<CefV8Value> Undefined() { return Make(Kind::kUndefined).get(); }
  static CefRefPtr<CefV8Value> Null() { return Make(Kind::kNull).get(); }
  static CefRefPtr<CefV8Value> Bool(bool value);
  static CefRefPtr<CefV8Value> Int(int32_t value);
  static CefRefPtr<CefV8Value> UInt(uint32_t value);
  static CefRefPtr<CefV8Value> Double(double value);
  static CefRefPtr<CefV8Value> String(const CefString& value);
  static CefRefPtr<CefV8Value> Object();
  static CefRefPtr<CefV8Value> Array(int length);
  static CefRefPtr<CefV8Value> Function(const CefString& name, CefRefPtr<CefV8Handler> handler);
  static CefRefPtr<CefV8Value> Script(ScriptFunction function);

  Kind kind() const { return kind_; }

  bool IsValid() override { return true; }
  bool IsUndefined() override { return kind_ == Kind::kUndefined; }
  bool IsNull() override { return kind_ == Kind::kNull; }
  bool IsBool() override { return kind_ == Kind::kBool; }
  bool IsInt() override { return kind_ == Kind::kInt; }
  bool IsUInt() override { return kind_ == Kind::kUInt || (kind_ == Kind::kInt && int_ >= 0); }
  bool IsDouble() override {
    return kind_ == Kind::kDouble || kind_ == Kind::kInt || kind_ == Kind::kUInt;
  }
  bool IsDate() override { return false; }
  bool IsString() override { return kind_ == Kind::kString; }
  bool IsObject() override {
    return kind_ == Kind::kObject || kind_ == Kind::kArray || kind_ == Kind::kFunction;
  }
  bool IsArray() override { return kind_ == Kind::kArray; }
  bool IsFunction() override { return kind_ == Kind::kFunction; }
  bool IsSame(CefRefPtr<CefV8Value> that) override { return that.get() == this; }

  bool GetBoolValue() override { return kind_ == Kind::kBool && bool_; }
  int32_t GetIntValue() override;
  uint32_t GetUIntValue() override;
  double GetDoubleValue() override;
  CefString GetStringValue() override { return kind_ == Kind::kString ? string_ : CefString(); }

  bool HasException() override { return exception_ != nullptr; }
  CefRefPtr<CefV8Exception> GetException() override { return exception_; }
  bool ClearException() override {
    exception_ = nullptr;
    return true;
  }
  bool HasValue(const CefString& key) override;
  bool HasValue(int index) override;
  bool DeleteValue(const CefString& key) override;
  CefRefPtr<CefV8Value> GetValue(const CefString& key) override;
  CefRefPtr<CefV8Value> GetValue(int index) override;
  bool SetValue(const CefString& key,
                CefRefPtr<CefV8Value> value,
                PropertyAttribute attribute) override;
  bool SetValue(int index, CefRefPtr<CefV8Value> value) override;
  bool GetKeys(std::vector<CefString>& keys) override;
  int GetArrayLength() override {
    return kind_ == Kind::kArray ? static_cast<int>(elements_.size()) : 0;
  }
  CefString GetFunctionName() override { return name_; }
  CefRefPtr<CefV8Handler> GetFunctionHandler() override { return handler_; }
  CefRefPtr<CefV8Value> ExecuteFunction(CefRefPtr<CefV8Value> object,
                                        const CefV8ValueList& arguments) override;
  CefRefPtr<CefV8Value> ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context,
                                                   CefRefPtr<CefV8Value> object,
                                                   const CefV8ValueList& arguments) override;

  // How many times the function ran (for a page function: was it called back).
  int call_count() const { return call_count_; }

 private:
  explicit TestV8Value(Kind kind) : kind_(kind) {}

  const Kind kind_;
  bool bool_ = false;
  int64_t int_ = 0;
  double double_ = 0.0;
  CefString string_;
  // Objects keep their keys in insertion order, as script objects do.
  std::vector<std::pair<CefString, CefRefPtr<CefV8Value>>> properties_;
  std::vector<CefRefPtr<CefV8Value>> elements_;
  CefString name_;
  CefRefPtr<CefV8Handler> handler_;
  ScriptFunction script_;
  CefRefPtr<CefV8Exception> exception_;
  int call_count_ = 0;
  IMPLEMENT_REFCOUNTING(TestV8Value);
};

// One page's script context in one frame of a render-side browser.
class TestV8Context : public CefV8Context {
 public:
  TestV8Context(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame);

  static CefRefPtr<CefV8Context> Current();

  bool IsValid() override { return valid_; }
  CefRefPtr<CefBrowser> GetBrowser() override { return browser_; }
  CefRefPtr<CefFrame> GetFrame() override { return frame_; }
  CefRefPtr<CefV8Value> GetGlobal() override { return global_; }
  bool Enter() override;
  bool Exit() override;
  bool IsSame(CefRefPtr<CefV8Context> that) override { return that.get() == this; }
  bool Eval(const CefString& code,
            CefRefPtr<CefV8Value>& retval,
            CefRefPtr<CefV8Exception>& exception) override;

  // The page went away: the context no longer runs anything.
  void Invalidate();

 private:
  bool valid_ = true;
  CefRefPtr<CefBrowser> browser_;
  CefRefPtr<CefFrame> frame_;
  CefRefPtr<CefV8Value> global_;
  IMPLEMENT_REFCOUNTING(TestV8Context);
};

// The page's JSON, usable directly by tests: text -> value (null on a syntax
// error) and value -> text (empty for undefined and functions).
CefRefPtr<CefV8Value> ParseJson(const std::string& text);
std::string StringifyJson(CefRefPtr<CefV8Value> value);

}  // namespace cef_test
