// The native side of `PuxCefWebInstance.call` and `register` in a page of the
// test runtime: what a page may pass, and the exceptions it gets back.
#include "browser/js_handler.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/browser/bridge_test_fixture.h"

namespace test {
namespace {

// Runs the handler against a real bridge inside a test page. Both objects are made and released on
// the render thread, where the handler's calls also run, so the tests reach them through posted
// tasks or Execute rather than directly.
class JsHandler : public BridgePage {
 protected:
  void SetUp() override {
    BridgePage::SetUp();
    runtime_.PostToRender([this] {
      bridge_ = std::make_shared<pux_comp::CefJSBridge>();
      handler_ = new pux_comp::CefJSHandler();
      handler_->AttachJSBridge(bridge_);
    });
    // Waits for the posted task, so handler_ is set before the test body uses it.
    ASSERT_TRUE(runtime_.Flush());
  }
  // Undoes SetUp in reverse: the handler goes before the bridge attached to it, and both are
  // released before the base class takes the page down.
  void TearDown() override {
    runtime_.PostToRender([this] {
      handler_ = nullptr;
      bridge_.reset();
    });
    BridgePage::TearDown();
  }

  // What one call gave back: the handler's own return value, the exception text it set, and
  // whether it filled in a return value.
  struct Result {
    bool handled = false;
    std::string exception;
    bool returned_value = false;
  };

  // The page calls native `name` with the arguments `make` builds in its
  // context.
  Result Execute(const char* name, const std::function<CefV8ValueList()>& make) {
    Result result;
    // The lambda captures by reference and the result is returned right after, so this relies on
    // InFrame having run it by then. The arguments are made inside it because script values belong
    // to the page's context.
    InFrame(-1, [&](CefRefPtr<CefV8Context>) {
      CefRefPtr<CefV8Value> retval;
      CefString exception;
      result.handled = handler_->Execute(name, nullptr, make(), retval, exception);
      result.exception = exception.ToString();
      result.returned_value = retval != nullptr;
    });
    return result;
  }

