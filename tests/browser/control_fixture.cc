#include "tests/browser/control_fixture.h"

// clang-format off: GDI+ needs the COM types first.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
#include <shlwapi.h>
// clang-format on

#include <cstdlib>

#include "browser/cef_manager.h"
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
  std::vector<uint32_t> pixels;
  *width = *height = 0;
  IStream* stream =
      ::SHCreateMemStream(reinterpret_cast<const BYTE*>(png.data()), static_cast<UINT>(png.size()));
  if (!stream)
    return pixels;
  {
    Gdiplus::Bitmap bitmap(stream);
    Gdiplus::Rect all(0, 0, static_cast<INT>(bitmap.GetWidth()),
                      static_cast<INT>(bitmap.GetHeight()));
    Gdiplus::BitmapData data;
    if (bitmap.GetLastStatus() == Gdiplus::Ok &&
        bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) ==
            Gdiplus::Ok) {
      *width = all.Width;
      *height = all.Height;
      for (int y = 0; y < all.Height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(data.Scan0) + y * data.Stride);
        pixels.insert(pixels.end(), row, row + all.Width);
      }
      bitmap.UnlockBits(&data);
    }
  }
  stream->Release();
  return pixels;
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int da = static_cast<int>((a >> shift) & 0xFF);
    const int db = static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(da - db) > tolerance)
      return false;
  }
  return true;
}

}  // namespace test
