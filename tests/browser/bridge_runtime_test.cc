// The bridge end to end on the test runtime: the client application's render
// half in the runtime's render process, the browser handler with a stand-in
// control that hands page calls to a browser-side bridge (as the browser
// control does), and the process messages crossing between the two.
#include <memory>
#include <string>
#include <vector>

#include "browser/cef_js_bridge.h"
#include "browser/client_app.h"
#include "include/cef_app.h"
#include "tests/browser/handler_fixture.h"
#include "tests/browser/page_log.h"

namespace test {
namespace {

// The not-found answer as the runtime's message log writes a string.
const std::string kNotFound = "\"{\"message\":\"Function does not exist.\"}\"";

// The control's part in a page call: the handler asks it on the runtime's UI
// thread and it lets its bridge answer.
class BridgeDelegate : public RecordingDelegate {
 public:
  BridgeDelegate(std::shared_ptr<DelegateLog> log,
                 DWORD ui_thread_id,
                 std::shared_ptr<pux_comp::CefJSBridge> bridge)
      : RecordingDelegate(std::move(log), ui_thread_id), bridge_(std::move(bridge)) {}

  bool OnCallCppFunction(const CefString& function_name,
                         const CefString& params,
                         int js_callback_id,
                         CefRefPtr<CefBrowser> browser) override {
    RecordingDelegate::OnCallCppFunction(function_name, params, js_callback_id, browser);
    return bridge_->ExecuteCppFunction(function_name, params, js_callback_id, browser);
  }
  bool OnExecuteCppCallback(int cpp_callback_id, const CefString& json_result) override {
    RecordingDelegate::OnExecuteCppCallback(cpp_callback_id, json_result);
    return bridge_->ExecuteCppCallback(cpp_callback_id, json_result);
  }

 private:
  std::shared_ptr<pux_comp::CefJSBridge> bridge_;
};

class BridgeOnRuntime : public HandlerFixture {
 protected:
  void SetUp() override {
    HandlerFixture::SetUp();
    // The render process starts as the launcher's sub-process does, with an
    // application of its own.
    runtime_.set_sub_process_main([this] {
      render_app_ = new pux_comp::ClientApp();
      sub_process_exit_ = CefExecuteProcess(CefMainArgs(), render_app_.get(), nullptr);
    });
    CefSettings settings;
    ASSERT_TRUE(CefInitialize(CefMainArgs(), settings, app_.get(), nullptr));
    OnUi([this] {
      auto control = std::make_unique<BridgeDelegate>(log_, ui_thread_id_, bridge_);
      handler_->SetHandlerDelegate(control.get());
      delegate_ = std::move(control);
    });
    cef_test::TestPage page;
    page.sub_frames = {"http://panel.test/news"};
    runtime_.AddPage("http://panel.test/", page);
    id_ = CreateBrowser("http://panel.test/");
    ASSERT_GT(id_, 0);
    ASSERT_EQ(2u, runtime_.frame_ids(id_).size());
  }

  std::shared_ptr<cef_test::Outcome> Call(int64_t frame_id,
                                          const std::string& native,
                                          std::vector<std::string> strings,
                                          CefRefPtr<CefV8Value> function) {
    auto outcome = runtime_.CallNative(id_, frame_id, native, [strings, function] {
      CefV8ValueList args;
      for (const std::string& s : strings)
        args.push_back(CefV8Value::CreateString(s));
      if (function)
        args.push_back(function);
      return args;
    });
    Settle();
    return outcome;
  }

  // Every process message that crossed, as the runtime logged it.
  std::vector<std::string> Messages() {
    std::vector<std::string> messages;
    for (const std::string& line : runtime_.message_log())
      messages.push_back(line);
    return messages;
  }

