// What the bridge tests share: the stand-in render side installed as the
// runtime's backend, one browser with its main frame, and readers of the
// messages it sent.
#pragma once

#include <string>

#include "gtest/gtest.h"
#include "tests/browser/fake_render_side.h"

namespace bridge_test {

class BridgeTest : public testing::Test {
 protected:
  void TearDown() override { browser_->Teardown(); }

  CefRefPtr<FakeV8Context> MainContext() {
    return browser_->frame(FakeBrowser::kMainFrameId)->context();
  }

  // The only message sent since the last call (fails the test otherwise),
  // and clears the record.
  CefRefPtr<CefProcessMessage> TakeOnlyMessage(CefProcessId target) {
    EXPECT_EQ(1u, browser_->sent.size());
    if (browser_->sent.size() != 1)
      return nullptr;
    EXPECT_EQ(target, browser_->sent[0].target);
    CefRefPtr<CefProcessMessage> message = browser_->sent[0].message;
    browser_->sent.clear();
    return message;
  }

  FakeRenderSide render_side_;
  CefRefPtr<FakeBrowser> browser_ = new FakeBrowser(7);
};

// The value of `object`'s property `key` as JSON text.
inline std::string PropertyJson(CefRefPtr<CefV8Value> object, const char* key) {
  return StringifyValue(object->GetValue(key));
}

}  // namespace bridge_test
