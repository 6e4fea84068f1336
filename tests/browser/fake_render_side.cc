/*
 * Builds script values, contexts, frames and browsers in memory and serves them through the
 * backend that a FakeRenderSide installs. Each frame has a context with its own global object,
 * whose JSON functions turn values into jsoncpp trees and back. Entering a context pushes it on
 * the current render side's stack, which is where GetCurrentContext looks during a native call. A
 * FakeRenderSide must therefore exist before a context is entered, and a browser needs Teardown
 * before its last outside reference goes, since frames and contexts hold each other.
 */
#include "tests/browser/fake_render_side.h"

#include <json/json.h>

#include <memory>
#include <sstream>

#include "backend/cef_data.h"

namespace bridge_test {
namespace {

// Set and cleared by the FakeRenderSide constructor and destructor. Contexts have no link to the
// render side of their own, so Enter and Exit reach the stack through this pointer and fail while
// it is null.
FakeRenderSide* g_current = nullptr;

CefRefPtr<FakeV8Value> Make(FakeV8Value::Kind kind) {
  return new FakeV8Value(kind);
}

CefRefPtr<CefV8Value> Undefined() {
  return Make(FakeV8Value::Kind::kUndefined);
}

// Copies the tree recursively, so the script values share nothing with `json` afterwards.
CefRefPtr<CefV8Value> FromJson(const Json::Value& json) {
  using Kind = FakeV8Value::Kind;
  CefRefPtr<FakeV8Value> value;
  switch (json.type()) {
    case Json::nullValue:
      return Make(Kind::kNull);
    case Json::booleanValue:
      value = Make(Kind::kBool);
      value->bool_value = json.asBool();
      return value;
    case Json::intValue:
    case Json::uintValue:
      // isInt tests the range and not the stored type, so an unsigned 7 becomes kInt, while
      // 3000000000 does not fit 32 bits and falls through to kDouble.
      if (json.isInt()) {
        value = Make(Kind::kInt);
        value->int_value = json.asInt();
        return value;
      }
      value = Make(Kind::kDouble);
      value->double_value = json.asDouble();
      return value;
    case Json::realValue:
      value = Make(Kind::kDouble);
      value->double_value = json.asDouble();
      return value;
    case Json::stringValue:
      value = Make(Kind::kString);
      value->string_value = json.asString();
      return value;
    case Json::arrayValue:
      value = Make(Kind::kArray);
      for (const Json::Value& element : json)
        value->elements.push_back(FromJson(element));
      return value;
    case Json::objectValue:
      value = Make(Kind::kObject);
      // Member names are UTF-8 but properties are keyed by wide strings, so each name goes through
      // CefString; without that, lookups of non-ASCII keys would miss.
      for (const std::string& key : json.getMemberNames())
        value->properties[CefString(key).str()] = FromJson(json[key]);
      return value;
  }
  return Make(Kind::kUndefined);
}

// False for values JSON has no text for (undefined, functions).
bool ToJson(CefRefPtr<CefV8Value> value, Json::Value* json) {
  // The cast is unchecked: each value passed in, nested ones included, must be a non-null
  // FakeV8Value. A value must not contain itself, or the recursion would not end.
  auto* fake = static_cast<FakeV8Value*>(value.get());
  using Kind = FakeV8Value::Kind;
  switch (fake->kind()) {
    case Kind::kUndefined:
    case Kind::kFunction:
      return false;
    case Kind::kNull:
      *json = Json::Value();
      return true;
    case Kind::kBool:
      *json = fake->bool_value;
      return true;
    case Kind::kInt:
      *json = fake->int_value;
      return true;
    case Kind::kDouble:
      *json = fake->double_value;
      return true;
    case Kind::kString:
      *json = fake->string_value.ToString();
      return true;
    case Kind::kArray:
      *json = Json::Value(Json::arrayValue);
      // An element without JSON text becomes null so that later elements keep their index: [1,
      // undefined, 2] gives [1,null,2].
      for (const auto& element : fake->elements) {
        Json::Value item;
        json->append(ToJson(element, &item) ? item : Json::Value());
      }
      return true;
    case Kind::kObject:
      *json = Json::Value(Json::objectValue);
      // A property without JSON text is left out altogether, unlike an array element: {a:
      // undefined, b: 1} gives {"b":1}.
      for (const auto& property : fake->properties) {
        Json::Value item;
        if (ToJson(property.second, &item))
          (*json)[CefString(property.first).ToString()] = item;
      }
      return true;
  }
  return false;
}

// The page's global object with a JSON object of its own.
CefRefPtr<FakeV8Value> MakeGlobal() {
  CefRefPtr<FakeV8Value> json = Make(FakeV8Value::Kind::kObject);
  json->properties[L"parse"] = FakeV8Value::Function(
      [](CefRefPtr<CefV8Value>, const CefV8ValueList& args) -> CefRefPtr<CefV8Value> {
        // A missing or non-string argument returns null, the mark for a thrown exception, just as
        // a syntax error does; nothing is converted to a string first.
        if (args.empty() || !args[0]->IsString())
          return nullptr;
        return ParseJsonText(args[0]->GetStringValue().ToString());
      });
  json->properties[L"stringify"] = FakeV8Value::Function(
      [](CefRefPtr<CefV8Value>, const CefV8ValueList& args) -> CefRefPtr<CefV8Value> {
        // The trial conversion tells undefined and functions apart from the rest. StringifyValue
        // returns an empty string for them, which would reach the page as a string and not as
        // undefined.
        Json::Value unused;
        if (args.empty() || !ToJson(args[0], &unused))
          return Make(FakeV8Value::Kind::kUndefined);
        return Str(StringifyValue(args[0]));
      });
  CefRefPtr<FakeV8Value> global = Make(FakeV8Value::Kind::kObject);
  global->properties[L"JSON"] = json;
  return global;
}

}  // namespace

CefRefPtr<CefV8Value> ParseJsonText(const std::string& text) {
  Json::CharReaderBuilder builder;
  // Text after the first value is an error, so "1 2" is rejected and does not parse as 1.
  builder["failIfExtra"] = true;
  // Repeated keys are accepted and the last one wins, as in a page's JSON.parse: {"a":1,"a":2}
  // gives a = 2.
  builder["rejectDupKeys"] = false;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value json;
  std::string errors;
  if (!reader->parse(text.data(), text.data() + text.size(), &json, &errors))
    return nullptr;
  return FromJson(json);
}

std::string StringifyValue(CefRefPtr<CefV8Value> value) {
  Json::Value json;
  if (!value || !ToJson(value, &json))
    return std::string();
  Json::StreamWriterBuilder builder;
  // An empty indentation puts everything on one line without padding, such as {"a":1}, which
  // matches what script produces.
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, json);
}

