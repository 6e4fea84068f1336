// The real main window, MainForm built from a theme into a layered window
// under Xvfb, on thread 0 of the launcher's two threads. Boxes the store asks
// for go to the recording presenter, which answers them as a player would;
// the skin failures the framework reports are collected and must stay none.
//
// The fixture owns the store, the threads and the presenter; the window owns
// the form and is destroyed on thread 0 in the tear-down, before the
// framework shuts down there.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/launcher_store.h"
#include "forms/main/main_form.h"
#include "tests/support/recording_box.h"
#include "gtest/gtest.h"
#include "tests/app/store_threads.h"

namespace test {

class MainWindowTest : public testing::Test {
 protected:
  // The shipped theme's folder, as the framework takes it.
  static std::wstring ShippedResources();

  // Starts the threads and, on thread 0, the framework over the theme under
  // `resources` and the main window; fails the test when the window is not
  // made. `open_skin`, when given, runs on thread 0 first (to open a skin
  // archive); `language` is the interface language.
  void StartWindow(const std::wstring& resources = ShippedResources(),
                   const std::function<void()>& open_skin = nullptr,
                   const std::wstring& language = L"en");
  // On thread 0: a new main window over the framework as it stands, in
  // place of none (the one before destroyed).
  void OpenWindow();

  void TearDown() override;

  // Sends `message` to the window on thread 0, as the store does.
  LRESULT Send(UINT message, WPARAM wparam = 0, LPARAM lparam = 0);

  LauncherStore store_;
  std::unique_ptr<StoreThreads> threads_;
  RecordingBox box_;
  MainForm* form_ = nullptr;
  HWND hwnd_ = nullptr;
  std::vector<std::wstring> reports_;
  // Set by a case after which thread 0's loop has ended with the window, as
  // the launcher's does: the tear-down then only stops the threads.
  bool loop_ended_ = false;
};

}  // namespace test