  std::shared_ptr<pux_comp::CefJSBridge> bridge_;
  CefRefPtr<pux_comp::CefJSHandler> handler_;
};

// Called from the argument lambdas only, so the string is created within Execute's context.
CefRefPtr<CefV8Value> S(const char* text) {
  return CefV8Value::CreateString(text);
}

// The arguments are a function, not a ready list, because the table is built outside the page's
// context. It receives the callback made for that case.
struct HandlerCase {
  const char* what;
  const char* name;
  std::function<CefV8ValueList(CefRefPtr<CefV8Value> callback)> args;
  bool handled;
  const char* exception;
  const char* sent;  // the message sent, or null for none
};

// `call` takes a name and a callback, with optional JSON text between them; left out, the JSON is
// sent as "{}". The cases share one bridge, so their order matters: the accepted calls get ids 0
// and 1, and the refused ones ahead of them use up none. An accepted call added earlier would
// shift the ids expected later.
TEST_F(JsHandler, ChecksWhatThePagePassed) {
  using Args = CefV8ValueList;
  using Fn = CefRefPtr<CefV8Value>;
  const HandlerCase cases[] = {
      {"call without arguments", "call", [](Fn) { return Args{}; }, false, "Invalid arguments.",
       nullptr},
      {"call with a name only", "call", [](Fn) { return Args{S("f")}; }, false,
       "Invalid arguments.", nullptr},
      {"call with name and callback", "call",
       [](Fn cb) {
         return Args{S("f"), cb};
       },
       true, "", "CallCppFunction(\"f\", \"{}\", 0)"},
      {"call with name, JSON and callback", "call",
       [](Fn cb) {
         return Args{S("f"), S("{\"a\":[1]}"), cb};
       },
       true, "", "CallCppFunction(\"f\", \"{\"a\":[1]}\", 1)"},
      {"call with name and JSON but no callback", "call",
       [](Fn) {
         return Args{S("f"), S("{}")};
       },
       false, "Invalid arguments.", nullptr},
      {"call with JSON in place of the callback", "call",
       [](Fn) {
         return Args{S("f"), S("{}"), S("{}")};
       },
       false, "Invalid arguments.", nullptr},
      {"call with a number for the name", "call",
       [](Fn cb) {
         return Args{CefV8Value::CreateInt(1), cb};
       },
       false, "Invalid arguments.", nullptr},
      {"register without a function", "register",
       [](Fn) {
         return Args{S("f"), S("g")};
       },
       false, "Invalid arguments.", nullptr},
      {"register with one argument", "register", [](Fn) { return Args{S("f")}; }, false,
       "Invalid arguments.", nullptr},
      {"another native name", "Call",
       [](Fn cb) {
         // Names are matched with their case. An unknown one is reported as not handled and sets
         // no exception text, unlike bad arguments.
         return Args{S("f"), cb};
       },
       false, "", nullptr},
  };
  for (const HandlerCase& c : cases) {
    // Remembers the log's length, so a refused call is shown to have sent nothing and an accepted
    // one exactly one message.
    const size_t before = runtime_.message_log().size();
    CefRefPtr<CefV8Value> callback = page_.Function("cb");
    Result result = Execute(c.name, [&] { return c.args(callback); });
    EXPECT_EQ(c.handled, result.handled) << c.what;
    EXPECT_EQ(c.exception, result.exception) << c.what;
    EXPECT_FALSE(result.returned_value) << c.what << ": a page's call returns undefined";
    if (c.sent) {
      // Stops the test when nothing was added, since the last message would then belong to an
      // earlier case.
      ASSERT_EQ(before + 1, runtime_.message_log().size()) << c.what;
      EXPECT_EQ(std::string("render->browser ") + c.sent, LastMessage()) << c.what;
    } else {
      EXPECT_EQ(before, runtime_.message_log().size()) << c.what;
    }
  }
}

TEST_F(JsHandler, ACallTheBridgeRefusesNamesTheFunction) {
  CefRefPtr<CefV8Value> callback = page_.Function("cb");
  // Takes id 0 and leaves it pending, which the next step depends on.
  ASSERT_TRUE(Execute("call", [&] { return CefV8ValueList{S("first"), callback}; }).handled);
  // Id 0 still waits for its answer.
  runtime_.PostToRender([this] { bridge_->set_next_js_callback_id_for_testing(0); });
  // The next id is 0 again and still taken, so the bridge refuses although the arguments are
  // valid. The name holds %s to show that it is copied into the exception as text and never used
  // as a format.
  Result refused = Execute("call", [&] { return CefV8ValueList{S("open%sShop"), callback}; });
  EXPECT_FALSE(refused.handled);
  EXPECT_EQ("Failed to call function open%sShop.", refused.exception);

  // A handler without a bridge refuses every call the same way.
  runtime_.PostToRender([this] { handler_ = new pux_comp::CefJSHandler(); });
  Result detached = Execute("call", [&] { return CefV8ValueList{S("x"), callback}; });
  EXPECT_FALSE(detached.handled);
  EXPECT_EQ("Failed to call function x.", detached.exception);
}

// The second call has valid arguments and fails for its repeated name, so its text differs from
// "Invalid arguments."
TEST_F(JsHandler, RegisteringOneNameTwiceFromAFrameFails) {
  CefRefPtr<CefV8Value> function = page_.Function("onNews");
  Result first = Execute("register", [&] { return CefV8ValueList{S("onNews"), function}; });
  EXPECT_TRUE(first.handled);
  EXPECT_EQ("", first.exception);
  Result second = Execute("register", [&] { return CefV8ValueList{S("onNews"), function}; });
  EXPECT_FALSE(second.handled);
  EXPECT_EQ("Failed to register function.", second.exception);
}

}  // namespace
}  // namespace test
