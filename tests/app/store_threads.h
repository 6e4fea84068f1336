// The launcher's two application threads for tests of the store's work across
// them: thread 0 with a UI loop and, when asked for, a plain window known to
// the store as its main window (with a recording box answering the box
// requests), and thread 1 with a plain loop. Tests that need the real main
// window make MainForm on thread 0 themselves.
// Both are registered under their ids, so the store's posts reach them as in
// the launcher.
//
// Waits carry a generous guard only so a broken hand-over fails the test
// instead of hanging it; no test asserts how fast anything happens.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "app/launcher_store.h"
#include "base/thread_registry.h"
#include "tests/support/recording_box.h"
#include "tests/base/thread_test_util.h"
#include "ui/core/ui_globals.h"

namespace test {

constexpr DWORD kGuardMs = 20000;

// Polls `condition` until it holds or the guard runs out.
template <typename Condition>
bool WaitUntil(Condition condition, DWORD guard_ms = kGuardMs) {
  const ULONGLONG end = ::GetTickCount64() + guard_ms;
  while (!condition()) {
    if (::GetTickCount64() >= end)
      return false;
    ::Sleep(10);
  }
  return true;
}

class StoreThreads {
 public:
  enum class MainWindow {
    // No main window: box requests have no owner.
    kNone,
    // A plain window known to the store as its main window, without the
    // launcher's single-instance property (so tests run beside launcher
    // processes), and a recording box as the store's box presenter.
    kPlainWindow,
  };

  StoreThreads(LauncherStore* store, MainWindow main_window)
      : store_(store),
        ui_(
            "MainThread",
            [this, main_window] {
              pbase::ThreadRegistry::RegisterThread(0);
              ui_thread_id_ = ::GetCurrentThreadId();
              if (main_window == MainWindow::kPlainWindow) {
                plain_window_ = ::CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPED, 0, 0, 50,
                                                  50, nullptr, nullptr, nullptr, nullptr);
                store_->mainWindow = plain_window_;
                store_->SetBoxPresenter(&plain_box_);
              }
            },
            [this] {
              if (plain_window_) {
                store_->SetBoxPresenter(nullptr);
                store_->mainWindow = nullptr;
                ::DestroyWindow(plain_window_);
              }
              pbase::ThreadRegistry::UnregisterThread();
            }),
        worker_(
            "MiscThread",
            [this] {
              pbase::ThreadRegistry::RegisterThread(1);
              worker_thread_id_ = ::GetCurrentThreadId();
            },
            [] { pbase::ThreadRegistry::UnregisterThread(); }) {
    ui_.StartWithLoop(pbase::MessageLoop::kUILoop);
    worker_.Start();
  }

  ~StoreThreads() {
    worker_.Stop();
    ui_.Stop();
  }

  // Runs `task` on thread `id` and waits for it. False when it did not run.
  bool RunOn(int id, std::function<void()> task) {
    return pbase::test::RunOnThread(id, std::move(task), kGuardMs);
  }

  // Waits until every task posted to `id` before this call has run.
  bool Drain(int id) {
    return RunOn(id, [] {});
  }

  // Runs `task` on thread 0 with the framework's window behind `window`.
  // False when it did not run, or the handle is not (or no longer) one of
  // the framework's windows.
  bool OnWindow(HWND window, const std::function<void(ui::Window*)>& task) {
    bool found = false;
    const bool ran = RunOn(0, [&] {
      if (ui::Window* framework_window = ui::UiGlobals::FindWindowByHandle(window)) {
        found = true;
        task(framework_window);
      }
    });
    return ran && found;
  }

  HWND main_window() { return plain_window_; }
  RecordingBox& box() { return plain_box_; }
  DWORD ui_thread_id() const { return ui_thread_id_; }
  DWORD worker_thread_id() const { return worker_thread_id_; }

 private:
  LauncherStore* store_;
  HWND plain_window_ = nullptr;
  RecordingBox plain_box_;
  DWORD ui_thread_id_ = 0;
  DWORD worker_thread_id_ = 0;
  pbase::test::TestThread ui_;
  pbase::test::TestThread worker_;
};

}  // namespace test
