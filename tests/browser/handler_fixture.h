// A browser handler as a control uses it, against the test runtime: thread 0
// (a registered UI thread with a host window), the handler made there with a
// recording delegate, and helpers to create browsers and wait until the
// runtime and thread 0 have both run what they were given.
//
// Waits carry a hang guard only; no test asserts how fast anything happens.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "browser/browser_handler.h"
#include "gtest/gtest.h"
#include "test_runtime/test_runtime.h"
#include "tests/base/thread_test_util.h"
#include "tests/browser/recording_delegate.h"

namespace test {

class HandlerFixture : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs `task` on thread 0 and waits for it.
  void OnUi(const std::function<void()>& task);
  // Waits until the runtime, then thread 0, then both again have run what
  // they were given (a callback posted to thread 0 may ask the runtime for
  // more).
  void Settle();

  // Asks the runtime, on thread 0, for a windowless browser of the handler
  // loading `url`, and settles. Returns the new browser's id.
  int CreateBrowser(const std::string& url = "http://panel.test/");
  // Makes a second handler's worth of nothing: the control lets go. On thread
  // 0: clears delegate and host window, destroys the delegate, drops the
  // fixture's reference.
  void DestroyControl();

  int BrowserCount();
  int ActiveBrowserId();

  cef_test::TestRuntime runtime_;
  std::unique_ptr<pbase::test::TestThread> ui_;
  DWORD ui_thread_id_ = 0;
  HWND host_ = nullptr;
  CefRefPtr<pux_comp::BrowserHandler> handler_;
  std::shared_ptr<DelegateLog> log_ = std::make_shared<DelegateLog>();
  // Lives on thread 0; null once the control is gone.
  std::unique_ptr<RecordingDelegate> delegate_;
  int browser_count_at_start_ = 0;
};

}  // namespace test