CefRefPtr<FakeV8Value> FakeV8Value::Function(ScriptBody body) {
  CefRefPtr<FakeV8Value> value = Make(Kind::kFunction);
  value->body = std::move(body);
  return value;
}

CefRefPtr<FakeV8Value> FakeV8Value::Recorder(std::vector<CefV8ValueList>* calls,
                                             CefRefPtr<CefV8Value> result) {
  // The lambda keeps the raw `calls` pointer, so the vector must outlive every call of the
  // function. `result` is held by reference count, and each call returns that same object.
  return Function(
      [calls, result](CefRefPtr<CefV8Value>, const CefV8ValueList& args) -> CefRefPtr<CefV8Value> {
        calls->push_back(args);
        return result ? result : Undefined();
      });
}

CefRefPtr<CefV8Value> FakeV8Value::GetValue(const CefString& key) {
  auto it = properties.find(key.str());
  // An absent key reads as undefined and not as a null pointer, so callers can test the result
  // without a null check.
  return it == properties.end() ? Undefined() : it->second;
}

CefRefPtr<CefV8Value> FakeV8Value::GetValue(int index) {
  return HasValue(index) ? elements[index] : Undefined();
}

bool FakeV8Value::SetValue(const CefString& key, CefRefPtr<CefV8Value> value, PropertyAttribute) {
  properties[key.str()] = value;
  return true;
}

bool FakeV8Value::SetValue(int index, CefRefPtr<CefV8Value> value) {
  if (index < 0)
    return false;
  // Writing past the end grows the array: index 3 on a length of 1 makes the length 4, with slots
  // 1 and 2 undefined. The filled slots share one undefined object, which does no harm while
  // writes replace slots.
  if (index >= GetArrayLength())
    elements.resize(index + 1, Undefined());
  elements[index] = value;
  return true;
}

bool FakeV8Value::GetKeys(std::vector<CefString>& keys) {
  for (const auto& property : properties)
    keys.push_back(property.first);
  return true;
}

