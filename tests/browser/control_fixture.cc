#include "tests/browser/control_fixture.h"

#include <windows.h>

#include "browser/cef_manager.h"
#include "tests/ui/argb_probe.h"
#include "tests/ui/png_probe.h"
#include "ui/core/test_seam.h"
#include "ui/core/ui_globals.h"

namespace test {

void BrowserControlFixture::SetUp() {
  ui_ = std::make_unique<pbase::test::TestThread>(
      "MainThread",
      [] {
        pbase::ThreadRegistry::RegisterThread(0);
        ui::UiGlobals::Startup(L"", nullptr, L"", L"en");
      },
      [this] {
        window_.reset();
        ui::UiGlobals::Shutdown();
        pbase::ThreadRegistry::UnregisterThread();
      });
  ASSERT_TRUE(ui_->StartWithLoop(pbase::MessageLoop::kUILoop));
  // The pointer rests in the screen's corner, where no test's window appears:
  // a window that other tests show or close under it makes the system send a
  // mouse move, which reaches these windows while they hold the capture (the
  // press cases) as if the player had moved the mouse.
  ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
  OnUi([this] { browser_count_at_start_ = pux_comp::CefManager::GetInstance()->browser_count(); });
}

void BrowserControlFixture::TearDown() {
  DestroyWindow();
  Settle();
  // Every browser a control made is closed when the control goes.
  EXPECT_EQ(0, runtime_.open_browser_count());
  int count = -1;
  OnUi([&] { count = pux_comp::CefManager::GetInstance()->browser_count(); });
  EXPECT_EQ(browser_count_at_start_, count);
  ui_->Stop();
}

void BrowserControlFixture::OnUi(const std::function<void()>& task) {
  ASSERT_TRUE(pbase::test::RunOnThread(0, task));
}

void BrowserControlFixture::Settle() {
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(runtime_.Flush());
    OnUi([] {});
  }
}

void BrowserControlFixture::ShowControl(pux_comp::CefControlBase* control) {
  window_ = std::make_unique<CountingWindow>();
  hwnd_ = window_->CreateAndBind(ui::Rect(40, 40, 440, 340));
  ASSERT_NE(nullptr, hwnd_);
  root_ = new ui::Box();
  control->SetFixedWidth(kWidth, true, false);
  control->SetFixedHeight(kHeight, false);
  control->SetMargin(ui::Rect(kLeft, kTop, 0, 0), false);
  root_->Add(control);
  other_ = RecordingControl::Sized(50, 20, L"other");
  root_->Add(other_);
  window_->AttachRoot(root_);
  window_->ShowWindow(true, false);
  ::UpdateWindow(hwnd_);
}

void BrowserControlFixture::DestroyWindow() {
  OnUi([this] {
    window_.reset();
    root_ = nullptr;
    other_ = nullptr;
    hwnd_ = nullptr;
  });
}

int BrowserControlFixture::OnlyBrowser() const {
  const auto ids = runtime_.browser_ids();
  return ids.size() == 1 ? ids.front() : -1;
}

std::vector<std::string> BrowserControlFixture::CallsSinceMark(int id) const {
  const auto calls = runtime_.host_calls(id);
  return std::vector<std::string>(calls.begin() + std::min(mark_, calls.size()), calls.end());
}

std::vector<uint32_t> BrowserControlFixture::Render(int* width, int* height) {
  std::string png;
  OnUi([&] {
    ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    png = ui::TestSeam::RenderPng(window_.get());
  });
  return DecodePngArgb(png, width, height);
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
  return NearArgb(a, b, tolerance);
}

}  // namespace test
