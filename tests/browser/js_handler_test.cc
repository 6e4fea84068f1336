// The native side of `PuxCefWebInstance.call` and `register`: what a page may
// pass, and the exceptions it gets back.
#include "browser/js_handler.h"

#include <memory>
#include <string>
#include <vector>

#include "browser/cef_js_bridge.h"
#include "gtest/gtest.h"
#include "tests/browser/bridge_fixture.h"

namespace bridge_test {
namespace {

class JsHandlerTest : public BridgeTest {
 protected:
  JsHandlerTest() { handler_->AttachJSBridge(bridge_); }

  // Runs the handler inside the main page's context.
  bool Execute(const char* name, const CefV8ValueList& args, std::string* exception) {
    MainContext()->Enter();
    CefRefPtr<CefV8Value> retval;
    CefString text;
    const bool handled = handler_->Execute(name, nullptr, args, retval, text);
    MainContext()->Exit();
    *exception = text.ToString();
    EXPECT_FALSE(retval) << "a page's call returns undefined";
    return handled;
  }

  std::shared_ptr<pux_comp::CefJSBridge> bridge_ = std::make_shared<pux_comp::CefJSBridge>();
  CefRefPtr<pux_comp::CefJSHandler> handler_ = new pux_comp::CefJSHandler();
  std::vector<CefV8ValueList> calls_;
  CefRefPtr<CefV8Value> callback_ = FakeV8Value::Recorder(&calls_);
};

struct HandlerCase {
  const char* what;
  const char* name;
  CefV8ValueList args;
  bool handled;
  const char* exception;
  const char* sent_params;  // the parameters of the call sent, or null for none
};

TEST_F(JsHandlerTest, ChecksWhatThePagePassed) {
  const HandlerCase cases[] = {
      {"call without arguments", "call", {}, false, "Invalid arguments.", nullptr},
      {"call with a name only", "call", {Str("f")}, false, "Invalid arguments.", nullptr},
      {"call with name and callback", "call", {Str("f"), callback_}, true, "", "{}"},
      {"call with name, JSON and callback",
       "call",
       {Str("f"), Str("{\"a\":[1]}"), callback_},
       true,
       "",
       "{\"a\":[1]}"},
      {"call with name and JSON but no callback",
       "call",
       {Str("f"), Str("{}")},
       false,
       "Invalid arguments.",
       nullptr},
      {"call with JSON in place of the callback",
       "call",
       {Str("f"), Str("{}"), Str("{}")},
       false,
       "Invalid arguments.",
       nullptr},
      {"call with a number for the name",
       "call",
       {Int(1), callback_},
       false,
       "Invalid arguments.",
       nullptr},
      {"register without a function",
       "register",
       {Str("f"), Str("g")},
       false,
       "Invalid arguments.",
       nullptr},
      {"register with one argument", "register", {Str("f")}, false, "Invalid arguments.", nullptr},
      {"another native name", "Call", {Str("f"), callback_}, false, "", nullptr},
  };
  for (const HandlerCase& c : cases) {
    std::string exception;
    EXPECT_EQ(c.handled, Execute(c.name, c.args, &exception)) << c.what;
    EXPECT_EQ(c.exception, exception) << c.what;
    if (c.sent_params) {
      ASSERT_EQ(1u, browser_->sent.size()) << c.what;
      CefRefPtr<CefListValue> sent = browser_->sent[0].message->GetArgumentList();
      EXPECT_EQ("f", sent->GetString(0).ToString()) << c.what;
      EXPECT_EQ(c.sent_params, sent->GetString(1).ToString()) << c.what;
    } else {
      EXPECT_TRUE(browser_->sent.empty()) << c.what;
    }
    browser_->sent.clear();
  }
}

TEST_F(JsHandlerTest, ACallTheBridgeRefusesNamesTheFunction) {
  std::string exception;
  // The next id still waits for its answer.
  ASSERT_TRUE(Execute("call", {Str("first"), callback_}, &exception));
  bridge_->set_next_js_callback_id_for_testing(0);
  EXPECT_FALSE(Execute("call", {Str("open%sShop"), callback_}, &exception));
  EXPECT_EQ("Failed to call function open%sShop.", exception);

  CefRefPtr<pux_comp::CefJSHandler> detached = new pux_comp::CefJSHandler();
  CefRefPtr<CefV8Value> retval;
  CefString text;
  MainContext()->Enter();
  EXPECT_FALSE(detached->Execute("call", nullptr, {Str("x"), callback_}, retval, text));
  MainContext()->Exit();
  EXPECT_EQ("Failed to call function x.", text.ToString());
}

TEST_F(JsHandlerTest, RegisteringOneNameTwiceFromAFrameFails) {
  std::string exception;
  EXPECT_TRUE(Execute("register", {Str("onNews"), callback_}, &exception));
  EXPECT_EQ("", exception);
  EXPECT_FALSE(Execute("register", {Str("onNews"), callback_}, &exception));
  EXPECT_EQ("Failed to register function.", exception);
  EXPECT_EQ(1u, bridge_->registered_function_count());
}

}  // namespace
}  // namespace bridge_test
