// A stand-in for the runtime's render side in the bridge tests: script
// values, contexts with a global object whose JSON.parse and JSON.stringify
// work on real JSON (jsoncpp), frames, browsers that record every process
// message they send, DOM nodes, and a backend that serves the API's static
// factories from these while a FakeRenderSide lives.
//
// The runtime is absent on the test machines; this double exists only so the
// bridge, the JavaScript handler and the client application run on real
// values and messages. Single-threaded like a render process's main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "backend/cef_backend.h"
#include "include/cef_browser.h"
#include "include/cef_cookie.h"
#include "include/cef_dom.h"
#include "include/cef_frame.h"
#include "include/cef_v8.h"

namespace bridge_test {

class FakeBrowser;
class FakeFrame;

// A script function implemented in C++: (this, arguments) -> result; null
// stands for "threw".
using ScriptBody =
    std::function<CefRefPtr<CefV8Value>(CefRefPtr<CefV8Value>, const CefV8ValueList&)>;

// One class covers all script types. The kind chosen at construction decides which data field
// counts, and the fields are public so that tests can fill and inspect values directly.
class FakeV8Value : public CefV8Value {
 public:
  // Exactly one kind applies to a value, though the Is... queries below overlap as they do for
  // script types: a kInt is also a double, and a kArray is also an object.
  enum class Kind { kUndefined, kNull, kBool, kInt, kDouble, kString, kObject, kArray, kFunction };

  explicit FakeV8Value(Kind kind) : kind_(kind) {}

  static CefRefPtr<FakeV8Value> Function(ScriptBody body);
  // A function that records each call's arguments and returns `result`
  // (undefined when null).
  static CefRefPtr<FakeV8Value> Recorder(std::vector<CefV8ValueList>* calls,
                                         CefRefPtr<CefV8Value> result = nullptr);

  Kind kind() const { return kind_; }
  // The getters do not check the kind, so reading the wrong one returns the default: GetBoolValue
  // on a string gives false and GetIntValue on a kDouble gives 0.
  bool bool_value = false;
  int32_t int_value = 0;
  double double_value = 0;
  CefString string_value;
  // Sorted by key and not kept in insertion order, so GetKeys on an object filled as b, a lists a,
  // b. Comparisons with stringified text must expect that order.
  std::map<std::wstring, CefRefPtr<CefV8Value>> properties;
  // Kept apart from `properties`: the index overloads work on this vector alone, and its size is
  // the array length.
  std::vector<CefRefPtr<CefV8Value>> elements;
  // Takes precedence over `handler` when both are set; a function with neither returns undefined.
  ScriptBody body;
  // Null for functions made from a ScriptBody, so GetFunctionHandler returns null for those.
  CefRefPtr<CefV8Handler> handler;
  CefString function_name;

