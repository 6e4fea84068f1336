// Shows the framework's test window, or its bare peer, for screenshots and
// benchmarks.
//
//   tvl_window_tool gallery SKIN_DIR IMAGE_DIR OUT_DIR
//       shows the test window, waits for its fade-in and a GIF frame, then
//       writes OUT_DIR\window.png (the X display under the window; with no
//       compositor the shadow margin shows black there) and
//       OUT_DIR\window-offscreen.png (its offscreen render, shadow alpha kept)
//   tvl_window_tool start SKIN_DIR IMAGE_DIR
//   tvl_window_tool peer-start IMAGE_DIR
//       prints "first-present <ms>": milliseconds from process creation to
//       the first present of the test window / of the peer (a WS_POPUP window
//       of the same size drawing background.png with GDI+), then exits
//   tvl_window_tool show SKIN_DIR IMAGE_DIR
//       shows the test window until it is closed, printing "button-up NAME"
//       (flushed) when a named control gets a left button up: a target for
//       tvl_driver's ui-* commands (start it with TVL_UI_TEST_SEAM=1)
//   tvl_window_tool peer-show IMAGE_DIR
//       shows the peer until it is closed (the idle benchmark measures both
//       from outside, bench/window/window_bench.py)
//
// Exit status 0 on success. One thread.
#include <windows.h>

#include <stdio.h>

#include <memory>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/ui/test_skin.h"
#include "tools/shots/shots.h"
#include "ui/box/box.h"
#include "ui/core/event_args.h"
#include "ui/markup/markup_builder.h"
#include "ui/core/test_seam.h"
#include "ui/core/ui_globals.h"
#include "ui/render/gdiplus_api.h"
#include "ui/render/render_context.h"

namespace {

// The test window's outer size: the skin's 480 x 320 and a 14-pixel shadow.
constexpr int kWidth = 508;
constexpr int kHeight = 348;

double MsSinceProcessStart() {
  FILETIME created, exited, kernel, user, now;
  ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
  ::GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER a, b;
  a.LowPart = created.dwLowDateTime;
  a.HighPart = created.dwHighDateTime;
  b.LowPart = now.dwLowDateTime;
  b.HighPart = now.dwHighDateTime;
  return static_cast<double>(b.QuadPart - a.QuadPart) / 10000.0;
}

// The screen under `hwnd` as PNG.
bool SaveScreen(HWND hwnd, const std::wstring& path) {
  RECT rect = {};
  ::GetWindowRect(hwnd, &rect);
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, w, h, screen, rect.left, rect.top, SRCCOPY | CAPTUREBLT);
  ::SelectObject(memory, old);
  bool ok = false;
  {
    Gdiplus::Bitmap image(bitmap, nullptr);
    const CLSID png = {
        0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
    ok = image.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
  }
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  return ok;
}

// Prints "button-up NAME" for every named control of the tree under `control`.
void ReportButtonUps(ui::Control* control) {
  if (!control)
    return;
  if (!control->GetName().empty()) {
    const std::wstring name = control->GetName();
    control->AttachEvent(ui::kEvButtonUp, [name](ui::EventArgs*) {
      wprintf(L"button-up %ls\n", name.c_str());
      fflush(stdout);
      return true;
    });
  }
  if (auto* box = dynamic_cast<ui::Box*>(control)) {
    for (int i = 0; i < box->GetCount(); ++i)
      ReportButtonUps(box->GetItemAt(i));
  }
}

// The framework with the test skin in a fresh folder under %TEMP%.
std::wstring StartFramework(const std::wstring& skin_dir, const std::wstring& image_dir) {
  wchar_t temp[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, temp);
  std::wstring root =
      std::wstring(temp) + L"tvl_window_tool_" + std::to_wstring(::GetCurrentProcessId());
  ::CreateDirectoryW(root.c_str(), nullptr);
  ui::UiGlobals::Startup(L"", nullptr, L"", L"en");
  ui::MarkupBuilder::InstallGlobalResourceLoader();
  if (!test::InstallTestSkin(skin_dir, image_dir, root)) {
    fwprintf(stderr, L"window tool: cannot install the test skin into %ls\n", root.c_str());
    return std::wstring();
  }
  ui::UiGlobals::SetResourcePath(root);
  ui::UiGlobals::LoadGlobalResource();
  return root;
}

test::TestSkinWindow* ShowTestWindow() {
  auto* window = new test::TestSkinWindow();
  if (!window->Create(nullptr, L"Tarnvale test window", WS_POPUP, 0, true,
                      ui::Rect(40, 40, 40 + kWidth, 40 + kHeight))) {
    return nullptr;
  }
  window->ShowWindow(true, false);
  return window;
}

bool PumpUntilPresented(ui::Window* window, DWORD timeout_ms) {
  const DWORD start = ::GetTickCount();
  MSG msg;
  while (window->GetPresentCount() == 0) {
    if (::GetTickCount() - start > timeout_ms)
      return false;
    if (::GetMessageW(&msg, nullptr, 0, 0) <= 0)
      return false;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return true;
}

// The peer: a bare Win32 window drawing the background with GDI+.
Gdiplus::Bitmap* g_background = nullptr;
bool g_peer_presented = false;

LRESULT CALLBACK PeerProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hwnd, &ps);
    {
      Gdiplus::Graphics graphics(dc);
      graphics.DrawImage(g_background, 0, 0, kWidth, kHeight);
    }
    ::EndPaint(hwnd, &ps);
    g_peer_presented = true;
    return 0;
  }
  if (message == WM_ERASEBKGND)
    return 1;
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

