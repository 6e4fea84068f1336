// The launcher's two application threads with the framework started on
// thread 0 over the launcher's own theme, a real owner window known to the
// store as its main window (it counts the refresh messages it receives) and
// the skinned box presenter installed in the store: boxes requested here are
// the real MsgBox and OptionsBox windows under Xvfb. Clicks go through the
// framework's test seam as real mouse messages; keys and system commands are
// posted to the box as the system would.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/launcher_store.h"
#include "forms/dialogs/skinned_box_presenter.h"
#include "gtest/gtest.h"
#include "tests/app/store_threads.h"
#include "ui/core/window.h"

namespace test {

// Answers collected from box callbacks, with whether each ran on thread 0.
class BoxAnswers {
 public:
  BoxResultCallback Collect(const std::string& box);
  size_t size() const;
  std::vector<std::string> lines() const;
  bool all_on_ui_thread() const { return all_on_ui_; }
  void set_ui_thread(DWORD id) { ui_thread_ = id; }

 private:
  mutable pbase::CriticalSection lock_;
  std::vector<std::string> lines_;
  DWORD ui_thread_ = 0;
  bool all_on_ui_ = true;
};

class BoxWindowTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Waits for a shown, answering box of `class_name` other than those in
  // `except`; null when none came.
  HWND WaitForBox(const wchar_t* class_name, const std::vector<HWND>& except = {});
  // Waits until `box` is gone.
  bool WaitGone(HWND box);
  // Whether `box` shows as a player sees it: painted, faded in to the full
  // window alpha, and that last frame presented (nothing left to paint).
  bool ShownInFull(HWND box);
  // Clicks the visible control `name` of `box` through the test seam.
  bool ClickNamed(HWND box, const char* name);
  // Clicks the centre of `rect` (client pixels) of `box`.
  bool ClickRect(HWND box, const RECT& rect);
  // Runs `task` with the framework window of `box` on thread 0.
  bool OnBox(HWND box, const std::function<void(ui::Window*)>& task);

  static std::wstring Resources();

  LauncherStore store_;
  BoxAnswers answers_;
  std::unique_ptr<StoreThreads> threads_;
  SkinnedBoxPresenter presenter_;
  HWND owner_ = nullptr;
  std::vector<std::wstring> reports_;
};

// kRefreshState messages the owner window received.
extern std::atomic<int> g_owner_refreshes;

}  // namespace test