  bool IsValid() override { return true; }
  bool IsUndefined() override { return kind_ == Kind::kUndefined; }
  bool IsNull() override { return kind_ == Kind::kNull; }
  bool IsBool() override { return kind_ == Kind::kBool; }
  bool IsInt() override { return kind_ == Kind::kInt; }
  // A non-negative integer counts as both signed and unsigned: 5 answers true to IsInt and IsUInt,
  // -1 only to IsInt.
  bool IsUInt() override { return kind_ == Kind::kInt && int_value >= 0; }
  // Integers are doubles too, so code that must tell them apart has to ask IsInt before IsDouble.
  bool IsDouble() override { return kind_ == Kind::kDouble || kind_ == Kind::kInt; }
  bool IsDate() override { return false; }
  bool IsString() override { return kind_ == Kind::kString; }
  // Arrays and functions answer true as well, so a type switch must test for them before it tests
  // for a plain object. Null is not an object here, unlike script's typeof.
  bool IsObject() override {
    return kind_ == Kind::kObject || kind_ == Kind::kArray || kind_ == Kind::kFunction;
  }
  bool IsArray() override { return kind_ == Kind::kArray; }
  bool IsFunction() override { return kind_ == Kind::kFunction; }
  // Compares identity and not content: two strings with equal text, or two separately created
  // nulls, are not the same.
  bool IsSame(CefRefPtr<CefV8Value> that) override { return that.get() == this; }
  bool GetBoolValue() override { return bool_value; }
  int32_t GetIntValue() override { return int_value; }
  // A plain cast, so a negative integer wraps: -1 reads as 4294967295. Ask IsUInt first.
  uint32_t GetUIntValue() override { return static_cast<uint32_t>(int_value); }
  // An integer keeps its number in int_value, so without the kind check Int(7), which passes
  // IsDouble, would read as 0.
  double GetDoubleValue() override { return kind_ == Kind::kInt ? int_value : double_value; }
  CefString GetStringValue() override { return string_value; }
  // No exception is ever stored on a value; a failed call shows only as a null result from
  // ExecuteFunction.
  bool HasException() override { return false; }
  CefRefPtr<CefV8Exception> GetException() override { return nullptr; }
  bool ClearException() override { return true; }
  // True for a key that is present but holds undefined, which GetValue alone cannot tell from a
  // missing key.
  bool HasValue(const CefString& key) override { return properties.count(key.str()) != 0; }
  // Guards the vector access in GetValue(int), so negative and too large indexes give undefined
  // there.
  bool HasValue(int index) override { return index >= 0 && index < GetArrayLength(); }
  bool DeleteValue(const CefString& key) override { return properties.erase(key.str()) != 0; }
  CefRefPtr<CefV8Value> GetValue(const CefString& key) override;
  CefRefPtr<CefV8Value> GetValue(int index) override;
  bool SetValue(const CefString& key,
                CefRefPtr<CefV8Value> value,
                PropertyAttribute attribute) override;
  bool SetValue(int index, CefRefPtr<CefV8Value> value) override;
  bool GetKeys(std::vector<CefString>& keys) override;
  int GetArrayLength() override { return static_cast<int>(elements.size()); }
  CefString GetFunctionName() override { return function_name; }
  CefRefPtr<CefV8Handler> GetFunctionHandler() override { return handler; }
  CefRefPtr<CefV8Value> ExecuteFunction(CefRefPtr<CefV8Value> object,
                                        const CefV8ValueList& arguments) override;
  CefRefPtr<CefV8Value> ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context,
                                                   CefRefPtr<CefV8Value> object,
                                                   const CefV8ValueList& arguments) override;

 private:
  Kind kind_;
  IMPLEMENT_REFCOUNTING(FakeV8Value);
};

// Script values to and from JSON text (what the page's JSON object does).
CefRefPtr<CefV8Value> ParseJsonText(const std::string& text);  // null: a syntax error
// The empty result differs from that for an empty script string, which yields a text of two quote
// characters.
std::string StringifyValue(CefRefPtr<CefV8Value> value);       // "" for undefined/functions

// The script world of one page. It holds strong references to its frame and browser, and the frame
// holds it in turn, so the objects stay alive until Detach is called.
class FakeV8Context : public CefV8Context {
 public:
  FakeV8Context(FakeBrowser* browser, FakeFrame* frame);

  // Drops the references to its frame and browser (ends the reference cycle).
  void Detach();

  // Validity follows the frame reference, so Detach is what makes a context invalid.
  bool IsValid() override { return frame_ != nullptr; }
  CefRefPtr<CefBrowser> GetBrowser() override;
  CefRefPtr<CefFrame> GetFrame() override;
  // Created once per context and not dropped by Detach; whatever a test puts on it is gone for the
  // page after a navigation, which brings a new context.
  CefRefPtr<CefV8Value> GetGlobal() override { return global_; }
  bool Enter() override;
  bool Exit() override;
  bool IsSame(CefRefPtr<CefV8Context> that) override { return that.get() == this; }
  // Script text is never run: evaluation always reports failure and leaves both output arguments
  // untouched.
  bool Eval(const CefString&, CefRefPtr<CefV8Value>&, CefRefPtr<CefV8Exception>&) override {
    return false;
  }

 private:
  CefRefPtr<CefBrowser> browser_;
  CefRefPtr<CefFrame> frame_;
  CefRefPtr<FakeV8Value> global_;
  IMPLEMENT_REFCOUNTING(FakeV8Context);
};

// A frame whose page is represented only by its current context. Loading calls and
// ExecuteJavaScript do nothing; a test changes the page by calling Navigate.
class FakeFrame : public CefFrame {
 public:
  FakeFrame(FakeBrowser* browser, int64_t id, bool is_main);

