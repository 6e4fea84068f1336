// launcher.exe's tray icon when the shell refuses it: a shell window that is
// there but not ready (it answers every icon request with a refusal, as a
// shell still starting does) stands in front of the real one, and once it
// goes the launcher's icon reaches the real notification area by itself.
#include <windows.h>

#include <shellapi.h>

#include <atomic>
#include <thread>

#include "app/launcher_message.h"
#include "gtest/gtest.h"
#include "tests/app/launcher_process.h"
#include "tests/support/temp_dir.h"

namespace {

using test::LauncherProcess;
using test::WaitUntil;

// A top-level window of the shell's notification class, on a thread of its
// own, answering every request the way a shell that cannot take icons yet
// does. The system's icon call looks for the first window of that class, so
// while this one is in front the real shell hears nothing.
class RefusingShell {
 public:
  RefusingShell() {
    thread_ = std::thread([this] { Run(); });
    WaitUntil([this] { return window_.load() != nullptr || failed_.load(); });
  }
  ~RefusingShell() { Close(); }
  RefusingShell(const RefusingShell&) = delete;
  RefusingShell& operator=(const RefusingShell&) = delete;

  HWND window() const { return window_.load(); }
  int refused() const { return refused_.load(); }

  // The window goes, leaving the real shell in front again.
  void Close() {
    if (thread_.joinable()) {
      if (HWND w = window_.load())
        ::PostMessageW(w, WM_CLOSE, 0, 0);
      thread_.join();
    }
  }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<RefusingShell*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message) {
      case WM_COPYDATA:
        if (self)
          ++self->refused_;
        return FALSE;
      case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
      default:
        return ::DefWindowProcW(hwnd, message, wparam, lparam);
    }
  }

  void Run() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"Shell_TrayWnd";
    ::RegisterClassW(&wc);
    HWND w = ::CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, nullptr, WS_POPUP, 0, 0, 1, 1,
                               nullptr, nullptr, wc.hInstance, nullptr);
    if (!w) {
      failed_ = true;
      return;
    }
    ::SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // In front of the real shell's window, whatever its place.
    ::SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    window_ = w;
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    window_ = nullptr;
    ::UnregisterClassW(wc.lpszClassName, wc.hInstance);
  }

  std::thread thread_;
  std::atomic<HWND> window_{nullptr};
  std::atomic<bool> failed_{false};
  std::atomic<int> refused_{0};
};

// Whether the real shell holds the launcher's icon (window `main`, id 0).
bool IconShown(HWND main) {
  NOTIFYICONDATAW icon = {};
  icon.cbSize = sizeof(icon);
  icon.hWnd = main;
  icon.uID = 0;
  return ::Shell_NotifyIconW(NIM_MODIFY, &icon) != FALSE;
}

// The icon the shell refused at start-up is asked for again: once the shell
// can take it, it is there without the player doing anything, so the window
// hidden to the tray can always come back.
TEST(LauncherTrayTest, TheIconARefusingShellDidNotTakeIsAddedOnceTheShellCan) {
  test::TempDir dir;
  ASSERT_TRUE(::CopyFileW(TVL_LAUNCHER_EXE, dir.Join(L"launcher.exe").c_str(), FALSE));
  RefusingShell shell;
  ASSERT_NE(nullptr, shell.window());
  ASSERT_EQ(shell.window(), ::FindWindowExW(nullptr, nullptr, L"Shell_TrayWnd", nullptr))
      << "the stand-in is not the shell window the system finds first";

  LauncherProcess launcher;
  ASSERT_TRUE(launcher.Start(dir.path(), L"", dir.Join(L"trace.txt")));
  HWND main = launcher.WaitForWindow();
  ASSERT_NE(nullptr, main);
  // Refused at start-up, and asked for again while the shell still refuses.
  const int first = [&] {
    WaitUntil([&] { return shell.refused() > 0; });
    return shell.refused();
  }();
  ASSERT_GT(first, 0) << "the launcher never asked the shell for its icon";
  EXPECT_TRUE(WaitUntil([&] { return shell.refused() > first; }))
      << "a refused icon was not asked for again";

  shell.Close();
  EXPECT_TRUE(WaitUntil([&] { return IconShown(main); }))
      << "the shell can take icons again, but the launcher's never came";

  ::PostMessageW(main, LauncherMessage::kExitLauncher, 0, 0);
  EXPECT_EQ(0, launcher.WaitForExit());
}

}  // namespace