  CefRefPtr<pux_comp::ClientApp> app_ = new pux_comp::ClientApp();
  // Made and written on the render thread while it starts.
  CefRefPtr<pux_comp::ClientApp> render_app_;
  int sub_process_exit_ = -1;
  std::shared_ptr<pux_comp::CefJSBridge> bridge_ = std::make_shared<pux_comp::CefJSBridge>();
  PageLog page_;
  int id_ = 0;
};

TEST_F(BridgeOnRuntime, PageCallsAreAnsweredNotFoundInOrderOfTheirIds) {
  EXPECT_EQ((std::vector<std::string>{"v8/extern"}), runtime_.extension_names());
  auto first = Call(-1, "call", {"getToken"}, page_.Function("first"));
  auto second = Call(-1, "call", {"openShop", "{\"item\":3}"}, page_.Function("second"));
  EXPECT_TRUE(first->handled);
  EXPECT_EQ("", first->text);
  EXPECT_TRUE(second->handled);
  EXPECT_TRUE(!second->value || second->value->IsUndefined());

  const std::string b = std::to_string(id_);
  EXPECT_EQ((std::vector<std::string>{
                "render->browser " + b + " CallCppFunction(\"getToken\", \"{}\", 0)",
                "browser->render " + b + " ExecuteJsCallback(0, true, " + kNotFound + ")",
                "render->browser " + b + " CallCppFunction(\"openShop\", \"{\"item\":3}\", 1)",
                "browser->render " + b + " ExecuteJsCallback(1, true, " + kNotFound + ")"}),
            Messages());
  EXPECT_EQ((std::vector<std::string>{"first(true, {\"message\":\"Function does not exist.\"})",
                                      "second(true, {\"message\":\"Function does not exist.\"})"}),
            page_.entries());
  EXPECT_EQ(0u, render_app_->render_js_bridge()->pending_callback_count());
}

// Each process has its application: the page object lives in the render
// process's, the browser process's keeps its cookie schemes once.
TEST_F(BridgeOnRuntime, TheRenderProcessRunsAnApplicationOfItsOwn) {
  ASSERT_TRUE(render_app_);
  EXPECT_EQ(0, sub_process_exit_);
  EXPECT_NE(render_app_.get(), app_.get());
  EXPECT_TRUE(render_app_->render_js_bridge());
  EXPECT_FALSE(app_->render_js_bridge());
  EXPECT_EQ(0, runtime_.execute_process_calls());
  EXPECT_EQ((std::vector<std::string>{"http", "https"}), runtime_.cookie_schemes());
}

TEST_F(BridgeOnRuntime, APageMayRegisterANameOncePerFrame) {
  const int64_t sub = runtime_.frame_ids(id_)[1];
  EXPECT_TRUE(Call(-1, "register", {"onNews"}, page_.Function("main"))->handled);
  EXPECT_TRUE(Call(sub, "register", {"onNews"}, page_.Function("sub"))->handled);
  auto again = Call(-1, "register", {"onNews"}, page_.Function("late"));
  EXPECT_FALSE(again->handled);
  EXPECT_EQ("Failed to register function.", again->text);
  auto broken = Call(-1, "call", {"f", "{}"}, nullptr);
  EXPECT_FALSE(broken->handled);
  EXPECT_EQ("Invalid arguments.", broken->text);

  // The program calls the page: the main frame's function, by frame id -1.
  CefRefPtr<CefProcessMessage> call = CefProcessMessage::Create("CallJsFunction");
  CefRefPtr<CefListValue> args = call->GetArgumentList();
  args->SetString(0, "onNews");
  args->SetString(1, "{\"id\":5}");
  args->SetInt(2, 3);
  args->SetInt(3, -1);
  ASSERT_TRUE(runtime_.SendFromBrowser(id_, call));
  Settle();
  EXPECT_EQ((std::vector<std::string>{"main({\"id\":5})"}), page_.entries());
}

TEST_F(BridgeOnRuntime, AnObjectResultOfAPageFunctionReachesTheControl) {
  Call(-1, "register", {"state"}, page_.Function("state", nullptr));
  CefRefPtr<CefProcessMessage> call = CefProcessMessage::Create("CallJsFunction");
  CefRefPtr<CefListValue> args = call->GetArgumentList();
  args->SetString(0, "state");
  args->SetString(1, "{}");
  args->SetInt(2, 8);
  args->SetInt(3, -1);
  ASSERT_TRUE(runtime_.SendFromBrowser(id_, call));
  Settle();
  // undefined is not answered
  EXPECT_TRUE(log_->With("cpp-callback").empty());

  Call(-1, "register", {"object"},
       page_.Function("object", cef_test::ParseJson("{\"ready\":true}")));
  args->SetString(0, "object");
  ASSERT_TRUE(runtime_.SendFromBrowser(id_, call));
  Settle();
  const std::string b = std::to_string(id_);
  EXPECT_EQ("render->browser " + b + " ExecuteCppCallback(\"{\"ready\":true}\", 8)",
            Messages().back());
  // The handler hands it to the control, whose bridge waits for no callback.
  EXPECT_EQ((std::vector<std::string>{"cpp-callback 8 {\"ready\":true}"}),
            log_->With("cpp-callback"));
}

// A render process is not trusted: broken "CallCppFunction" lists never
// crash, and one whose id can still be read is answered as not found.
TEST_F(BridgeOnRuntime, MalformedCallsFromARenderProcessAreAnsweredNotFound) {
  struct Case {
    const char* what;
    void (*fill)(CefRefPtr<CefListValue>);
    const char* answered_id;  // null: no answer
  };
  const Case cases[] = {
      {"no arguments", [](CefRefPtr<CefListValue>) {}, nullptr},
      {"name a number",
       [](CefRefPtr<CefListValue> l) {
         l->SetInt(0, 1);
         l->SetString(1, "{}");
         l->SetInt(2, 41);
       },
       "41"},
      {"one argument too many",
       [](CefRefPtr<CefListValue> l) {
         l->SetString(0, "f");
         l->SetString(1, "{}");
         l->SetInt(2, 42);
         l->SetInt(3, 0);
       },
       "42"},
      {"largest id",
       [](CefRefPtr<CefListValue> l) {
         l->SetString(0, "f");
         l->SetString(1, "{}");
         l->SetInt(2, 2147483647);
       },
       "2147483647"},
      {"huge id as a double",
       [](CefRefPtr<CefListValue> l) {
         l->SetString(0, "f");
         l->SetString(1, "{}");
         l->SetDouble(2, 1e18);
       },
       nullptr},
      {"id a string",
       [](CefRefPtr<CefListValue> l) {
         l->SetString(0, "f");
         l->SetString(1, "{}");
         l->SetString(2, "7");
       },
       nullptr},
  };
  const std::string b = std::to_string(id_);
  for (const Case& c : cases) {
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("CallCppFunction");
    c.fill(message->GetArgumentList());
    const size_t before = Messages().size();
    ASSERT_TRUE(runtime_.SendFromRender(id_, message)) << c.what;
    Settle();
    const std::vector<std::string> after = Messages();
    ASSERT_EQ(before + (c.answered_id ? 2 : 1), after.size()) << c.what;
    if (c.answered_id) {
      EXPECT_EQ("browser->render " + b + " ExecuteJsCallback(" + c.answered_id + ", true, " +
                    kNotFound + ")",
                after.back())
          << c.what;
    }
  }
  // The page's own calls still work afterwards, from id 0.
  Call(-1, "call", {"f"}, page_.Function("cb"));
  EXPECT_EQ(1u, page_.entries().size());
}

TEST_F(BridgeOnRuntime, TheBrowserProcessGetsTheSwitchesAndCookieSchemes) {
  EXPECT_EQ(
      (std::vector<std::string>{"--ppapi-flash-version=20.0.0.228",
                                "--ppapi-flash-path=PepperFlash\\pepflashplayer.dll",
                                "--process-per-site", "--disable-gpu", "--disable-gpu-compositing",
                                "--disable-surfaces", "--enable-begin-frame-scheduling"}),
      runtime_.browser_process_switches());
  EXPECT_TRUE(runtime_.SwitchesForProcess("renderer").empty());
  EXPECT_EQ((std::vector<std::string>{"http", "https"}), runtime_.cookie_schemes());
  EXPECT_TRUE(runtime_.custom_schemes().empty());
}

TEST_F(BridgeOnRuntime, OnlyChangesOfTheFocusedNodesEditabilityAreReported) {
  const cef_test::FocusedNode steps[] = {
      cef_test::FocusedNode::kButton,    // still not editable: nothing
      cef_test::FocusedNode::kEditable,  // true
      cef_test::FocusedNode::kEditable,  // field to field: nothing
      cef_test::FocusedNode::kButton,    // false
      cef_test::FocusedNode::kNone,      // no node is not editable either
  };
  std::vector<bool> seen;
  for (cef_test::FocusedNode step : steps) {
    runtime_.FocusNode(id_, -1, step);
    Settle();
    seen.push_back(handler_->IsFocusedNodeEditable());
  }
  EXPECT_EQ((std::vector<bool>{false, true, true, false, false}), seen);
  const std::string b = std::to_string(id_);
  EXPECT_EQ((std::vector<std::string>{"render->browser " + b + " FocusedNodeChanged(true)",
                                      "render->browser " + b + " FocusedNodeChanged(false)"}),
            Messages());
}

TEST_F(BridgeOnRuntime, ThePageObjectIsTheExtensionsScript) {
  const std::string code = runtime_.extension_code("v8/extern");
  for (const char* part :
       {"var PuxCefWebInstance = {};", "if (typeof arg1 === 'function') {",
        "const jsonString = JSON.stringify(arg1);", "native function call(functionName, arg1);",
        "native function call(functionName, jsonString, arg2);",
        "native function register(functionName, callback);"}) {
    EXPECT_NE(std::string::npos, code.find(part)) << part;
  }
}

// Released page contexts take their waiting callbacks and their registered
// functions with them.
TEST_F(BridgeOnRuntime, ANewPageForgetsWhatTheOldOneLeftInTheBridge) {
  const int64_t sub = runtime_.frame_ids(id_)[1];
  Call(-1, "register", {"a"}, page_.Function("a"));
  Call(sub, "register", {"b"}, page_.Function("b"));
  // Without a control the handler answers no page call: this one waits.
  OnUi([this] { handler_->SetHandlerDelegate(nullptr); });
  Call(sub, "call", {"x"}, page_.Function("pending"));
  size_t functions = 0;
  size_t callbacks = 0;
  auto count = [&] {
    runtime_.PostToRender([&] {
      functions = render_app_->render_js_bridge()->registered_function_count();
      callbacks = render_app_->render_js_bridge()->pending_callback_count();
    });
    ASSERT_TRUE(runtime_.Flush());
  };
  count();
  EXPECT_EQ(2u, functions);
  EXPECT_EQ(1u, callbacks);

  runtime_.Navigate(id_, "http://other.test/");
  Settle();
  count();
  EXPECT_EQ(0u, functions);
  EXPECT_EQ(0u, callbacks);
  // The page of the new main frame registers afresh.
  EXPECT_TRUE(Call(-1, "register", {"a"}, page_.Function("a"))->handled);
}

// Messages to a render process with other names, other spellings or broken
// lists do nothing.
TEST_F(BridgeOnRuntime, OtherOrBrokenMessagesToAPageAreIgnored) {
  Call(-1, "register", {"f"}, page_.Function("f"));
  auto make = [](const char* name, int arguments) {
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    if (arguments > 0)
      args->SetString(0, "f");
    if (arguments > 1)
      args->SetString(1, "{}");
    if (arguments > 2)
      args->SetInt(2, 1);
    if (arguments > 3)
      args->SetInt(3, -1);
    return message;
  };
  CefRefPtr<CefProcessMessage> double_frame = make("CallJsFunction", 3);
  double_frame->GetArgumentList()->SetDouble(3, -1);
  CefRefPtr<CefProcessMessage> unknown_frame = make("CallJsFunction", 3);
  unknown_frame->GetArgumentList()->SetInt(3, 987654);
  CefRefPtr<CefProcessMessage> answer_without_id = make("ExecuteJsCallback", 2);
  for (CefRefPtr<CefProcessMessage> message :
       {make("calljsfunction", 4), make("CallJsFunction ", 4), make("CallJsFunction", 3),
        double_frame, unknown_frame, answer_without_id, make("ExecuteJsCallback", 0)}) {
    ASSERT_TRUE(runtime_.SendFromBrowser(id_, message));
  }
  Settle();
  EXPECT_TRUE(page_.entries().empty());
  // The well-formed one still works.
  ASSERT_TRUE(runtime_.SendFromBrowser(id_, make("CallJsFunction", 4)));
  Settle();
  EXPECT_EQ((std::vector<std::string>{"f({})"}), page_.entries());
}

}  // namespace
}  // namespace test
