/*
 * Script values and contexts for the tests, without a script engine. A TestV8Value carries a kind
 * and the data for it; a function is backed either by a CefV8Handler or by a C++ ScriptFunction,
 * and ExecuteFunction turns their results into a value, undefined or an exception. TestV8Context
 * holds a frame's global object, and entering it pushes it on a stack kept per thread, which is
 * where a call without a receiver finds its global. JSON goes through JsonCpp in both directions,
 * for C++ callers as ParseJson and StringifyJson and for pages as the JSON object in the global.
 * Enter and Exit have to be paired on the same thread.
 */
#include "test_runtime/test_v8.h"

#include <json/json.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>

namespace cef_test {
namespace {

// The innermost context is last. The entries are raw pointers that hold no reference, so whoever
// enters a context must keep it alive until Exit.
thread_local std::vector<CefV8Context*> g_entered;

// Limits nesting in both directions: the parser's stack and the recursion in ToJson. An object
// that contains itself is followed down to depth 200 and left out below that, instead of
// exhausting the stack.
constexpr int kMaxJsonDepth = 200;

// Recurses without a depth check of its own; it relies on ParseJson having refused text nested
// beyond kMaxJsonDepth.
CefRefPtr<CefV8Value> FromJson(const Json::Value& json) {
  switch (json.type()) {
    case Json::nullValue:
      return TestV8Value::Null();
    case Json::booleanValue:
      return TestV8Value::Bool(json.asBool());
    case Json::intValue:
    case Json::uintValue:
      // Whole numbers that fit 32 signed bits become Int and larger ones Double: 5 is an Int,
      // 3000000000 a Double. No UInt comes out of JSON.
      if (json.isInt())
        return TestV8Value::Int(json.asInt());
      return TestV8Value::Double(json.asDouble());
    case Json::realValue:
      return TestV8Value::Double(json.asDouble());
    case Json::stringValue:
      return TestV8Value::String(json.asString());
    case Json::arrayValue: {
      CefRefPtr<CefV8Value> array = TestV8Value::Array(0);
      for (Json::ArrayIndex i = 0; i < json.size(); ++i)
        array->SetValue(static_cast<int>(i), FromJson(json[i]));
      return array;
    }
    case Json::objectValue: {
      CefRefPtr<CefV8Value> object = TestV8Value::Object();
      // JsonCpp keeps members sorted by key, so the properties are added in that order and not in
      // the order of the text: {"b":1,"a":2} lists a before b.
      for (const std::string& key : json.getMemberNames())
        object->SetValue(key, FromJson(json[key]), V8_PROPERTY_ATTRIBUTE_NONE);
      return object;
    }
  }
  return TestV8Value::Undefined();
}

// False for values JSON leaves out (undefined, functions).
bool ToJson(CefRefPtr<CefV8Value> value, Json::Value* out, int depth) {
  // Functions have to be turned away here, since the last branch below treats whatever is left as
  // an object.
  if (!value || value->IsUndefined() || value->IsFunction() || depth > kMaxJsonDepth)
    return false;
  if (value->IsNull()) {
    *out = Json::Value();
  } else if (value->IsBool()) {
    *out = value->GetBoolValue();
  } else if (value->IsInt()) {
    *out = value->GetIntValue();
  } else if (value->IsUInt()) {
    *out = value->GetUIntValue();
  } else if (value->IsDouble()) {
    // JSON has no spelling for NaN or infinity, so they are written as null, as a page's stringify
    // does.
    const double d = value->GetDoubleValue();
    *out = std::isfinite(d) ? Json::Value(d) : Json::Value();
  } else if (value->IsString()) {
    *out = value->GetStringValue().ToString();
  } else if (value->IsArray()) {
    *out = Json::Value(Json::arrayValue);
    for (int i = 0; i < value->GetArrayLength(); ++i) {
      Json::Value item;
      // An element that JSON leaves out still needs its place, or the later ones would move up:
      // [1, undefined, 3] becomes [1,null,3].
      if (!ToJson(value->GetValue(i), &item, depth + 1))
        item = Json::Value();
      out->append(item);
    }
  } else {
    *out = Json::Value(Json::objectValue);
    std::vector<CefString> keys;
    value->GetKeys(keys);
    for (const CefString& key : keys) {
      Json::Value item;
      // A property that JSON leaves out disappears together with its key: {a: undefined, b: 1}
      // becomes {"b":1}.
      if (ToJson(value->GetValue(key), &item, depth + 1))
        (*out)[key.ToString()] = item;
    }
  }
  return true;
}

// The page's JSON object: "parse" throws on text that is not JSON, as a
// page's does; "stringify" answers undefined for what JSON leaves out.
class JsonHandler : public CefV8Handler {
 public:
  // Serves both functions of the JSON object; any name other than "parse" is handled as stringify.
  // It answers true even when parsing fails, because the exception text is what makes the call
  // throw.
  bool Execute(const CefString& name,
               CefRefPtr<CefV8Value>,
               const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval,
               CefString& exception) override {
    if (name == "parse") {
      // A missing or non-string argument is parsed as empty text and so ends in the same
      // SyntaxError as bad text.
      const std::string text = arguments.empty() || !arguments[0]->IsString()
                                   ? std::string()
                                   : arguments[0]->GetStringValue().ToString();
      retval = ParseJson(text);
      if (!retval)
        exception = "SyntaxError: Unexpected token";
      return true;
    }
    Json::Value out;
    // This first conversion only decides between undefined and text. StringifyJson answers an
    // empty string for a value JSON leaves out, which the page would otherwise receive as a
    // string.
    if (arguments.empty() || !ToJson(arguments[0], &out, 0))
      retval = TestV8Value::Undefined();
    else
      retval = TestV8Value::String(StringifyJson(arguments[0]));
    return true;
  }

