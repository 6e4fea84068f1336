// The main window's part in the single-instance protocol and its answers to
// the show, hide and exit messages, with real windows on the test's thread.
#include "forms/stand_in_main_window.h"

#include <windows.h>

#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "app/single_instance.h"
#include "gtest/gtest.h"

namespace {

const wchar_t kProperty[] = L"_TVL_LAUNCHER_";

// Dispatches this thread's messages until WM_QUIT arrives; returns its exit
// code, or -1 when none came.
int PumpUntilQuit() {
  // Bounds the wait to 30 seconds, so a window that never posts WM_QUIT fails its test with -1
  // instead of hanging the run.
  const ULONGLONG deadline = ::GetTickCount64() + 30000;
  // Each round empties the queue and then sleeps until new input or for at most 100 ms, so the
  // deadline is checked again even when no message comes.
  while (::GetTickCount64() < deadline) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT)
        return static_cast<int>(message.wParam);
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
  }
  return -1;
}

// Removes a WM_QUIT left for this thread, so one case cannot end another's
// pump.
bool TakeQuit() {
  MSG message;
  bool quit = false;
  // The filter takes WM_QUIT alone and leaves other messages queued for the test that needs them.
  while (::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
    quit = true;
  return quit;
}

class StandInMainWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    // Runs before the window exists, so a quit left by an earlier test cannot be mistaken for one
    // from this window.
    TakeQuit();
    ASSERT_TRUE(window_.Create());
  }
  void TearDown() override { TakeQuit(); }

  // Must stay above window_, which keeps a pointer to it: members are destroyed in reverse order,
  // and the window still clears its entry in the store when it is destroyed.
  LauncherStore store_;
  StandInMainWindow window_{&store_};
};

TEST_F(StandInMainWindowTest, RegistersItselfAsTheRunningLauncher) {
  HWND hwnd = window_.hwnd();
  ASSERT_TRUE(::IsWindow(hwnd));
  wchar_t title[32] = {};
  ::GetWindowTextW(hwnd, title, 32);
  EXPECT_STREQ(L"Launcher", title);
  const LONG style = ::GetWindowLongW(hwnd, GWL_STYLE);
  // Masking first means that each bit of the mask has to be set, while further style bits, such as
  // the one for visibility, do not matter.
  EXPECT_EQ(0x00CE0000, style & 0x00CE0000);
  EXPECT_EQ(0, style & WS_MAXIMIZEBOX);
  EXPECT_TRUE(::IsWindowVisible(hwnd));
  // The registration is checked from three sides: the store's own record, the raw property on the
  // window, and the search that a second launcher runs.
  EXPECT_EQ(hwnd, store_.GetMainWindow());
  EXPECT_EQ(hwnd, ::GetPropW(hwnd, kProperty));
  EXPECT_EQ(hwnd, FindRunningLauncherWindow());
}

// SendMessageW to a window of the same thread calls its procedure directly, so the effect can be
// checked on the next line without pumping messages.
TEST_F(StandInMainWindowTest, HidesToTrayAndShowsAgain) {
  HWND hwnd = window_.hwnd();
  ::SendMessageW(hwnd, LauncherMessage::kHideToTray, 0, 0);
  EXPECT_FALSE(::IsWindowVisible(hwnd));
  // Hidden in the tray it is still the running launcher.
  EXPECT_EQ(hwnd, FindRunningLauncherWindow());
  ::SendMessageW(hwnd, LauncherMessage::kShowMainWindow, 0, 0);
  EXPECT_TRUE(::IsWindowVisible(hwnd));

  ::ShowWindow(hwnd, SW_MINIMIZE);
  // A minimized window still counts as visible for IsWindowVisible, so the restore has to be
  // checked with IsIconic.
  ASSERT_TRUE(::IsIconic(hwnd));
  ::SendMessageW(hwnd, LauncherMessage::kShowMainWindow, 2, 0);
  EXPECT_FALSE(::IsIconic(hwnd));
}

TEST_F(StandInMainWindowTest, ExitClosesForGoodAndEndsTheUiLoop) {
  // The handle is copied first because window_.hwnd() is null once the window has closed, and
  // IsWindow needs the old value.
  HWND hwnd = window_.hwnd();
  ::SendMessageW(hwnd, LauncherMessage::kExitLauncher, 0, 0);
  EXPECT_EQ(0, PumpUntilQuit());
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_EQ(nullptr, window_.hwnd());
  EXPECT_EQ(nullptr, store_.GetMainWindow());
  EXPECT_EQ(nullptr, FindRunningLauncherWindow());
}

