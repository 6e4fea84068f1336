#include "tools/shots/shots.h"

#include <stdio.h>

#include <memory>

#include "ui/core/test_seam.h"
#include "ui/core/window_impl_base.h"

namespace tools {
namespace {

bool WaitShown(ui::Window* window) {
  const DWORD start = ::GetTickCount();
  while (window->GetPresentCount() == 0 || window->GetWindowAlpha() != 255) {
    if (::GetTickCount() - start > 10000)
      return false;
    Pump(20);
  }
  Pump(150);
  return true;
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
    const DWORD left = ms - (::GetTickCount() - start);
    if (static_cast<int>(left) > 0)
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, left, QS_ALLINPUT);
  }
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeout_ms) {
  const DWORD start = ::GetTickCount();
  MSG msg;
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

bool SaveShownWindow(ui::WindowImplBase* window, const std::wstring& path) {
  std::weak_ptr<pbase::WeakFlag> alive = window->GetWeakFlag();
  const bool ok = WaitShown(window) && WriteFileBytes(path, ui::TestSeam::RenderPng(window));
  if (!alive.expired())
    ::DestroyWindow(window->GetHWND());
  Pump(50);
  fwprintf(ok ? stdout : stderr, L"%ls %ls\n", ok ? L"saved" : L"cannot save", path.c_str());
  return ok;
}

}  // namespace tools