HWND ShowPeer(const std::wstring& image_dir) {
  const std::wstring path = image_dir + L"\\background.png";
  g_background = new Gdiplus::Bitmap(path.c_str());
  WNDCLASSW wc = {};
  wc.lpfnWndProc = PeerProc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"TvlWindowPeer";
  ::RegisterClassW(&wc);
  HWND hwnd = ::CreateWindowExW(0, wc.lpszClassName, L"peer", WS_POPUP, 40, 40, kWidth, kHeight,
                                nullptr, nullptr, wc.hInstance, nullptr);
  ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  return hwnd;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartupInput input;

  if (mode == L"peer-start" && argc == 3) {
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    HWND hwnd = ShowPeer(argv[2]);
    MSG msg;
    while (!g_peer_presented && ::GetMessageW(&msg, nullptr, 0, 0) > 0)
      ::DispatchMessageW(&msg);
    wprintf(L"first-present %.1f\n", MsSinceProcessStart());
    ::DestroyWindow(hwnd);
    return 0;
  }
  if (mode == L"peer-show" && argc == 3) {
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    HWND hwnd = ShowPeer(argv[2]);
    MSG msg;
    while (::IsWindow(hwnd) && ::GetMessageW(&msg, nullptr, 0, 0) > 0)
      ::DispatchMessageW(&msg);
    return 0;
  }
  if ((mode == L"start" && argc == 4) || (mode == L"show" && argc == 4) ||
      (mode == L"gallery" && argc == 5)) {
    const std::wstring root = StartFramework(argv[2], argv[3]);
    if (root.empty())
      return 1;
    test::TestSkinWindow* window = ShowTestWindow();
    if (!window || !PumpUntilPresented(window, 10000)) {
      fwprintf(stderr, L"window tool: the test window did not present\n");
      return 1;
    }
    int status = 0;
    if (mode == L"start") {
      wprintf(L"first-present %.1f\n", MsSinceProcessStart());
    } else if (mode == L"show") {
      ReportButtonUps(window->GetRoot());
      const HWND hwnd = window->GetHWND();
      MSG msg;
      while (::IsWindow(hwnd) && ::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
      }
      tools::Pump(50);
      ui::UiGlobals::Shutdown();
      test::RemoveTree(root);
      return 0;
    } else {
      tools::Pump(800);  // the fade-in ends, the GIF shows a frame
      const std::wstring out = argv[4];
      ui::TestSeam::SetEnabledForTesting(true);
      const bool offscreen =
          tools::WriteFileBytes(out + L"\\window-offscreen.png", ui::TestSeam::RenderPng(window));
      const bool screen = SaveScreen(window->GetHWND(), out + L"\\window.png");
      status = offscreen && screen ? 0 : 1;
    }
    ::DestroyWindow(window->GetHWND());
    tools::Pump(50);
    ui::UiGlobals::Shutdown();
    test::RemoveTree(root);
    return status;
  }
  fwprintf(stderr,
           L"usage: tvl_window_tool gallery SKIN_DIR IMAGE_DIR OUT_DIR | start SKIN_DIR IMAGE_DIR "
           L"| peer-start IMAGE_DIR | show SKIN_DIR IMAGE_DIR | peer-show IMAGE_DIR\n");
  return 2;
}