 private:
  IMPLEMENT_REFCOUNTING(JsonHandler);
};

CefRefPtr<CefV8Value> MakeJsonObject() {
  CefRefPtr<CefV8Handler> handler = new JsonHandler();
  CefRefPtr<CefV8Value> json = TestV8Value::Object();
  json->SetValue("parse", TestV8Value::Function("parse", handler), V8_PROPERTY_ATTRIBUTE_NONE);
  json->SetValue("stringify", TestV8Value::Function("stringify", handler),
                 V8_PROPERTY_ATTRIBUTE_NONE);
  return json;
}

}  // namespace

// A null pointer means the text was refused; a null inside the text becomes a value of kind Null,
// so the two stay apart.
CefRefPtr<CefV8Value> ParseJson(const std::string& text) {
  Json::CharReaderBuilder builder;
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  // Has to follow strictMode, which writes a stackLimit of its own into the settings.
  builder.settings_["stackLimit"] = kMaxJsonDepth;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value json;
  std::string errors;
  bool ok = false;
  // JsonCpp reports a syntax error through the return value but throws when stackLimit is
  // exceeded. Catching that makes text that is nested too deeply count as bad text instead of
  // ending the thread.
  try {
    ok = reader->parse(text.data(), text.data() + text.size(), &json, &errors);
  } catch (const std::exception&) {
    ok = false;
  }
  return ok ? FromJson(json) : nullptr;
}

// An empty string means there was nothing to write (undefined, a function, a null reference); an
// empty script string gives two quotation marks instead.
std::string StringifyJson(CefRefPtr<CefV8Value> value) {
  Json::Value json;
  if (!ToJson(value, &json, 0))
    return std::string();
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, json);
}

CefRefPtr<CefV8Value> TestV8Value::Bool(bool value) {
  CefRefPtr<TestV8Value> v = Make(Kind::kBool);
  v->bool_ = value;
  return v.get();
}
CefRefPtr<CefV8Value> TestV8Value::Int(int32_t value) {
  CefRefPtr<TestV8Value> v = Make(Kind::kInt);
  v->int_ = value;
  return v.get();
}
CefRefPtr<CefV8Value> TestV8Value::UInt(uint32_t value) {
  CefRefPtr<TestV8Value> v = Make(Kind::kUInt);
  // Shares int_ with Int; the kind alone tells the two apart.
  v->int_ = value;
  return v.get();
}
CefRefPtr<CefV8Value> TestV8Value::Double(double value) {
  CefRefPtr<TestV8Value> v = Make(Kind::kDouble);
  v->double_ = value;
  return v.get();
}
CefRefPtr<CefV8Value> TestV8Value::String(const CefString& value) {
  CefRefPtr<TestV8Value> v = Make(Kind::kString);
  v->string_ = value;
  return v.get();
}
CefRefPtr<CefV8Value> TestV8Value::Object() {
  return Make(Kind::kObject).get();
}
// Filled with Undefined so that elements_ holds no null reference; SetValue keeps that rule by
// refusing null and filling gaps.
CefRefPtr<CefV8Value> TestV8Value::Array(int length) {
  CefRefPtr<TestV8Value> v = Make(Kind::kArray);
  for (int i = 0; i < length; ++i)
    v->elements_.push_back(Undefined());
  return v.get();
}
CefRefPtr<CefV8Value> TestV8Value::Function(const CefString& name,
                                            CefRefPtr<CefV8Handler> handler) {
  CefRefPtr<TestV8Value> v = Make(Kind::kFunction);
  v->name_ = name;
  v->handler_ = handler;
  return v.get();
}
CefRefPtr<CefV8Value> TestV8Value::Script(ScriptFunction function) {
  CefRefPtr<TestV8Value> v = Make(Kind::kFunction);
  v->name_ = "anonymous";
  v->script_ = std::move(function);
  return v.get();
}

