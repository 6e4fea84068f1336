/*
 * Runs real boxes over a real owner window on thread 0 while the test waits for them from outside.
 * SetUp wires the framework, the owner and the presenter into the store on that thread; a test
 * then finds a box by window class, clicks it by way of its control tree and reads the results its
 * callbacks appended under a lock. TearDown goes in stages: unhook the store, destroy the windows,
 * drain the queue, shut the framework down, and only then end the threads.
 */
#include "tests/forms/box_fixture.h"

#include "app/launcher_message.h"
#include "tools/driver/real_input.h"
#include "tools/driver/seam_client.h"
#include "ui/markup/markup_builder.h"
#include "ui/core/test_seam.h"
#include "ui/core/ui_globals.h"

namespace test {

std::atomic<int> g_owner_refreshes{0};

namespace {

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == LauncherMessage::kRefreshState)
    ++g_owner_refreshes;
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

HWND CreateOwner() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = &OwnerProc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  // For a second test in the same process the class already exists and registering it again fails;
  // the window is then created from the class registered earlier.
  wc.lpszClassName = L"TvlBoxOwner";
  ::RegisterClassW(&wc);
  HWND owner = ::CreateWindowExW(0, L"TvlBoxOwner", L"owner", WS_OVERLAPPEDWINDOW, 100, 100, 900,
                                 600, nullptr, nullptr, wc.hInstance, nullptr);
  ::ShowWindow(owner, SW_SHOWNORMAL);
  return owner;
}

}  // namespace

BoxResultCallback BoxAnswers::Collect(const std::string& box) {
  // The callback keeps a plain pointer to this object, which must outlive every box given the
  // callback.
  return [this, box](int32_t result) {
    pbase::AutoLock hold(lock_);
    lines_.push_back(box + "=" + std::to_string(result));
    // One result on another thread turns the flag false for good.
    if (::GetCurrentThreadId() != ui_thread_)
      all_on_ui_ = false;
  };
}

size_t BoxAnswers::size() const {
  pbase::AutoLock hold(lock_);
  return lines_.size();
}

std::vector<std::string> BoxAnswers::lines() const {
  pbase::AutoLock hold(lock_);
  return lines_;
}

std::wstring BoxWindowTest::Resources() {
  return std::wstring(TVL_RESOURCES_DIR) + L"\\";
}

void BoxWindowTest::SetUp() {
  g_owner_refreshes = 0;
  threads_ = std::make_unique<StoreThreads>(&store_, StoreThreads::MainWindow::kNone);
  answers_.set_ui_thread(threads_->ui_thread_id());
  ASSERT_TRUE(threads_->RunOn(0, [this] {
    ui::TestSeam::SetEnabledForTesting(true);
    ui::MarkupBuilder::InstallGlobalResourceLoader();
    ui::UiGlobals::Startup(Resources(), nullptr, L"themes\\default\\", L"en");
    ui::UiGlobals::SetErrorReporter(
        [this](const std::wstring&, const std::wstring& text) { reports_.push_back(text); });
    owner_ = CreateOwner();
    store_.mainWindow = owner_;
    store_.SetBoxPresenter(&presenter_);
  }));
}

void BoxWindowTest::TearDown() {
  threads_->RunOn(0, [this] {
    store_.SetBoxPresenter(nullptr);
    store_.mainWindow = nullptr;
    std::vector<HWND> open;
    // The handles are copied first because destroying a window can change the framework's list,
    // and each is checked again because Windows destroys owned windows along with their owner.
    for (ui::Window* window : ui::UiGlobals::GetWindows())
      open.push_back(window->GetHWND());
    for (HWND hwnd : open) {
      if (::IsWindow(hwnd))
        ::DestroyWindow(hwnd);
    }
    ::DestroyWindow(owner_);
  });
  // Runs what the destruction left queued while the framework is still up.
  threads_->Drain(0);
  threads_->RunOn(0, [] {
    ui::UiGlobals::SetErrorReporter(nullptr);
    ui::UiGlobals::Shutdown();
    ui::TestSeam::SetEnabledForTesting(false);
  });
  threads_.reset();
  // Checked once the threads are gone, when no reporter call can still append to reports_.
  EXPECT_TRUE(reports_.empty()) << (reports_.empty()
                                        ? ""
                                        : std::string(reports_[0].begin(), reports_[0].end()));
}

HWND BoxWindowTest::WaitForBox(const wchar_t* class_name, const std::vector<HWND>& except) {
  HWND found = nullptr;
  WaitUntil([&] {
    HWND candidate = nullptr;
    // Passing the last candidate continues the search after it among the top-level windows, so an
    // excluded or hidden box is stepped over.
    while ((candidate = ::FindWindowExW(nullptr, candidate, class_name, nullptr)) != nullptr) {
      bool skipped = false;
      for (HWND old : except)
        skipped = skipped || old == candidate;
      if (!skipped && ::IsWindowVisible(candidate)) {
        found = candidate;
        return true;
      }
    }
    return false;
  });
  std::string tree;
  // Being visible is not enough: the box must also answer a tree request, and a failure there
  // gives null just as a timeout does.
  if (found && !seam::Ask(found, seam::kTree, &tree))
    return nullptr;
  return found;
}

bool BoxWindowTest::WaitGone(HWND box) {
  return WaitUntil([box] { return !::IsWindow(box); });
}

bool BoxWindowTest::ShownInFull(HWND box) {
  bool shown = false;
  OnBox(box, [&](ui::Window* window) {
    shown = window->GetPresentCount() > 0 && window->GetWindowAlpha() == 255 &&
            !::GetUpdateRect(box, nullptr, FALSE);
  });
  return shown;
}

bool BoxWindowTest::ClickNamed(HWND box, const char* name) {
  std::string tree;
  seam::ControlInfo info;
  if (!seam::Ask(box, seam::kTree, &tree) || !seam::FindControl(tree, name, &info) ||
      !info.visible) {
    return false;
  }
  return ClickRect(box, info.rect);
}

bool BoxWindowTest::ClickRect(HWND box, const RECT& rect) {
  // A player's click: the system hit-tests it, sets the cursor and
  // activates the box before the press reaches the control.
  return real_input::ClickRect(box, rect);
}

bool BoxWindowTest::OnBox(HWND box, const std::function<void(ui::Window*)>& task) {
  return threads_->OnWindow(box, task);
}

}  // namespace test