  // A new page in this frame: a fresh script context.
  void Navigate();
  // Returns the concrete type, and the reference stays usable after a navigation, so a test can
  // hold the old context and check how code treats it.
  CefRefPtr<FakeV8Context> context() const { return context_; }
  void Detach();

  bool IsValid() override { return true; }
  void LoadURL(const CefString&) override {}
  void LoadString(const CefString&, const CefString&) override {}
  void ExecuteJavaScript(const CefString&, const CefString&, int) override {}
  bool IsMain() override { return is_main_; }
  bool IsFocused() override { return false; }
  CefString GetName() override { return CefString(); }
  int64_t GetIdentifier() override { return id_; }
  CefRefPtr<CefFrame> GetParent() override { return nullptr; }
  CefString GetURL() override { return CefString(); }
  CefRefPtr<CefBrowser> GetBrowser() override;
  CefRefPtr<CefV8Context> GetV8Context() override { return context_; }

 private:
  // Not counted, because the browser's map already owns the frame. It must not be used after the
  // browser is gone.
  FakeBrowser* browser_;
  int64_t id_;
  bool is_main_;
  // Still set after Detach, when GetV8Context returns a context whose IsValid is false.
  CefRefPtr<FakeV8Context> context_;
  IMPLEMENT_REFCOUNTING(FakeFrame);
};

// One recorded SendProcessMessage call: the process it was meant for and the read-only copy of the
// message.
struct SentMessage {
  CefProcessId target;
  CefRefPtr<CefProcessMessage> message;
};

// Owns its frames and records outgoing messages without delivering them; a test takes them from
// `sent` and plays the other process itself.
class FakeBrowser : public CefBrowser {
 public:
  // A browser with its main frame (id 10).
  explicit FakeBrowser(int id);

  static constexpr int64_t kMainFrameId = 10;

  // The new frame is never the main one. An id already in use, kMainFrameId included, has its map
  // entry replaced.
  CefRefPtr<FakeFrame> AddFrame(int64_t id);
  void RemoveFrame(int64_t id);
  // Null for an unknown id, which after Teardown means every id.
  CefRefPtr<FakeFrame> frame(int64_t id);
  // Breaks the frame/context cycles; call before dropping the browser.
  void Teardown();

  // In sending order. Teardown empties it, so look at the messages before that.
  std::vector<SentMessage> sent;

  CefRefPtr<CefBrowserHost> GetHost() override { return nullptr; }
  bool CanGoBack() override { return false; }
  void GoBack() override {}
  bool CanGoForward() override { return false; }
  void GoForward() override {}
  bool IsLoading() override { return false; }
  void Reload() override {}
  void ReloadIgnoreCache() override {}
  void StopLoad() override {}
  int GetIdentifier() override { return id_; }
  bool IsSame(CefRefPtr<CefBrowser> that) override { return that.get() == this; }
  bool IsPopup() override { return false; }
  bool HasDocument() override { return true; }
  CefRefPtr<CefFrame> GetMainFrame() override { return frame(kMainFrameId); }
  CefRefPtr<CefFrame> GetFocusedFrame() override { return GetMainFrame(); }
  CefRefPtr<CefFrame> GetFrame(int64_t identifier) override { return frame(identifier); }
  // Lookup by name finds nothing, since every fake frame has an empty name.
  CefRefPtr<CefFrame> GetFrame(const CefString&) override { return nullptr; }
  size_t GetFrameCount() override { return frames_.size(); }
  void GetFrameIdentifiers(std::vector<int64_t>& identifiers) override;
  void GetFrameNames(std::vector<CefString>&) override {}
  bool SendProcessMessage(CefProcessId target_process,
                          CefRefPtr<CefProcessMessage> message) override;

 private:
  int id_;
  // Ordered by id, so GetFrameIdentifiers lists frames in ascending order whatever order they were
  // added in.
  std::map<int64_t, CefRefPtr<FakeFrame>> frames_;
  IMPLEMENT_REFCOUNTING(FakeBrowser);
};

