// A page for the bridge's own tests on the test runtime: one windowless
// browser whose page has a sub-frame, served by a client that handles
// nothing, and helpers that run bridge work on the render thread inside a
// frame's page context and wait for it.
//
// No application object is given to the runtime, so the bridge under test
// sees only what a test hands it; the messages it sends still cross and are
// logged. Waits carry a hang guard only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/cef_js_bridge.h"
#include "gtest/gtest.h"
#include "include/cef_client.h"
#include "test_runtime/test_runtime.h"
#include "tests/browser/page_log.h"

namespace test {

// The not-found answer as the runtime's message log writes a string.
inline const std::string kNotFoundLogged = "\"{\"message\":\"Function does not exist.\"}\"";

class BridgePage : public testing::Test {
 protected:
  class PlainClient : public CefClient {
    IMPLEMENT_REFCOUNTING(PlainClient);
  };

  void SetUp() override {
    cef_test::TestPage page;
    page.sub_frames = {"http://panel.test/news"};
    runtime_.AddPage("http://panel.test/", page);
    CefWindowInfo info;
    info.SetAsWindowless(nullptr, true);
    ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, client_.get(), "http://panel.test/",
                                              CefBrowserSettings(), nullptr));
    ASSERT_TRUE(runtime_.Flush());
    ASSERT_EQ(1u, runtime_.browser_ids().size());
    id_ = runtime_.browser_ids()[0];
    ASSERT_EQ(2u, runtime_.frame_ids(id_).size());
    sub_ = runtime_.frame_ids(id_)[1];
  }

  void TearDown() override {
    // Script values belong to the render thread; let them go there.
    runtime_.PostToRender([this] { render_bridge_.reset(); });
    ASSERT_TRUE(runtime_.Flush());
  }

  // Runs `body` on the render thread inside the page context of `frame_id`
  // (-1: the main frame) and waits for it.
  void InFrame(int64_t frame_id, const std::function<void(CefRefPtr<CefV8Context>)>& body) {
    bool ran = false;
    ASSERT_TRUE(runtime_.RunInFrame(id_, frame_id, [&](CefRefPtr<CefV8Context> context) {
      body(context);
      ran = true;
    }));
    ASSERT_TRUE(runtime_.Flush());
    ASSERT_TRUE(ran) << "frame " << frame_id << " has no page";
  }

  // A page of `frame_id` calls the program.
  bool PageCalls(int64_t frame_id,
                 const std::string& name,
                 const std::string& params,
                 CefRefPtr<CefV8Value> callback) {
    bool accepted = false;
    InFrame(frame_id, [&](CefRefPtr<CefV8Context>) {
      accepted = render_bridge_->CallCppFunction(name, params, callback);
    });
    return accepted;
  }

  bool PageRegisters(int64_t frame_id, const std::string& name, CefRefPtr<CefV8Value> function) {
    bool accepted = false;
    InFrame(frame_id, [&](CefRefPtr<CefV8Context>) {
      accepted = render_bridge_->RegisterJsFunction(name, function);
    });
    return accepted;
  }

  // The last message that crossed, as logged, without "<direction> <id> ".
  std::string LastMessage() {
    const std::vector<std::string> log = runtime_.message_log();
    if (log.empty())
      return std::string();
    const std::string& line = log.back();
    const std::string prefix_end = " " + std::to_string(id_) + " ";
    const size_t at = line.find(prefix_end);
    return at == std::string::npos
               ? line
               : line.substr(0, line.find(' ')) + " " + line.substr(at + prefix_end.size());
  }

  cef_test::TestRuntime runtime_;
  CefRefPtr<PlainClient> client_ = new PlainClient();
  std::unique_ptr<pux_comp::CefJSBridge> render_bridge_ = std::make_unique<pux_comp::CefJSBridge>();
  PageLog page_;
  int id_ = 0;
  int64_t sub_ = 0;
};

}  // namespace test
