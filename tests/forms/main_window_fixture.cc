/*
 * Runs the framework and the main window on thread 0 while the test's body stays on its own thread
 * and reaches them through RunOn(). StartWindow() brings up the threads, the framework and then
 * the window; TearDown() takes them down in the reverse order, draining thread 0 between the
 * window's end and the framework's shutdown.
 */
#include "tests/forms/main_window_fixture.h"

#include "ui/markup/markup_builder.h"
#include "ui/core/ui_globals.h"

namespace test {

std::wstring MainWindowTest::ShippedResources() {
  return std::wstring(TVL_RESOURCES_DIR) + L"\\";
}

void MainWindowTest::StartWindow(const std::wstring& resources,
                                 const std::function<void()>& open_skin,
                                 const std::wstring& language) {
  threads_ = std::make_unique<StoreThreads>(&store_, StoreThreads::MainWindow::kNone);
  // A failed assertion returns only from this function, so a caller with more to set up has to
  // check HasFatalFailure().
  ASSERT_TRUE(threads_->RunOn(0, [this, resources, open_skin, language] {
    if (open_skin)
      open_skin();
    ui::MarkupBuilder::InstallGlobalResourceLoader();
    ui::UiGlobals::SetWindowSizeToFit(MainForm::kWindowUnits);
    ui::UiGlobals::Startup(resources, nullptr, L"themes\\default\\", language);
    ui::UiGlobals::SetErrorReporter(
        [this](const std::wstring&, const std::wstring& text) { reports_.push_back(text); });
    store_.SetBoxPresenter(&box_);
  }));
  OpenWindow();
}

void MainWindowTest::OpenWindow() {
  ASSERT_TRUE(threads_->RunOn(0, [this] {
    form_ = new MainForm(&store_);
    hwnd_ = form_->CreateAndShow();
  }));
  ASSERT_NE(nullptr, hwnd_);
}

void MainWindowTest::TearDown() {
  // Without StartWindow() there is nothing to take down.
  if (!threads_)
    return;
  if (loop_ended_) {
    store_.SetBoxPresenter(nullptr);
    threads_.reset();
    return;
  }
  threads_->RunOn(0, [this] {
    if (::IsWindow(hwnd_))
      ::DestroyWindow(hwnd_);
    store_.SetBoxPresenter(nullptr);
  });
  threads_->Drain(0);
  threads_->RunOn(0, [] {
    ui::UiGlobals::SetErrorReporter(nullptr);
    ui::UiGlobals::Shutdown();
    // A close that ended with PostQuitMessage must not end the next test's
    // loop.
    MSG message;
    while (::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  });
  threads_.reset();
  // Read only after the threads are gone, since thread 0 fills the list.
  EXPECT_TRUE(reports_.empty());
}

LRESULT MainWindowTest::Send(UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = -1;
  threads_->RunOn(0, [&] { result = ::SendMessageW(hwnd_, message, wparam, lparam); });
  return result;
}

}  // namespace test