int32_t TestV8Value::GetIntValue() {
  switch (kind_) {
    case Kind::kInt:
    case Kind::kUInt:
      return static_cast<int32_t>(int_);
    case Kind::kDouble:
      return std::isfinite(double_) && std::fabs(double_) < 2147483648.0
                 ? static_cast<int32_t>(double_)
                 : 0;
    default:
      return 0;
  }
}

// An Int of -1 reads as 4294967295, while a double of -1.0 gives 0, because only doubles are
// range-checked.
uint32_t TestV8Value::GetUIntValue() {
  switch (kind_) {
    case Kind::kInt:
    case Kind::kUInt:
      return static_cast<uint32_t>(int_);
    case Kind::kDouble:
      return std::isfinite(double_) && double_ >= 0 && double_ < 4294967296.0
                 ? static_cast<uint32_t>(double_)
                 : 0;
    default:
      return 0;
  }
}

// There is no script-style conversion: the string "5" and the value true both give 0.
double TestV8Value::GetDoubleValue() {
  switch (kind_) {
    case Kind::kInt:
    case Kind::kUInt:
      return static_cast<double>(int_);
    case Kind::kDouble:
      return double_;
    default:
      return 0.0;
  }
}

bool TestV8Value::HasValue(const CefString& key) {
  for (const auto& property : properties_) {
    if (property.first == key)
      return true;
  }
  return false;
}

bool TestV8Value::HasValue(int index) {
  return kind_ == Kind::kArray && index >= 0 && index < static_cast<int>(elements_.size());
}

bool TestV8Value::DeleteValue(const CefString& key) {
  for (auto it = properties_.begin(); it != properties_.end(); ++it) {
    if (it->first == key) {
      // The erase invalidates the iterator, so the loop must end here. One removal is enough
      // because SetValue does not store a key twice.
      properties_.erase(it);
      return true;
    }
  }
  return false;
}

// Null says that this is not an object, Undefined that the object has no such property.
CefRefPtr<CefV8Value> TestV8Value::GetValue(const CefString& key) {
  if (!IsObject())
    return nullptr;
  for (const auto& property : properties_) {
    if (property.first == key)
      return property.second;
  }
  return Undefined();
}

CefRefPtr<CefV8Value> TestV8Value::GetValue(int index) {
  if (!HasValue(index))
    return kind_ == Kind::kArray ? Undefined() : nullptr;
  return elements_[static_cast<size_t>(index)];
}

// Overwriting keeps the property's place, so GetKeys lists keys in the order they were first set.
// The attribute is ignored: a property set as read-only can still be changed or deleted.
bool TestV8Value::SetValue(const CefString& key, CefRefPtr<CefV8Value> value, PropertyAttribute) {
  if (!IsObject() || !value)
    return false;
  for (auto& property : properties_) {
    if (property.first == key) {
      property.second = value;
      return true;
    }
  }
  properties_.emplace_back(key, value);
  return true;
}

bool TestV8Value::SetValue(int index, CefRefPtr<CefV8Value> value) {
  // Arrays grow up to a sane size; a page cannot ask for gigabytes here.
  if (kind_ != Kind::kArray || !value || index < 0 || index > 1 << 20)
    return false;
  // Setting index 3 of an empty array makes its length 4, with 0 to 2 Undefined. The shift binds
  // before the comparison above, so index 1048576 is the last one accepted.
  if (index >= static_cast<int>(elements_.size()))
    elements_.resize(static_cast<size_t>(index) + 1, Undefined());
  elements_[static_cast<size_t>(index)] = value;
  return true;
}

