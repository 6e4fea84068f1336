/*
 * Gives tests a live browser handler on its own UI thread and a blocking way to drive it. SetUp
 * starts the thread, then makes the handler and delegate on it; TearDown closes the open browsers,
 * lets the closing finish, releases both and only then stops the thread. Access to the handler
 * goes through OnUi, which returns after its task has run, so tasks may capture locals by
 * reference.
 */
#include "tests/browser/handler_fixture.h"

#include "browser/cef_manager.h"
#include "include/cef_browser.h"

namespace test {

void HandlerFixture::SetUp() {
  ui_ = std::make_unique<pbase::test::TestThread>(
      "MainThread",
      [this] {
        pbase::ThreadRegistry::RegisterThread(0);
        ui_thread_id_ = ::GetCurrentThreadId();
        host_ = ::CreateWindowExW(0, L"STATIC", L"host", WS_POPUP, 30, 40, 320, 200, nullptr,
                                  nullptr, nullptr, nullptr);
      },
      [this] {
        // Runs on the thread that made the window, since Windows lets no other thread destroy it.
        if (host_)
          ::DestroyWindow(host_);
        host_ = nullptr;
        pbase::ThreadRegistry::UnregisterThread();
      });
  ASSERT_TRUE(ui_->StartWithLoop(pbase::MessageLoop::kUILoop));
  OnUi([this] {
    browser_count_at_start_ = pux_comp::CefManager::GetInstance()->browser_count();
    handler_ = new pux_comp::BrowserHandler();
    delegate_ = std::make_unique<RecordingDelegate>(log_, ui_thread_id_);
    handler_->SetHostWindow(host_);
    handler_->SetHandlerDelegate(delegate_.get());
    handler_->SetViewRect(RECT{0, 0, 40, 30});
  });
  Settle();
}

void HandlerFixture::TearDown() {
  // Close what is still open, so the manager's count is as it was.
  OnUi([this] {
    // The handler is already null when a test has called DestroyControl.
    if (handler_ && handler_->GetBrowser())
      handler_->CloseAllBrowsers();
  });
  Settle();
  OnUi([this] {
    if (handler_) {
      // The handler was given a raw pointer, so it is cleared before the delegate dies; another
      // reference may keep the handler alive longer.
      handler_->SetHandlerDelegate(nullptr);
      handler_->SetHostWindow(nullptr);
    }
    delegate_.reset();
    handler_ = nullptr;
  });
  Settle();
  EXPECT_EQ(browser_count_at_start_, BrowserCount());
  ui_->Stop();
}

void HandlerFixture::OnUi(const std::function<void()>& task) {
  ASSERT_TRUE(pbase::test::RunOnThread(0, task));
}

void HandlerFixture::Settle() {
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(runtime_.Flush());
    OnUi([] {});
  }
}

int HandlerFixture::CreateBrowser(const std::string& url) {
  const size_t before = runtime_.browser_ids().size();
  OnUi([this, url] {
    CefWindowInfo info;
    info.SetAsWindowless(host_, false);
    CefBrowserHost::CreateBrowser(info, handler_.get(), url, CefBrowserSettings(), nullptr);
  });
  Settle();
  const auto ids = runtime_.browser_ids();
  // A longer id list means the last id is the new one: 2 before and 3 after returns the third.
  // With no growth the answer is -1.
  return ids.size() > before ? ids.back() : -1;
}

void HandlerFixture::DestroyControl() {
  OnUi([this] {
    handler_->SetHandlerDelegate(nullptr);
    handler_->SetHostWindow(nullptr);
    delegate_.reset();
    handler_ = nullptr;
  });
}

int HandlerFixture::BrowserCount() {
  int count = 0;
  OnUi([&count] { count = pux_comp::CefManager::GetInstance()->browser_count(); });
  return count;
}

int HandlerFixture::ActiveBrowserId() {
  int id = 0;
  OnUi([this, &id] {
    CefRefPtr<CefBrowser> active = handler_ ? handler_->GetBrowser() : nullptr;
    // 0 stands for both no handler and no active browser.
    id = active ? active->GetIdentifier() : 0;
  });
  return id;
}

}  // namespace test
