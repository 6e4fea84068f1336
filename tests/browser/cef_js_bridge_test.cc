// The JavaScript bridge on real lists and messages, with the runtime's render
// side stood in for (fake_render_side.h) and the launcher's thread 0 for the
// native functions.
#include "browser/cef_js_bridge.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "base/thread_registry.h"
#include "browser/js_bridge_messages.h"
#include "gtest/gtest.h"
#include "tests/base/thread_test_util.h"
#include "tests/browser/bridge_fixture.h"

namespace bridge_test {
namespace {

using pux_comp::CefJSBridge;

class JsBridgeTest : public BridgeTest {
 protected:
  // The page of `context` calls the program; answers what the bridge said.
  bool PageCalls(CefRefPtr<CefV8Context> context,
                 const char* name,
                 const char* params,
                 CefRefPtr<CefV8Value> callback) {
    context->Enter();
    const bool accepted = render_bridge_.CallCppFunction(name, params, callback);
    context->Exit();
    return accepted;
  }

  bool PageRegisters(CefRefPtr<CefV8Context> context,
                     const char* name,
                     CefRefPtr<CefV8Value> function) {
    context->Enter();
    const bool accepted = render_bridge_.RegisterJsFunction(name, function);
    context->Exit();
    return accepted;
  }

  // Carries a "CallCppFunction" the page sent to the browser-side bridge and
  // its answer back to the render side.
  void RoundTrip(CefJSBridge* browser_bridge) {
    CefRefPtr<CefProcessMessage> call = TakeOnlyMessage(PID_BROWSER);
    ASSERT_TRUE(call);
    pux_comp::CallCppFunctionArgs args;
    ASSERT_TRUE(pux_comp::ReadCallCppFunction(call->GetArgumentList(), &args));
    browser_bridge->ExecuteCppFunction(args.function_name, args.params, args.js_callback_id,
                                       browser_.get());
    DeliverAnswer();
  }

  void DeliverAnswer() {
    CefRefPtr<CefProcessMessage> reply = TakeOnlyMessage(PID_RENDERER);
    ASSERT_TRUE(reply);
    ASSERT_EQ(pux_comp::kExecuteJsCallbackMessage, reply->GetName().ToString());
    pux_comp::ExecuteJsCallbackArgs answer;
    ASSERT_TRUE(pux_comp::ReadExecuteJsCallback(reply->GetArgumentList(), &answer));
    render_bridge_.ExecuteJsCallback(answer.js_callback_id, answer.has_error, answer.result);
  }

