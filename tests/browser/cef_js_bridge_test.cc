// The JavaScript bridge's registries and messages on the test runtime: its
// render side in a page's frames, its browser side with the runtime's
// browser, and the launcher's thread 0 for an offered native function.
#include "browser/cef_js_bridge.h"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/thread_registry.h"
#include "browser/js_bridge_messages.h"
#include "gtest/gtest.h"
#include "tests/base/thread_test_util.h"
#include "tests/browser/bridge_test_fixture.h"

namespace test {
namespace {

using pux_comp::CefJSBridge;
using JsBridge = BridgePage;

TEST_F(JsBridge, AnUnknownFunctionIsAnsweredNotFoundAndIdsCountFromZero) {
  ASSERT_TRUE(PageCalls(-1, "openShop", "{\"item\":3}", page_.Function("first")));
  EXPECT_EQ("render->browser CallCppFunction(\"openShop\", \"{\"item\":3}\", 0)", LastMessage());

  CefJSBridge browser_bridge;  // the launcher's: no native function
  EXPECT_FALSE(
      browser_bridge.ExecuteCppFunction("openShop", "{\"item\":3}", 0, runtime_.browser(id_)));
  ASSERT_TRUE(runtime_.Flush());
  EXPECT_EQ("browser->render ExecuteJsCallback(0, true, " + kNotFoundLogged + ")", LastMessage());

  bool answered = false;
  InFrame(-1, [&](CefRefPtr<CefV8Context>) {
    answered = render_bridge_->ExecuteJsCallback(0, true, pux_comp::kFunctionNotFoundJson);
  });
  EXPECT_TRUE(answered);
  EXPECT_EQ((std::vector<std::string>{"first(true, {\"message\":\"Function does not exist.\"})"}),
            page_.entries());
  EXPECT_EQ(0u, render_bridge_->pending_callback_count());

  ASSERT_TRUE(PageCalls(sub_, "other", "{}", page_.Function("second")));
  EXPECT_EQ("render->browser CallCppFunction(\"other\", \"{}\", 1)", LastMessage());
}

TEST_F(JsBridge, AWaitingIdRefusesTheCallAndIdsWrapToZero) {
  render_bridge_->set_next_js_callback_id_for_testing(2147483647);
  ASSERT_TRUE(PageCalls(-1, "a", "{}", page_.Function("a")));
  EXPECT_EQ(0, render_bridge_->next_js_callback_id());
  ASSERT_TRUE(PageCalls(-1, "b", "{}", page_.Function("b")));
  EXPECT_EQ("render->browser CallCppFunction(\"b\", \"{}\", 0)", LastMessage());

  // Both ids wait; after a full turn of the counter the next id is taken.
  const size_t sent = runtime_.message_log().size();
  render_bridge_->set_next_js_callback_id_for_testing(2147483647);
  EXPECT_FALSE(PageCalls(-1, "c", "{}", page_.Function("c")));
  EXPECT_EQ(sent, runtime_.message_log().size());
  EXPECT_EQ(2u, render_bridge_->pending_callback_count());

  // Outside any page there is no browser to send through.
  bool accepted = true;
  render_bridge_->set_next_js_callback_id_for_testing(5);
  runtime_.PostToRender(
      [&] { accepted = render_bridge_->CallCppFunction("d", "{}", page_.Function("d")); });
  ASSERT_TRUE(runtime_.Flush());
  EXPECT_FALSE(accepted);
}

TEST_F(JsBridge, AnswersForUnknownIdsOrUnparsableResultsAreSafe) {
  std::vector<bool> answered;
  auto answer = [&](int id, const char* result) {
    InFrame(-1, [&](CefRefPtr<CefV8Context>) {
      answered.push_back(render_bridge_->ExecuteJsCallback(id, false, result));
    });
  };
  answer(0, "{}");  // nothing waits
  ASSERT_TRUE(PageCalls(-1, "f", "{}", page_.Function("cb")));
  answer(0, "{not json");  // the callback still runs, with undefined
  answer(0, "{}");         // answered once
  EXPECT_EQ((std::vector<bool>{false, true, false}), answered);
  EXPECT_EQ((std::vector<std::string>{"cb(false, undefined)"}), page_.entries());
}

TEST_F(JsBridge, AReleasedContextDropsItsWaitingCallbacksOnly) {
  ASSERT_TRUE(PageCalls(-1, "main", "{}", page_.Function("main")));  // id 0
  ASSERT_TRUE(PageCalls(sub_, "sub", "{}", page_.Function("sub")));  // id 1
  InFrame(sub_, [&](CefRefPtr<CefV8Context> context) {
    render_bridge_->RemovePendingCallbacksOfContext(context);
  });
  EXPECT_EQ(1u, render_bridge_->pending_callback_count());
  std::vector<bool> answered;
  InFrame(-1, [&](CefRefPtr<CefV8Context>) {
    answered.push_back(render_bridge_->ExecuteJsCallback(1, false, "{}"));
    answered.push_back(render_bridge_->ExecuteJsCallback(0, false, "{}"));
  });
  EXPECT_EQ((std::vector<bool>{false, true}), answered);
  EXPECT_EQ((std::vector<std::string>{"main(false, {})"}), page_.entries());
}

TEST_F(JsBridge, RegistrationsArePerFrameAndGoWithTheirFrameContext) {
  EXPECT_TRUE(PageRegisters(-1, "notify", page_.Function("main")));
  EXPECT_TRUE(PageRegisters(sub_, "notify", page_.Function("sub")));
  // A second registration of one name from one frame fails; the first stays.
  EXPECT_FALSE(PageRegisters(-1, "notify", page_.Function("late")));
  EXPECT_TRUE(PageRegisters(-1, "other", page_.Function("other")));
  EXPECT_EQ(3u, render_bridge_->registered_function_count());

  auto call = [&](int64_t frame_id, const char* name) {
    InFrame(frame_id, [&](CefRefPtr<CefV8Context> context) {
      render_bridge_->ExecuteJsFunction(name, "[1]", context->GetFrame(), 0);
    });
  };
  call(-1, "notify");
  EXPECT_EQ((std::vector<std::string>{"main([1])"}), page_.entries());

  // The sub-frame's context goes: only its entry goes with it.
  InFrame(sub_, [&](CefRefPtr<CefV8Context> context) {
    render_bridge_->UnregisterJsFunctionsOfFrame(context->GetFrame());
  });
  EXPECT_EQ(2u, render_bridge_->registered_function_count());
  call(sub_, "notify");
  call(-1, "notify");
  EXPECT_EQ((std::vector<std::string>{"main([1])", "main([1])"}), page_.entries());

  // A new page: the main frame keeps its id, the old sub-frame is gone. The
  // main frame's entries go with its released context; an entry whose frame
  // can no longer be found stays.
  EXPECT_TRUE(PageRegisters(sub_, "notify", page_.Function("sub")));
  runtime_.Navigate(id_, "http://other.test/");
  ASSERT_TRUE(runtime_.Flush());
  InFrame(-1, [&](CefRefPtr<CefV8Context> context) {
    render_bridge_->UnregisterJsFunctionsOfFrame(context->GetFrame());
  });
  EXPECT_EQ(1u, render_bridge_->registered_function_count());
}

// A frame whose context the runtime no longer gives (torn down with its page)
// still takes its own registrations with it, and only those.
TEST_F(JsBridge, AFrameWithoutAContextStillLosesItsRegistrations) {
  EXPECT_TRUE(PageRegisters(-1, "notify", page_.Function("main")));
  EXPECT_TRUE(PageRegisters(sub_, "notify", page_.Function("sub")));
  EXPECT_TRUE(PageRegisters(sub_, "other", page_.Function("sub-other")));
  CefRefPtr<CefFrame> sub_frame;
  InFrame(sub_, [&](CefRefPtr<CefV8Context> context) { sub_frame = context->GetFrame(); });

  // The page goes; the old sub-frame has no context any more.
  runtime_.Navigate(id_, "http://other.test/");
  ASSERT_TRUE(runtime_.Flush());
  bool had_context = true;
  runtime_.PostToRender([&] {
    had_context = sub_frame->GetV8Context() != nullptr;
    render_bridge_->UnregisterJsFunctionsOfFrame(sub_frame);
  });
  ASSERT_TRUE(runtime_.Flush());
  EXPECT_FALSE(had_context);
  EXPECT_EQ(1u, render_bridge_->registered_function_count());
}

TEST_F(JsBridge, OnlyAnObjectResultOfAPageFunctionIsAnswered) {
  PageRegisters(-1, "object", page_.Function("object", cef_test::ParseJson("{\"ok\":true}")));
  PageRegisters(-1, "number", page_.Function("number", cef_test::ParseJson("42")));
  PageRegisters(-1, "nothing", page_.Function("nothing"));
  auto call = [&](const char* name, int cpp_callback_id) {
    InFrame(-1, [&](CefRefPtr<CefV8Context> context) {
      render_bridge_->ExecuteJsFunction(name, "{\"q\":\"x\"}", context->GetFrame(),
                                        cpp_callback_id);
    });
  };
  call("object", 9);
  EXPECT_EQ("render->browser ExecuteCppCallback(\"{\"ok\":true}\", 9)", LastMessage());
  const size_t sent = runtime_.message_log().size();
  call("number", 10);
  call("nothing", 11);
  call("unknown", 12);
  runtime_.PostToRender([&] { render_bridge_->ExecuteJsFunction("object", "{}", nullptr, 13); });
  ASSERT_TRUE(runtime_.Flush());
  EXPECT_EQ(sent, runtime_.message_log().size());
  EXPECT_EQ((std::vector<std::string>{"object({\"q\":\"x\"})", "number({\"q\":\"x\"})",
                                      "nothing({\"q\":\"x\"})"}),
            page_.entries());
}

TEST_F(JsBridge, NoNativeCallbackEverWaits) {
  CefJSBridge browser_bridge;
  EXPECT_FALSE(browser_bridge.ExecuteCppCallback(0, "{}"));
  ASSERT_TRUE(runtime_.Flush());
  EXPECT_TRUE(runtime_.message_log().empty());
}

// A native function offered in a bridge's fixed table runs on thread 0 and
// answers through its reply callback, once; (name, browser id) comes before
// (name, -1).
TEST_F(JsBridge, AnOfferedFunctionRunsOnThreadZeroAndRepliesOnce) {
  pbase::test::TestThread ui(
      "MainThread", [] { pbase::ThreadRegistry::RegisterThread(0); },
      [] { pbase::ThreadRegistry::UnregisterThread(); });
  ASSERT_TRUE(ui.Start());
  auto ran_on = std::make_shared<std::atomic<int>>(-2);
  auto seen_params = std::make_shared<std::string>();
  CefJSBridge::CppFunctionMap table;
  table[{CefString("echo"), -1}] = [=](const std::string& params,
                                       CefJSBridge::ReplyCallback reply) {
    *ran_on = pbase::ThreadRegistry::CurrentManagedThreadId();
    *seen_params = params;
    reply(false, "{\"echo\":" + params + "}");
    reply(true, "{}");
  };
  table[{CefString("which"), -1}] = [](const std::string&, CefJSBridge::ReplyCallback reply) {
    reply(false, "{\"for\":\"all\"}");
  };
  table[{CefString("which"), id_}] = [](const std::string&, CefJSBridge::ReplyCallback reply) {
    reply(false, "{\"for\":\"this\"}");
  };
  table[{CefString("fails"), -1}] = [](const std::string&, CefJSBridge::ReplyCallback) {
    throw std::runtime_error("native function failed");
  };
  CefJSBridge browser_bridge(table);

  EXPECT_TRUE(
      browser_bridge.ExecuteCppFunction("echo", "[\"\xC3\xA9\"]", 4, runtime_.browser(id_)));
  ASSERT_TRUE(pbase::test::RunOnThread(0, [] {}));
  ASSERT_TRUE(runtime_.Flush());
  EXPECT_EQ(0, ran_on->load());
  EXPECT_EQ("[\"\xC3\xA9\"]", *seen_params);
  const std::vector<std::string> log = runtime_.message_log();
  ASSERT_EQ(1u, log.size());
  EXPECT_EQ("browser->render ExecuteJsCallback(4, false, \"{\"echo\":[\"\xC3\xA9\"]}\")",
            LastMessage());

  EXPECT_TRUE(browser_bridge.ExecuteCppFunction("which", "{}", 5, runtime_.browser(id_)));
  ASSERT_TRUE(pbase::test::RunOnThread(0, [] {}));
  ASSERT_TRUE(runtime_.Flush());
  EXPECT_EQ("browser->render ExecuteJsCallback(5, false, \"{\"for\":\"this\"}\")", LastMessage());

  // A function that throws leaves thread 0 running and its page unanswered.
  EXPECT_TRUE(browser_bridge.ExecuteCppFunction("fails", "{}", 6, runtime_.browser(id_)));
  ASSERT_TRUE(pbase::test::RunOnThread(0, [] {}));
  ASSERT_TRUE(runtime_.Flush());
  EXPECT_EQ(2u, runtime_.message_log().size());
  ui.Stop();
}

}  // namespace
}  // namespace test