CefRefPtr<CefV8Value> FakeV8Value::ExecuteFunction(CefRefPtr<CefV8Value> object,
                                                   const CefV8ValueList& arguments) {
  // A call takes the first route that applies: `body`, then `handler`, then a plain undefined.
  // Calling something that is not a function gives null, as a throw would.
  if (kind_ != Kind::kFunction)
    return nullptr;
  if (body)
    return body(object, arguments);
  if (handler) {
    CefRefPtr<CefV8Value> retval;
    CefString exception;
    // A handler that returns false did not handle the call, which becomes null here; the text in
    // `exception` is dropped and the caller learns only that the call failed.
    if (!handler->Execute(function_name, object, arguments, retval, exception))
      return nullptr;
    // A handler may succeed without setting a return value; script sees that as undefined, and
    // null stays reserved for failure.
    return retval ? retval : Undefined();
  }
  return Undefined();
}

CefRefPtr<CefV8Value> FakeV8Value::ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context,
                                                              CefRefPtr<CefV8Value> object,
                                                              const CefV8ValueList& arguments) {
  if (!context || !context->Enter())
    return nullptr;
  // Runs with `context` on top of the stack, so GetCurrentContext inside the function returns it.
  // Exit follows even when the result is null, which keeps the stack balanced after a failed call.
  CefRefPtr<CefV8Value> result = ExecuteFunction(object, arguments);
  context->Exit();
  return result;
}

FakeV8Context::FakeV8Context(FakeBrowser* browser, FakeFrame* frame)
    : browser_(browser), frame_(frame), global_(MakeGlobal()) {}

// From here on IsValid is false and GetBrowser and GetFrame return null, while the global object
// stays readable for whoever still holds the context.
void FakeV8Context::Detach() {
  browser_ = nullptr;
  frame_ = nullptr;
}

CefRefPtr<CefBrowser> FakeV8Context::GetBrowser() {
  return browser_;
}

CefRefPtr<CefFrame> FakeV8Context::GetFrame() {
  return frame_;
}

bool FakeV8Context::Enter() {
  if (!g_current)
    return false;
  g_current->PushContext(this);
  return true;
}

bool FakeV8Context::Exit() {
  if (!g_current)
    return false;
  // Pops whatever is on top without checking that it is this context, so Enter and Exit must be
  // strictly nested.
  g_current->PopContext();
  return true;
}

FakeFrame::FakeFrame(FakeBrowser* browser, int64_t id, bool is_main)
    : browser_(browser), id_(id), is_main_(is_main) {
  // Gives the frame its first context, so context() is not null once construction is done.
  Navigate();
}

void FakeFrame::Navigate() {
  // The outgoing context is detached before it is replaced, so code that kept a reference to it
  // sees an invalid context, as after a real page change.
  if (context_)
    context_->Detach();
  context_ = new FakeV8Context(browser_, this);
}

void FakeFrame::Detach() {
  if (context_)
    context_->Detach();
}

CefRefPtr<CefBrowser> FakeFrame::GetBrowser() {
  return browser_;
}

FakeBrowser::FakeBrowser(int id) : id_(id) {
  frames_[kMainFrameId] = new FakeFrame(this, kMainFrameId, true);
}

CefRefPtr<FakeFrame> FakeBrowser::AddFrame(int64_t id) {
  CefRefPtr<FakeFrame> frame = new FakeFrame(this, id, false);
  frames_[id] = frame;
  return frame;
}

void FakeBrowser::RemoveFrame(int64_t id) {
  frames_.erase(id);
}

CefRefPtr<FakeFrame> FakeBrowser::frame(int64_t id) {
  auto it = frames_.find(id);
  return it == frames_.end() ? nullptr : it->second;
}

void FakeBrowser::Teardown() {
  // Contexts hold references to their frame and browser, so clearing the map alone would leave the
  // cycles in place. The caller must hold its own reference during this call, or dropping the last
  // context's reference could destroy the browser inside the loop.
  for (auto& frame : frames_)
    frame.second->Detach();
  frames_.clear();
  sent.clear();
}

void FakeBrowser::GetFrameIdentifiers(std::vector<int64_t>& identifiers) {
  for (const auto& frame : frames_)
    identifiers.push_back(frame.first);
}

bool FakeBrowser::SendProcessMessage(CefProcessId target_process,
                                     CefRefPtr<CefProcessMessage> message) {
  // The other side gets a read-only copy, as across processes.
  sent.push_back({target_process, cef_backend::ReadOnlyCopy(message)});
  return true;
}