  CefJSBridge render_bridge_;
};

TEST_F(JsBridgeTest, AnUnknownFunctionIsAnsweredNotFoundAndIdsCountFromZero) {
  CefJSBridge browser_bridge;  // the launcher's: no native function
  std::vector<CefV8ValueList> calls;
  ASSERT_TRUE(PageCalls(MainContext(), "openShop", "{\"item\":3}", FakeV8Value::Recorder(&calls)));

  CefRefPtr<CefProcessMessage> call = browser_->sent.at(0).message;
  EXPECT_EQ(pux_comp::kCallCppFunctionMessage, call->GetName().ToString());
  CefRefPtr<CefListValue> args = call->GetArgumentList();
  EXPECT_EQ("openShop", args->GetString(0).ToString());
  EXPECT_EQ("{\"item\":3}", args->GetString(1).ToString());
  EXPECT_EQ(0, args->GetInt(2));

  RoundTrip(&browser_bridge);
  ASSERT_EQ(1u, calls.size());
  ASSERT_EQ(2u, calls[0].size());
  EXPECT_TRUE(calls[0][0]->IsBool() && calls[0][0]->GetBoolValue());
  EXPECT_EQ("\"Function does not exist.\"", PropertyJson(calls[0][1], "message"));
  EXPECT_EQ(0u, render_bridge_.pending_callback_count());

  ASSERT_TRUE(PageCalls(MainContext(), "other", "{}", FakeV8Value::Recorder(&calls)));
  EXPECT_EQ(1, browser_->sent.at(0).message->GetArgumentList()->GetInt(2));
}

TEST_F(JsBridgeTest, TheNotFoundAnswerCarriesTheExactText) {
  CefJSBridge browser_bridge;
  EXPECT_FALSE(browser_bridge.ExecuteCppFunction("missing", "{}", 12, browser_.get()));
  CefRefPtr<CefProcessMessage> reply = TakeOnlyMessage(PID_RENDERER);
  ASSERT_TRUE(reply);
  CefRefPtr<CefListValue> args = reply->GetArgumentList();
  ASSERT_EQ(3u, args->GetSize());
  EXPECT_EQ(12, args->GetInt(0));
  EXPECT_TRUE(args->GetBool(1));
  EXPECT_EQ("{\"message\":\"Function does not exist.\"}", args->GetString(2).ToString());
}

TEST_F(JsBridgeTest, AWaitingIdRefusesTheCallAndIdsWrapToZero) {
  std::vector<CefV8ValueList> calls;
  render_bridge_.set_next_js_callback_id_for_testing(2147483647);
  ASSERT_TRUE(PageCalls(MainContext(), "a", "{}", FakeV8Value::Recorder(&calls)));
  EXPECT_EQ(0, render_bridge_.next_js_callback_id());
  ASSERT_TRUE(PageCalls(MainContext(), "b", "{}", FakeV8Value::Recorder(&calls)));
  browser_->sent.clear();

  // Both ids wait; after a full turn of the counter the next id is taken.
  render_bridge_.set_next_js_callback_id_for_testing(2147483647);
  EXPECT_FALSE(PageCalls(MainContext(), "c", "{}", FakeV8Value::Recorder(&calls)));
  EXPECT_TRUE(browser_->sent.empty());
  EXPECT_EQ(2u, render_bridge_.pending_callback_count());
  // Outside a page there is no browser to send through.
  render_bridge_.set_next_js_callback_id_for_testing(5);
  EXPECT_FALSE(render_bridge_.CallCppFunction("d", "{}", FakeV8Value::Recorder(&calls)));
}

TEST_F(JsBridgeTest, AnswersForUnknownIdsOrUnparsableResultsAreSafe) {
  EXPECT_FALSE(render_bridge_.ExecuteJsCallback(0, false, "{}"));

  std::vector<CefV8ValueList> calls;
  ASSERT_TRUE(PageCalls(MainContext(), "f", "{}", FakeV8Value::Recorder(&calls)));
  browser_->sent.clear();
  // A result that is not JSON still reaches the callback, as undefined.
  EXPECT_TRUE(render_bridge_.ExecuteJsCallback(0, false, "{not json"));
  ASSERT_EQ(1u, calls.size());
  ASSERT_EQ(2u, calls[0].size());
  EXPECT_FALSE(calls[0][0]->GetBoolValue());
  EXPECT_TRUE(calls[0][1]->IsUndefined());
  // Answered once; the id is free again.
  EXPECT_FALSE(render_bridge_.ExecuteJsCallback(0, false, "{}"));
}

TEST_F(JsBridgeTest, AReleasedContextDropsItsWaitingCallbacksOnly) {
  CefRefPtr<FakeFrame> sub = browser_->AddFrame(20);
  std::vector<CefV8ValueList> calls;
  ASSERT_TRUE(PageCalls(MainContext(), "main", "{}", FakeV8Value::Recorder(&calls)));  // id 0
  ASSERT_TRUE(PageCalls(sub->context(), "sub", "{}", FakeV8Value::Recorder(&calls)));  // id 1
  render_bridge_.RemovePendingCallbacksOfContext(sub->context());
  EXPECT_EQ(1u, render_bridge_.pending_callback_count());
  EXPECT_FALSE(render_bridge_.ExecuteJsCallback(1, false, "{}"));
  EXPECT_TRUE(render_bridge_.ExecuteJsCallback(0, false, "{}"));
  EXPECT_EQ(1u, calls.size());
}

TEST_F(JsBridgeTest, RegistrationsArePerFrameAndGoWithTheirFrameContext) {
  CefRefPtr<FakeFrame> sub = browser_->AddFrame(20);
  std::vector<CefV8ValueList> main_calls;
  std::vector<CefV8ValueList> sub_calls;
  std::vector<CefV8ValueList> late_calls;
  EXPECT_TRUE(PageRegisters(MainContext(), "notify", FakeV8Value::Recorder(&main_calls)));
  EXPECT_TRUE(PageRegisters(sub->context(), "notify", FakeV8Value::Recorder(&sub_calls)));
  // A second registration of one name from one frame fails; the first stays.
  EXPECT_FALSE(PageRegisters(MainContext(), "notify", FakeV8Value::Recorder(&late_calls)));
  EXPECT_TRUE(PageRegisters(MainContext(), "other", FakeV8Value::Recorder(&main_calls)));
  EXPECT_EQ(3u, render_bridge_.registered_function_count());

  render_bridge_.ExecuteJsFunction("notify", "[1]", browser_->GetMainFrame(), 0);
  EXPECT_EQ(1u, main_calls.size());
  EXPECT_TRUE(late_calls.empty());

  // Releasing the sub-frame's context removes only its entry.
  render_bridge_.UnregisterJsFunctionsOfFrame(sub.get());
  EXPECT_EQ(2u, render_bridge_.registered_function_count());
  render_bridge_.ExecuteJsFunction("notify", "[1]", sub.get(), 0);
  EXPECT_TRUE(sub_calls.empty());

  // An entry whose frame has gone from the browser is kept.
  CefRefPtr<FakeFrame> gone = browser_->AddFrame(30);
  EXPECT_TRUE(PageRegisters(gone->context(), "notify", FakeV8Value::Recorder(&late_calls)));
  browser_->RemoveFrame(30);
  render_bridge_.UnregisterJsFunctionsOfFrame(browser_->GetMainFrame());
  EXPECT_EQ(1u, render_bridge_.registered_function_count());
  gone->Detach();
}

TEST_F(JsBridgeTest, OnlyAnObjectResultOfAPageFunctionIsAnswered) {
  CefRefPtr<CefV8Value> object = ParseJsonText("{\"ok\":true,\"n\":2}");
  std::vector<CefV8ValueList> calls;
  PageRegisters(MainContext(), "object", FakeV8Value::Recorder(&calls, object));
  PageRegisters(MainContext(), "number", FakeV8Value::Recorder(&calls, Int(42)));
  PageRegisters(MainContext(), "nothing", FakeV8Value::Recorder(&calls));
  CefRefPtr<CefFrame> main = browser_->GetMainFrame();

  render_bridge_.ExecuteJsFunction("object", "{\"q\":\"x\"}", main, 9);
  ASSERT_EQ(1u, calls.size());
  ASSERT_EQ(1u, calls[0].size());
  EXPECT_EQ("\"x\"", PropertyJson(calls[0][0], "q"));
  CefRefPtr<CefProcessMessage> answer = TakeOnlyMessage(PID_BROWSER);
  ASSERT_TRUE(answer);
  pux_comp::ExecuteCppCallbackArgs result;
  ASSERT_TRUE(pux_comp::ReadExecuteCppCallback(answer->GetArgumentList(), &result));
  EXPECT_EQ(9, result.cpp_callback_id);
  EXPECT_EQ("{\"n\":2,\"ok\":true}", result.result.ToString());

  render_bridge_.ExecuteJsFunction("number", "{}", main, 10);
  render_bridge_.ExecuteJsFunction("nothing", "{}", main, 11);
  render_bridge_.ExecuteJsFunction("unknown", "{}", main, 12);
  render_bridge_.ExecuteJsFunction("object", "{}", nullptr, 13);
  EXPECT_EQ(3u, calls.size());
  EXPECT_TRUE(browser_->sent.empty());
}

TEST_F(JsBridgeTest, NoNativeCallbackEverWaits) {
  CefJSBridge browser_bridge;
  EXPECT_FALSE(browser_bridge.ExecuteCppCallback(0, "{}"));
  EXPECT_TRUE(browser_->sent.empty());
}

// A native function offered in a bridge's fixed table runs on thread 0 and
// answers through its reply callback, once.
TEST_F(JsBridgeTest, AnOfferedFunctionRunsOnThreadZeroAndRepliesOnce) {
  pbase::test::TestThread ui(
      "MainThread", [] { pbase::ThreadRegistry::RegisterThread(0); },
      [] { pbase::ThreadRegistry::UnregisterThread(); });
  ASSERT_TRUE(ui.Start());
  auto ran_on = std::make_shared<std::atomic<int>>(-2);
  auto seen_params = std::make_shared<std::string>();
  auto done = std::make_shared<pbase::test::Event>();
  CefJSBridge::CppFunctionMap table;
  table[{CefString("echo"), -1}] = [=](const std::string& params,
                                       CefJSBridge::ReplyCallback reply) {
    *ran_on = pbase::ThreadRegistry::CurrentManagedThreadId();
    *seen_params = params;
    reply(false, "{\"echo\":" + params + "}");
    reply(true, "{}");
    done->Signal();
  };
  // Offered to browser 7 only: other browsers fall back to the -1 entry.
  table[{CefString("only7"), 7}] = [=](const std::string&, CefJSBridge::ReplyCallback reply) {
    reply(false, "{}");
  };
  CefJSBridge browser_bridge(table);

  EXPECT_TRUE(browser_bridge.ExecuteCppFunction("echo", "[\"\xC3\xA9\"]", 4, browser_.get()));
  ASSERT_TRUE(done->Wait());
  ASSERT_TRUE(pbase::test::RunOnThread(0, [] {}));
  EXPECT_EQ(0, ran_on->load());
  EXPECT_EQ("[\"\xC3\xA9\"]", *seen_params);
  CefRefPtr<CefProcessMessage> reply = TakeOnlyMessage(PID_RENDERER);
  ASSERT_TRUE(reply);
  pux_comp::ExecuteJsCallbackArgs answer;
  ASSERT_TRUE(pux_comp::ReadExecuteJsCallback(reply->GetArgumentList(), &answer));
  EXPECT_EQ(4, answer.js_callback_id);
  EXPECT_FALSE(answer.has_error);
  EXPECT_EQ("{\"echo\":[\"\xC3\xA9\"]}", answer.result.ToString());

  CefRefPtr<FakeBrowser> other = new FakeBrowser(8);
  EXPECT_FALSE(browser_bridge.ExecuteCppFunction("only7", "{}", 1, other.get()));
  EXPECT_EQ(pux_comp::kFunctionNotFoundJson,
            other->sent.at(0).message->GetArgumentList()->GetString(2).ToString());
  other->Teardown();
  ui.Stop();
}

}  // namespace
}  // namespace bridge_test