// The caller's list is emptied even when the answer is false. An array lists its indexes as text:
// "0", "1" and so on.
bool TestV8Value::GetKeys(std::vector<CefString>& keys) {
  keys.clear();
  if (kind_ == Kind::kArray) {
    for (size_t i = 0; i < elements_.size(); ++i)
      keys.push_back(std::to_string(i));
    return true;
  }
  if (!IsObject())
    return false;
  for (const auto& property : properties_)
    keys.push_back(property.first);
  return true;
}

// Null means that this is not a function or that the handler threw, and exception_ tells which; a
// call that merely returns nothing gives Undefined. The old exception is cleared first so that it
// cannot be taken for this call's.
CefRefPtr<CefV8Value> TestV8Value::ExecuteFunction(CefRefPtr<CefV8Value> object,
                                                   const CefV8ValueList& arguments) {
  exception_ = nullptr;
  if (kind_ != Kind::kFunction)
    return nullptr;
  ++call_count_;
  if (script_) {
    CefRefPtr<CefV8Value> result = script_(arguments);
    return result ? result : Undefined();
  }
  if (!handler_)
    return Undefined();
  CefRefPtr<CefV8Value> retval;
  CefString exception;
  CefRefPtr<CefV8Context> context = TestV8Context::Current();
  // A call without a receiver gets the current context's global object, as a plain function call
  // in a page does. With no context entered the handler receives null.
  if (!object && context)
    object = context->GetGlobal();
  const bool handled = handler_->Execute(name_, object, arguments, retval, exception);
  // Checked before the handled flag, so a handler that sets an exception and returns false still
  // throws, and a return value set beside an exception is dropped.
  if (!exception.empty()) {
    exception_ = new TestV8Exception(exception);
    return nullptr;
  }
  if (!handled)
    return Undefined();
  return retval ? retval : Undefined();
}

CefRefPtr<CefV8Value> TestV8Value::ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context,
                                                              CefRefPtr<CefV8Value> object,
                                                              const CefV8ValueList& arguments) {
  // An invalidated context refuses Enter; the function is then not run and its call count stays
  // the same.
  if (!context || !context->Enter())
    return nullptr;
  CefRefPtr<CefV8Value> result = ExecuteFunction(object, arguments);
  context->Exit();
  return result;
}

TestV8Context::TestV8Context(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame)
    : browser_(browser), frame_(frame), global_(TestV8Value::Object()) {
  global_->SetValue("JSON", MakeJsonObject(), V8_PROPERTY_ATTRIBUTE_NONE);
}

// static
CefRefPtr<CefV8Context> TestV8Context::Current() {
  return g_entered.empty() ? nullptr : g_entered.back();
}

// The same context may be entered again while it is already on the stack; every Enter needs its
// own Exit.
bool TestV8Context::Enter() {
  if (!valid_)
    return false;
  g_entered.push_back(this);
  return true;
}

bool TestV8Context::Exit() {
  for (auto it = g_entered.rbegin(); it != g_entered.rend(); ++it) {
    if (*it == this) {
      // A reverse iterator's base() lies one past its element, so the step by next is what makes
      // erase hit the entry just found. The search starts at the top: with A, B, A entered,
      // leaving A removes the last entry and B becomes current.
      g_entered.erase(std::next(it).base());
      return true;
    }
  }
  return false;
}

bool TestV8Context::Eval(const CefString&,
                         CefRefPtr<CefV8Value>& retval,
                         CefRefPtr<CefV8Exception>& exception) {
  // No script source runs here; pages are played by the test runtime.
  retval = nullptr;
  exception = new TestV8Exception("Eval is not supported by the test runtime");
  return false;
}

// Dropping the references breaks cycles, such as a global whose functions hold on to this context.
// New Enter calls fail from here on, but Exit does not look at valid_, so a call running while its
// page is released can still leave the stack.
void TestV8Context::Invalidate() {
  valid_ = false;
  browser_ = nullptr;
  frame_ = nullptr;
  global_ = nullptr;
}

}  // namespace cef_test