TEST_F(StandInMainWindowTest, CloseRemovesThePropertyBeforeTheWindowGoes) {
  HWND hwnd = window_.hwnd();
  // Watch the window's last moment: the property must be gone by then, so
  // that a second launcher never finds a window that is closing.
  static HANDLE property_at_destroy;
  // Starts as a value that GetPropW does not give for a missing property. The null expected at the
  // end then proves that WM_DESTROY was seen and the property was gone, not merely that the hook
  // never ran.
  property_at_destroy = INVALID_HANDLE_VALUE;
  // Static, because only a lambda without captures converts to a WNDPROC. Both variables are
  // assigned apart from their declarations, since a static initializer would run only once if the
  // test is repeated.
  static WNDPROC original;
  original = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
      hwnd, GWLP_WNDPROC,
      reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        // Looks before forwarding the message, so a window that removed the property only in its
        // own WM_DESTROY handling would fail.
        if (m == WM_DESTROY)
          property_at_destroy = ::GetPropW(w, L"_TVL_LAUNCHER_");
        return ::CallWindowProcW(original, w, m, wp, lp);
      })));
  ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(0, PumpUntilQuit());
  EXPECT_EQ(nullptr, property_at_destroy);
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_EQ(nullptr, store_.GetMainWindow());
}

// The second window has its own store, so its end can be told apart from the fixture's window.
// Unlike WM_CLOSE, destroying the object must not post WM_QUIT, which would end the loop that
// other windows on this thread still need.
TEST_F(StandInMainWindowTest, DestroyingTheObjectClosesTheWindowWithoutQuitting) {
  HWND hwnd = window_.hwnd();
  LauncherStore store;
  HWND other_hwnd = nullptr;
  {
    StandInMainWindow other(&store);
    ASSERT_TRUE(other.Create());
    other_hwnd = other.hwnd();
    ASSERT_EQ(other_hwnd, store.GetMainWindow());
  }
  EXPECT_FALSE(::IsWindow(other_hwnd));
  EXPECT_EQ(nullptr, store.GetMainWindow());
  EXPECT_FALSE(TakeQuit());
  EXPECT_TRUE(::IsWindow(hwnd));
  EXPECT_EQ(hwnd, FindRunningLauncherWindow());
}

// Uses a plain STATIC control, so the property can only come from the store.
// SetMainWindow(nullptr) gets no handle, so the store has to take the property off the window it
// recorded before.
TEST(LauncherStoreMainWindow, SetsAndRemovesTheSingleInstanceProperty) {
  HWND window = ::CreateWindowExW(0, L"STATIC", L"plain", 0, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
  ASSERT_NE(nullptr, window);
  LauncherStore store;
  store.SetMainWindow(window);
  EXPECT_EQ(window, store.GetMainWindow());
  EXPECT_EQ(window, ::GetPropW(window, kProperty));
  store.SetMainWindow(nullptr);
  EXPECT_EQ(nullptr, store.GetMainWindow());
  EXPECT_EQ(nullptr, ::GetPropW(window, kProperty));
  ::DestroyWindow(window);
}

// The decoy's property holds a live window's handle, yet the search must return null and not
// follow it. Once both windows carry the property, the decoy must not stop the search from
// reaching the window that names itself.
TEST(FindRunningLauncherWindow, IgnoresAPropertyThatDoesNotNameItsOwnWindow) {
  HWND decoy = ::CreateWindowExW(0, L"STATIC", L"decoy", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
  HWND other = ::CreateWindowExW(0, L"STATIC", L"other", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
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

TEST_F(StandInMainWindowTest, ActivatingAHiddenLauncherAsksItToShowItself) {
  HWND hwnd = window_.hwnd();
  ::SendMessageW(hwnd, LauncherMessage::kHideToTray, 0, 0);
  ActivateRunningLauncher(hwnd);
  MSG message;
  // Finding the message in the queue shows that it was posted, not sent. It is taken out without
  // being dispatched, so the visibility checked below does not come from the window's own handling
  // of it.
  EXPECT_TRUE(::PeekMessageW(&message, hwnd, LauncherMessage::kShowMainWindow,
                             LauncherMessage::kShowMainWindow, PM_REMOVE));
  EXPECT_EQ(0u, message.wParam);
  EXPECT_TRUE(::IsWindowVisible(hwnd));

  // A visible launcher is only brought forward.
  ActivateRunningLauncher(hwnd);
  EXPECT_FALSE(::PeekMessageW(&message, hwnd, LauncherMessage::kShowMainWindow,
                              LauncherMessage::kShowMainWindow, PM_REMOVE));
}

// Both guards live on one thread, so a lock that its owner may take again would not be enough.
// Leaving the scope must release the hold, or the third guard would fail.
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

namespace {

// Scripts wait for the flow to come to rest through this answer.
TEST_F(StandInMainWindowTest, AnswersThePublishedState) {
  // The answer packs the first published value into the low word and the second into the high
  // word: 7 and 1 give 0x00010007, and 3 and 0 give plain 3. Before anything is published it is 0.
  // Changing the store between queries shows that the window reads the current state each time.
  const UINT query = StandInMainWindow::kQueryStateMessage;
  EXPECT_EQ(0, ::SendMessageW(window_.hwnd(), query, 0, 0));
  store_.published.SetCurrent(7, 1);
  EXPECT_EQ(MAKELRESULT(7, 1), ::SendMessageW(window_.hwnd(), query, 0, 0));
  store_.published.SetCurrent(3, 0);
  EXPECT_EQ(MAKELRESULT(3, 0), ::SendMessageW(window_.hwnd(), query, 0, 0));
}

}  // namespace
