// Browser controls in a real framework window, against the test runtime:
// thread 0 is a registered UI thread that runs the framework; the window
// (400 x 300, shown) holds a root box with the control under test at a fixed
// rectangle and a second, ordinary control that can take the focus.
//
// Waits carry a hang guard only; no test asserts how fast anything happens.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/cef_control_base.h"
#include "gtest/gtest.h"
#include "test_runtime/test_runtime.h"
#include "tests/base/thread_test_util.h"
#include "tests/ui/window_fixture.h"
#include "ui/box/box.h"

namespace test {

class BrowserControlFixture : public testing::Test {
 protected:
  // Where the control lies in the window's client area.
  static constexpr int kLeft = 100;
  static constexpr int kTop = 50;
  static constexpr int kWidth = 200;
  static constexpr int kHeight = 150;

  void SetUp() override;
  void TearDown() override;

  // Runs `task` on thread 0 and waits for it.
  void OnUi(const std::function<void()>& task);
  // Waits until the runtime and thread 0 have both run what they were given.
  void Settle();

  // On thread 0: the window with `control` in it (bound and initialised, so
  // its browser is requested), shown.
  void ShowControl(pux_comp::CefControlBase* control);
  // On thread 0: destroys the window and everything in it.
  void DestroyWindow();

  // The only browser the runtime made so far (-1 unless exactly one).
  int OnlyBrowser() const;
  // The host calls of `id` recorded since the last Mark.
  void Mark(int id) { mark_ = runtime_.host_calls(id).size(); }
  std::vector<std::string> CallsSinceMark(int id) const;

  // The window's offscreen render as straight ARGB (empty when none).
  std::vector<uint32_t> Render(int* width, int* height);

  cef_test::TestRuntime runtime_;
  std::unique_ptr<pbase::test::TestThread> ui_;
  // Thread 0 only.
  std::unique_ptr<CountingWindow> window_;
  ui::Box* root_ = nullptr;
  ui::Control* other_ = nullptr;
  HWND hwnd_ = nullptr;
  size_t mark_ = 0;
  int browser_count_at_start_ = 0;
};

// Whether two ARGB pixels agree within `tolerance` per channel.
bool Near(uint32_t a, uint32_t b, int tolerance = 2);

}  // namespace test
