/*
 * Keeps the calling thread's messages running until a window has painted and settled, then writes
 * its offscreen render to disk. SaveShownWindow goes through SaveSettled, which waits, pumps a
 * little longer and ends in SaveRender; window code runs inside those waits. Two file-wide
 * switches, set beforehand, decide whether SaveRender adds a control tree and a screen capture.
 */
#include "tools/shots/shots.h"

#include <stdint.h>
#include <stdio.h>

#include <memory>

#include "ui/core/test_seam.h"
#include "ui/core/window_impl_base.h"

namespace tools {
namespace {

bool g_trees_wanted = false;
bool g_screen_wanted = false;

// The primary screen's pixels as a PNG (opaque); empty when they cannot be
// read back.
std::string ScreenPng() {
  const int width = ::GetSystemMetrics(SM_CXSCREEN);
  const int height = ::GetSystemMetrics(SM_CYSCREEN);
  if (width <= 0 || height <= 0)
    return std::string();
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // The negative height stores the rows top-down; a positive one would store the bottom row first
  // and turn the picture over.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::string png;
  if (memory && bitmap && bits) {
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    if (::BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY)) {
      auto* pixels = static_cast<uint32_t*>(bits);
      // A screen copy carries no usable alpha, so each pixel is made opaque; at alpha 255
      // premultiplied and plain colours are the same.
      for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
        pixels[i] |= 0xFF000000u;
      png = ui::EncodePremultipliedPng(bits, width, height, width * 4);
    }
    ::SelectObject(memory, old);
  }
  if (bitmap)
    ::DeleteObject(bitmap);
  if (memory)
    ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  return png;
}

bool Report(const std::wstring& path, bool saved) {
  fwprintf(saved ? stdout : stderr, L"%ls %ls\n", saved ? L"saved" : L"cannot save", path.c_str());
  return saved;
}

}  // namespace

void Pump(DWORD ms) {
  const DWORD start = ::GetTickCount();
  MSG msg;
  while (::GetTickCount() - start < ms) {
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    // Unsigned arithmetic wraps once time is up: with ms 50 and 53 elapsed, the cast below reads
    // -3 and skips the wait, which would otherwise last for weeks.
    const DWORD left = ms - (::GetTickCount() - start);
    if (static_cast<int>(left) > 0)
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, left, QS_ALLINPUT);
  }
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeout_ms) {
  const DWORD start = ::GetTickCount();
  MSG msg;
  // The condition is tested before the clock, so one that already holds succeeds even with a zero
  // timeout. The 10 ms wait below gets it tested again when no message arrives.
  while (!done()) {
    if (::GetTickCount() - start > timeout_ms)
      return false;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  if (bytes.empty())
    return false;
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (!file)
    return false;
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Closing flushes buffered bytes and can itself fail, so it comes first and runs even after a
  // short write.
  return fclose(file) == 0 && ok;
}

void LoadPrivateFonts(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE find = ::FindFirstFileW((folder + L"\\*.ttf").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE)
    return;
  do {
    ::AddFontResourceExW((folder + L"\\" + found.cFileName).c_str(), FR_PRIVATE, nullptr);
  } while (::FindNextFileW(find, &found));
  ::FindClose(find);
}

bool WaitPresented(ui::Window* window, const std::function<bool()>& settled) {
  return PumpUntil(
      [window, &settled] {
        return window->GetPresentCount() > 0 && window->GetWindowAlpha() == 255 &&
               (!settled || settled());
      },
      10000);
}

void SetTreesWanted(bool wanted) {
  g_trees_wanted = wanted;
}

void SetScreenWanted(bool wanted) {
  g_screen_wanted = wanted;
}

bool SaveRender(ui::Window* window, const std::wstring& path) {
  bool saved = WriteFileBytes(path, ui::TestSeam::RenderPng(window));
  const size_t dot = path.rfind(L'.');
  // For a.png the companions are a.json and a-screen.png. Each is tried only while everything
  // before it was written, and its failure fails the whole save.
  if (saved && g_trees_wanted && dot != std::wstring::npos)
    saved = WriteFileBytes(path.substr(0, dot) + L".json", ui::TestSeam::DescribeTree(window));
  if (saved && g_screen_wanted && dot != std::wstring::npos)
    saved = WriteFileBytes(path.substr(0, dot) + L"-screen.png", ScreenPng());
  return Report(path, saved);
}

bool SaveSettled(ui::Window* window,
                 const std::wstring& path,
                 DWORD settle_ms,
                 const std::function<bool()>& settled) {
  if (!WaitPresented(window, settled))
    return Report(path, false);
  Pump(settle_ms);
  return SaveRender(window, path);
}

bool SaveShownWindow(ui::WindowImplBase* window, const std::wstring& path) {
  // Taken before any message runs, because a handler may destroy the window during the save;
  // afterwards only this flag tells whether the pointer may still be used.
  std::weak_ptr<pbase::WeakFlag> alive = window->GetWeakFlag();
  const bool ok = SaveSettled(window, path, 150);
  if (!alive.expired())
    ::DestroyWindow(window->GetHWND());
  Pump(50);
  return ok;
}

}  // namespace tools
