// The application object in both kinds of process: the browser process's
// switches and cookie schemes, and in a render process the page object, the
// focus reports and the bridge messages from the browser process.
#include "browser/client_app.h"

#include <string>
#include <vector>

#include "browser/cef_js_bridge.h"
#include "browser/js_bridge_messages.h"
#include "gtest/gtest.h"
#include "include/cef_command_line.h"
#include "tests/browser/bridge_fixture.h"

namespace bridge_test {
namespace {

using pux_comp::ClientApp;

// One ClientApp plays both roles here: some tests drive its browser-process callbacks, others its
// render-process ones. The framework builds a new fixture for each test, so the bridge and the
// last reported focus state do not carry over from one test to the next.
class ClientAppTest : public BridgeTest {
 protected:
  CefRefPtr<ClientApp> app_ = new ClientApp();
};

std::vector<std::string> Argv(CefRefPtr<CefCommandLine> command_line) {
  std::vector<CefString> argv;
  command_line->GetArgv(argv);
  std::vector<std::string> texts;
  for (const CefString& arg : argv)
    texts.push_back(arg.ToString());
  return texts;
}

TEST_F(ClientAppTest, TheBrowserProcessGetsItsSwitchesInOrder) {
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->InitFromString("launcher.exe --lang=en");
  // An empty process type marks the browser process. The switches are added behind what the
  // command line already holds, so "--lang=en" stays first after the program name.
  app_->OnBeforeCommandLineProcessing("", command_line);
  // The manager renders offscreen unless told otherwise.
  const std::vector<std::string> expected = {"launcher.exe",
                                             "--lang=en",
                                             "--ppapi-flash-version=20.0.0.228",
                                             "--ppapi-flash-path=PepperFlash\\pepflashplayer.dll",
                                             "--process-per-site",
                                             "--disable-gpu",
                                             "--disable-gpu-compositing",
                                             "--disable-surfaces",
                                             "--enable-begin-frame-scheduling"};
  EXPECT_EQ(expected, Argv(command_line));

  // With a process type given, the command line must come out exactly as it went in, without even
  // the two offscreen switches.
  CefRefPtr<CefCommandLine> renderer = CefCommandLine::CreateCommandLine();
  renderer->InitFromString("cef_helper.exe --type=renderer");
  app_->OnBeforeCommandLineProcessing("renderer", renderer);
  EXPECT_EQ((std::vector<std::string>{"cef_helper.exe", "--type=renderer"}), Argv(renderer));
}

TEST_F(ClientAppTest, CookiesAreKeptForHttpAndHttpsOnly) {
  // The registrar is null, so this step holds only as long as the method makes no use of it.
  app_->OnRegisterCustomSchemes(nullptr);
  app_->OnContextInitialized();
  // Both schemes have to arrive in a single call, in this order; one call per scheme would make
  // the count 2.
  ASSERT_EQ(1u, render_side_.cookie_manager->calls.size());
  EXPECT_EQ((std::vector<CefString>{"http", "https"}), render_side_.cookie_manager->calls[0]);
  // The same object serves as its own browser and render process handler, which is why state set
  // through one callback is seen by the next.
  EXPECT_EQ(app_.get(), app_->GetBrowserProcessHandler().get());
  EXPECT_EQ(app_.get(), app_->GetRenderProcessHandler().get());
  EXPECT_FALSE(app_->GetResourceBundleHandler());
}

TEST_F(ClientAppTest, InstallsThePageObjectSharingTheBridge) {
  // This call installs the extension with its native handler, so the tests that call natives from
  // a page make it first.
  app_->OnWebKitInitialized();
  ASSERT_EQ(1u, render_side_.extensions.size());
  EXPECT_EQ("v8/extern", render_side_.extensions[0].name.ToString());
  const std::string code = render_side_.extensions[0].code.ToString();
  // The script is checked by fragments, so these pieces must stay character for character while
  // the rest may change. They cover both forms of call: with a function as second argument it is
  // passed on directly, otherwise the argument is turned into JSON and the callback comes third.
  for (const char* part :
       {"var PuxCefWebInstance = {};", "if (typeof arg1 === 'function') {",
        "const jsonString = JSON.stringify(arg1);", "native function call(functionName, arg1);",
        "native function call(functionName, jsonString, arg2);",
        "native function register(functionName, callback);"}) {
    EXPECT_NE(std::string::npos, code.find(part)) << part;
  }
  // A browser created afterwards keeps the bridge the handler uses.
  auto bridge = app_->render_js_bridge();
  ASSERT_TRUE(bridge);
  app_->OnBrowserCreated(browser_.get());
  // Were a new bridge made here, pages would go on registering in the one the handler holds, while
  // messages from the browser process would be looked up in the other.
  EXPECT_EQ(bridge, app_->render_js_bridge());

  // A page registers through the handler; the registration lands in that bridge.
  std::vector<CefV8ValueList> calls;
  CefString exception;
  EXPECT_TRUE(render_side_.CallNative(MainContext(), "register",
                                      {Str("onNews"), FakeV8Value::Recorder(&calls)}, &exception));
  EXPECT_EQ(1u, bridge->registered_function_count());
}

// Page to program and back: the page calls a function the launcher does not
// offer and its callback hears the not-found error.
TEST_F(ClientAppTest, APageCallOfAnUnknownFunctionComesBackAsAnError) {
  app_->OnWebKitInitialized();
  app_->OnBrowserCreated(browser_.get());
  std::vector<CefV8ValueList> calls;
  CefString exception;
  ASSERT_TRUE(render_side_.CallNative(
      MainContext(), "call", {Str("getToken"), FakeV8Value::Recorder(&calls)}, &exception));
  CefRefPtr<CefProcessMessage> call = TakeOnlyMessage(PID_BROWSER);
  ASSERT_TRUE(call);
  pux_comp::CallCppFunctionArgs args;
  ASSERT_TRUE(pux_comp::ReadCallCppFunction(call->GetArgumentList(), &args));
  // Callback ids start at 0 in a new bridge, so 0 is a valid id and cannot be used to mean "no
  // callback".
  EXPECT_EQ(0, args.js_callback_id);
  // This second bridge plays the browser process. Nothing is registered in it, so "getToken" is
  // unknown, and the callback id passed along is what lets the answer find the page's function
  // again.
  pux_comp::CefJSBridge browser_bridge;
  browser_bridge.ExecuteCppFunction(args.function_name, args.params, args.js_callback_id,
                                    browser_.get());
  CefRefPtr<CefProcessMessage> answer = TakeOnlyMessage(PID_RENDERER);
  ASSERT_TRUE(answer);
  // The return value is false even though the answer is acted on: the callback has run by the time
  // the call returns, so the result says nothing about success.
  EXPECT_FALSE(app_->OnProcessMessageReceived(browser_.get(), PID_BROWSER, answer));
  ASSERT_EQ(1u, calls.size());
  // The callback's first argument is true for an error and the second is the error object. Its
  // message is compared as JSON, hence the quotes inside the expected text.
  EXPECT_TRUE(calls[0][0]->GetBoolValue());
  EXPECT_EQ("\"Function does not exist.\"", PropertyJson(calls[0][1], "message"));
}

TEST_F(ClientAppTest, CallJsFunctionWithANegativeFrameIdAddressesTheMainFrame) {
  app_->OnWebKitInitialized();
  CefRefPtr<FakeFrame> sub = browser_->AddFrame(20);
  std::vector<CefV8ValueList> main_calls;
  std::vector<CefV8ValueList> sub_calls;
  CefString exception;
  // Both frames register the same name, so only the frame id in the message can decide which
  // recorder is called.
  render_side_.CallNative(MainContext(), "register", {Str("f"), FakeV8Value::Recorder(&main_calls)},
                          &exception);
  render_side_.CallNative(sub->context(), "register", {Str("f"), FakeV8Value::Recorder(&sub_calls)},
                          &exception);

  // The last value is the frame id: -1 goes to the main frame, and 20 below to the sub-frame added
  // under that id.
  EXPECT_FALSE(app_->OnProcessMessageReceived(browser_.get(), PID_BROWSER,
                                              pux_comp::MakeCallJsFunction({"f", "{}", 1, -1})));
  EXPECT_EQ(1u, main_calls.size());
  EXPECT_FALSE(app_->OnProcessMessageReceived(browser_.get(), PID_BROWSER,
                                              pux_comp::MakeCallJsFunction({"f", "{}", 2, 20})));
  EXPECT_EQ(1u, sub_calls.size());
  // A frame that does not exist, other names, other spellings and broken
  // lists are ignored.
  CefRefPtr<CefProcessMessage> lower = CefProcessMessage::Create("calljsfunction");
  // Apart from its lower-case name this message is complete and would reach the main frame's "f",
  // so a comparison that ignored case would raise main_calls to 2.
  lower->GetArgumentList()->SetString(0, "f");
  lower->GetArgumentList()->SetString(1, "{}");
  lower->GetArgumentList()->SetInt(2, 3);
  lower->GetArgumentList()->SetInt(3, -1);
  CefRefPtr<CefProcessMessage> broken = CefProcessMessage::Create("CallJsFunction");
  broken->GetArgumentList()->SetString(0, "f");
  // A double stands where the JSON string belongs, and the last two entries are absent.
  broken->GetArgumentList()->SetDouble(1, 1e300);
  // Frame 99 was never added. Falling back to the main frame for an unknown id would show up as a
  // second entry in main_calls.
  for (CefRefPtr<CefProcessMessage> message :
       {pux_comp::MakeCallJsFunction({"f", "{}", 4, 99}), lower, broken,
        CefProcessMessage::Create("ExecuteJsCallback")}) {
    EXPECT_FALSE(app_->OnProcessMessageReceived(browser_.get(), PID_BROWSER, message));
  }
  EXPECT_EQ(1u, main_calls.size());
  EXPECT_EQ(1u, sub_calls.size());
}

TEST_F(ClientAppTest, AReleasedFrameContextTakesItsCallbacksAndFunctions) {
  app_->OnWebKitInitialized();
  CefRefPtr<FakeFrame> sub = browser_->AddFrame(20);
  std::vector<CefV8ValueList> calls;
  CefString exception;
  render_side_.CallNative(MainContext(), "register", {Str("f"), FakeV8Value::Recorder(&calls)},
                          &exception);
  render_side_.CallNative(sub->context(), "register", {Str("f"), FakeV8Value::Recorder(&calls)},
                          &exception);
  // No answer is ever delivered, so each call leaves its callback pending. Before the release the
  // bridge holds two functions and two callbacks, one of each per frame.
  render_side_.CallNative(MainContext(), "call", {Str("a"), FakeV8Value::Recorder(&calls)},
                          &exception);
  render_side_.CallNative(sub->context(), "call", {Str("b"), FakeV8Value::Recorder(&calls)},
                          &exception);
  auto bridge = app_->render_js_bridge();
  // Releasing the sub-frame's context must drop both of its entries, taking each count from 2 to
  // 1. The main frame's context is not released.
  app_->OnContextReleased(browser_.get(), sub.get(), sub->context());
  EXPECT_EQ(1u, bridge->registered_function_count());
  EXPECT_EQ(1u, bridge->pending_callback_count());
}

TEST_F(ClientAppTest, ReportsOnlyChangesOfTheFocusedNodesEditability) {
  CefRefPtr<CefFrame> main = browser_->GetMainFrame();
  CefRefPtr<CefDOMNode> field = new FakeDomNode(true);
  CefRefPtr<CefDOMNode> other_field = new FakeDomNode(true);
  CefRefPtr<CefDOMNode> button = new FakeDomNode(false);

  // The state starts as not editable. The five calls give no, yes, yes, no, no, which is two
  // changes and so two messages: true, then false.
  app_->OnFocusedNodeChanged(browser_.get(), main, button);  // still not editable
  EXPECT_TRUE(browser_->sent.empty());
  app_->OnFocusedNodeChanged(browser_.get(), main, field);
  app_->OnFocusedNodeChanged(browser_.get(), main, other_field);  // field to field: nothing
  app_->OnFocusedNodeChanged(browser_.get(), main, button);
  app_->OnFocusedNodeChanged(browser_.get(), main, nullptr);  // no node: not editable either
  ASSERT_EQ(2u, browser_->sent.size());
  const bool expected[] = {true, false};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(PID_BROWSER, browser_->sent[i].target);
    EXPECT_EQ("FocusedNodeChanged", browser_->sent[i].message->GetName().ToString());
    // Starting from the opposite of the expected value makes the comparison fail if the reader
    // returns true without writing its result.
    bool editable = !expected[i];
    ASSERT_TRUE(
        pux_comp::ReadFocusedNodeChanged(browser_->sent[i].message->GetArgumentList(), &editable));
    EXPECT_EQ(expected[i], editable);
  }
}

}  // namespace
}  // namespace bridge_test
