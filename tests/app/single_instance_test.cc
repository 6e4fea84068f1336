// The launcher's single-instance protocol with real windows on the test's
// thread: the store sets and removes the window property by which a second
// launcher finds the first, the search trusts only a property that names its
// own window, a hidden launcher is asked to show itself, and the guard has one
// holder at a time. What the main window itself does with these (its show,
// hide and exit messages, the property gone before the window) is tested on
// the real window in forms_main_form_tests.
#include <windows.h>

#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "app/single_instance.h"
#include "gtest/gtest.h"

namespace {

const wchar_t kProperty[] = L"_TVL_LAUNCHER_";

HWND MakeWindow(const wchar_t* text, DWORD style = 0) {
  return ::CreateWindowExW(0, L"STATIC", text, style, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                           nullptr);
}

TEST(LauncherStoreMainWindow, SetsAndRemovesTheSingleInstanceProperty) {
  HWND window = MakeWindow(L"plain");
  ASSERT_NE(nullptr, window);
  LauncherStore store;
  store.SetMainWindow(window);
  EXPECT_EQ(window, store.GetMainWindow());
  EXPECT_EQ(window, ::GetPropW(window, kProperty));
  EXPECT_EQ(window, FindRunningLauncherWindow());
  store.SetMainWindow(nullptr);
  EXPECT_EQ(nullptr, store.GetMainWindow());
  EXPECT_EQ(nullptr, ::GetPropW(window, kProperty));
  EXPECT_EQ(nullptr, FindRunningLauncherWindow());
  ::DestroyWindow(window);
}

TEST(FindRunningLauncherWindow, IgnoresAPropertyThatDoesNotNameItsOwnWindow) {
  HWND decoy = MakeWindow(L"decoy");
  HWND other = MakeWindow(L"other");
  ASSERT_TRUE(decoy && other);
  ::SetPropW(decoy, kProperty, other);
  EXPECT_EQ(nullptr, FindRunningLauncherWindow());
  ::SetPropW(other, kProperty, other);
  EXPECT_EQ(other, FindRunningLauncherWindow());
  ::RemovePropW(decoy, kProperty);
  ::RemovePropW(other, kProperty);
  ::DestroyWindow(decoy);
  ::DestroyWindow(other);
}

TEST(ActivateRunningLauncher, AsksAHiddenLauncherToShowItself) {
  HWND window = MakeWindow(L"launcher", WS_OVERLAPPED);
  ASSERT_NE(nullptr, window);
  ActivateRunningLauncher(window);
  MSG message;
  ASSERT_TRUE(::PeekMessageW(&message, window, LauncherMessage::kShowMainWindow,
                             LauncherMessage::kShowMainWindow, PM_REMOVE));
  // Only shown: no update flow is started on a second start.
  EXPECT_EQ(0u, message.wParam);
  EXPECT_TRUE(::IsWindowVisible(window));

  // A visible launcher is only brought forward.
  ActivateRunningLauncher(window);
  EXPECT_FALSE(::PeekMessageW(&message, window, LauncherMessage::kShowMainWindow,
                              LauncherMessage::kShowMainWindow, PM_REMOVE));
  ::DestroyWindow(window);
}

TEST(SingleInstanceGuard, OnlyOneHolderAtATime) {
  {
    SingleInstanceGuard first;
    ASSERT_TRUE(first.Acquire());
    SingleInstanceGuard second;
    EXPECT_FALSE(second.Acquire());
  }
  SingleInstanceGuard after;
  EXPECT_TRUE(after.Acquire());
}

}  // namespace