// SetBackend hands back the backend that was installed before; it is kept so that the destructor
// can put it back.
FakeRenderSide::FakeRenderSide() : previous_(cef_backend::SetBackend(this)) {
  g_current = this;
}

FakeRenderSide::~FakeRenderSide() {
  g_current = nullptr;
  cef_backend::SetBackend(previous_);
}

// static
FakeRenderSide* FakeRenderSide::current() {
  return g_current;
}

bool FakeRenderSide::CallNative(CefRefPtr<CefV8Context> context,
                                const CefString& name,
                                const CefV8ValueList& arguments,
                                CefString* exception) {
  // With no extension registered there is nothing to call: false is returned and `exception` is
  // left as it was.
  if (extensions.empty())
    return false;
  context->Enter();
  CefRefPtr<CefV8Value> retval;
  // The handler gets a null `this` object, and its return value is discarded; tests see only
  // whether it handled the call and the exception text.
  const bool handled =
      extensions.back().handler->Execute(name, nullptr, arguments, retval, *exception);
  context->Exit();
  return handled;
}

bool FakeRenderSide::RegisterExtension(const CefString& name,
                                       const CefString& code,
                                       CefRefPtr<CefV8Handler> handler) {
  extensions.push_back({name, code, handler});
  return true;
}

CefRefPtr<CefV8Context> FakeRenderSide::GetCurrentContext() {
  return entered_.empty() ? nullptr : entered_.back();
}

CefRefPtr<CefV8Value> FakeRenderSide::CreateUndefined() {
  return Make(FakeV8Value::Kind::kUndefined);
}
CefRefPtr<CefV8Value> FakeRenderSide::CreateNull() {
  return Make(FakeV8Value::Kind::kNull);
}
CefRefPtr<CefV8Value> FakeRenderSide::CreateBool(bool value) {
  CefRefPtr<FakeV8Value> v = Make(FakeV8Value::Kind::kBool);
  v->bool_value = value;
  return v;
}
CefRefPtr<CefV8Value> FakeRenderSide::CreateInt(int32_t value) {
  return Int(value);
}
CefRefPtr<CefV8Value> FakeRenderSide::CreateUInt(uint32_t value) {
  // Held as a double so that values above the int32 range survive: 4000000000 reads back exactly
  // through GetDoubleValue, while IsInt is false.
  CefRefPtr<FakeV8Value> v = Make(FakeV8Value::Kind::kDouble);
  v->double_value = value;
  return v;
}
CefRefPtr<CefV8Value> FakeRenderSide::CreateDouble(double value) {
  CefRefPtr<FakeV8Value> v = Make(FakeV8Value::Kind::kDouble);
  v->double_value = value;
  return v;
}
CefRefPtr<CefV8Value> FakeRenderSide::CreateString(const CefString& value) {
  CefRefPtr<FakeV8Value> v = Make(FakeV8Value::Kind::kString);
  v->string_value = value;
  return v;
}
CefRefPtr<CefV8Value> FakeRenderSide::CreateObject(CefRefPtr<CefV8Accessor>) {
  return Make(FakeV8Value::Kind::kObject);
}
CefRefPtr<CefV8Value> FakeRenderSide::CreateArray(int length) {
  CefRefPtr<FakeV8Value> v = Make(FakeV8Value::Kind::kArray);
  // A negative length gives an empty array. All slots start with the same undefined object, and
  // SetValue swaps a slot's pointer without touching that shared object.
  v->elements.assign(length > 0 ? length : 0, Make(FakeV8Value::Kind::kUndefined));
  return v;
}
CefRefPtr<CefV8Value> FakeRenderSide::CreateFunction(const CefString& name,
                                                     CefRefPtr<CefV8Handler> handler) {
  // No `body` is set, so ExecuteFunction goes to the handler and passes `name` to it as the
  // function name.
  CefRefPtr<FakeV8Value> v = Make(FakeV8Value::Kind::kFunction);
  v->function_name = name;
  v->handler = handler;
  return v;
}

CefRefPtr<CefV8Value> Str(const std::string& text) {
  CefRefPtr<FakeV8Value> v = Make(FakeV8Value::Kind::kString);
  v->string_value = text;
  return v;
}

CefRefPtr<CefV8Value> Int(int value) {
  CefRefPtr<FakeV8Value> v = Make(FakeV8Value::Kind::kInt);
  v->int_value = value;
  return v;
}

}  // namespace bridge_test