// An element with a single variable trait: `editable` also decides the form-control answer and the
// tag, INPUT when true and BUTTON when false.
class FakeDomNode : public CefDOMNode {
 public:
  explicit FakeDomNode(bool editable) : editable_(editable) {}
  Type GetType() override { return static_cast<Type>(0); }
  bool IsText() override { return false; }
  bool IsElement() override { return true; }
  bool IsEditable() override { return editable_; }
  bool IsFormControlElement() override { return editable_; }
  CefString GetName() override { return CefString(); }
  CefString GetValue() override { return CefString(); }
  CefString GetElementTagName() override { return editable_ ? "INPUT" : "BUTTON"; }

 private:
  bool editable_;
  IMPLEMENT_REFCOUNTING(FakeDomNode);
};

// Records the scheme list of each call, in order. The completion callback is never run, so code
// under test must not wait for it.
class FakeCookieManager : public CefCookieManager {
 public:
  std::vector<std::vector<CefString>> calls;
  void SetSupportedSchemes(const std::vector<CefString>& schemes,
                           CefRefPtr<CefCompletionCallback>) override {
    calls.push_back(schemes);
  }
  IMPLEMENT_REFCOUNTING(FakeCookieManager);
};

// Holds a reference to the handler, which keeps it alive for CallNative as long as the render
// side's list does.
struct RegisteredExtension {
  CefString name;
  CefString code;
  CefRefPtr<CefV8Handler> handler;
};

// Installed as the API's backend for its lifetime; keeps the stack of entered
// contexts.
class FakeRenderSide : public cef_backend::Backend {
 public:
  FakeRenderSide();
  ~FakeRenderSide() override;

  static FakeRenderSide* current();
  void PushContext(CefRefPtr<CefV8Context> context) { entered_.push_back(context); }
  // Popping an empty stack does nothing, so a surplus Exit does not break a test.
  void PopContext() {
    if (!entered_.empty())
      entered_.pop_back();
  }

  // A page of `context` calls the native function `name` of the extension
  // registered last, as the page-object script would: inside the context.
  bool CallNative(CefRefPtr<CefV8Context> context,
                  const CefString& name,
                  const CefV8ValueList& arguments,
                  CefString* exception);

  // In registration order; CallNative uses only the last entry, whatever extension name the
  // earlier ones have.
  std::vector<RegisteredExtension> extensions;
  // Created together with the render side and public, so a test can read the recorded calls after
  // the code under test asked for the global manager.
  CefRefPtr<FakeCookieManager> cookie_manager = new FakeCookieManager();

  bool RegisterExtension(const CefString& name,
                         const CefString& code,
                         CefRefPtr<CefV8Handler> handler) override;
  CefRefPtr<CefCookieManager> GetGlobalCookieManager() override { return cookie_manager; }
  CefRefPtr<CefV8Context> GetCurrentContext() override;
  // Entered and current contexts are not told apart: both are the top of the same stack, or null
  // when it is empty.
  CefRefPtr<CefV8Context> GetEnteredContext() override { return GetCurrentContext(); }
  CefRefPtr<CefV8Value> CreateUndefined() override;
  CefRefPtr<CefV8Value> CreateNull() override;
  CefRefPtr<CefV8Value> CreateBool(bool value) override;
  CefRefPtr<CefV8Value> CreateInt(int32_t value) override;
  CefRefPtr<CefV8Value> CreateUInt(uint32_t value) override;
  CefRefPtr<CefV8Value> CreateDouble(double value) override;
  CefRefPtr<CefV8Value> CreateString(const CefString& value) override;
  CefRefPtr<CefV8Value> CreateObject(CefRefPtr<CefV8Accessor> accessor) override;
  CefRefPtr<CefV8Value> CreateArray(int length) override;
  CefRefPtr<CefV8Value> CreateFunction(const CefString& name,
                                       CefRefPtr<CefV8Handler> handler) override;

 private:
  // Not owned, so the earlier backend must outlive this object. The destructor reinstalls it,
  // which means nested render sides have to be destroyed in reverse order.
  cef_backend::Backend* previous_;
  // Innermost context last. The entries are strong references, so a context stays alive while it
  // is entered even if its frame navigates meanwhile.
  std::vector<CefRefPtr<CefV8Context>> entered_;
};

// Shorthands.
CefRefPtr<CefV8Value> Str(const std::string& text);
// Makes a kInt value without going through the backend, so it works even when no FakeRenderSide
// exists; the same holds for Str.
CefRefPtr<CefV8Value> Int(int value);

}  // namespace bridge_test
