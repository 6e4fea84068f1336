/*
 * Brings the framework up and down around each test and pumps the thread's messages by hand. Both
 * pumps alternate between draining the queue and waiting at most 5 ms for new input.
 */
#include "tests/ui/window_fixture.h"

#include "ui/markup/markup_builder.h"

namespace test {
namespace {

// Handles every message already queued for this thread.
void DispatchPending() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

}  // namespace

void PumpFor(DWORD ms) {
  const DWORD start = ::GetTickCount();
  // Unsigned subtraction keeps the elapsed time right when the tick count wraps: start 0xFFFFFFF0
  // and now 0x10 give 32 ms.
  while (::GetTickCount() - start < ms) {
    DispatchPending();
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeout_ms) {
  const DWORD start = ::GetTickCount();
  // The condition is tested before the clock, so one that already holds succeeds without
  // dispatching anything, even with a timeout of 0.
  while (!done()) {
    if (::GetTickCount() - start > timeout_ms)
      return false;
    DispatchPending();
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  return true;
}

HWND CountingWindow::CreateAndBind(const ui::Rect& rect, bool layered, DWORD style) {
  HWND hwnd = Create(nullptr, L"test", style, 0, layered, rect);
  if (hwnd)
    InitWindow(hwnd);
  return hwnd;
}

CountingWindow::~CountingWindow() {
  if (GetHWND() && ::IsWindow(GetHWND()))
    ::DestroyWindow(GetHWND());
}

RecordingControl* RecordingControl::Sized(int width, int height, const std::wstring& name) {
  auto* control = new RecordingControl();
  control->SetName(name);
  // A negative width or height leaves that direction unfixed.
  if (width >= 0)
    control->SetFixedWidth(width, true, false);
  if (height >= 0)
    control->SetFixedHeight(height, false);
  return control;
}

void UiTest::SetUp() {
  ui::UiGlobals::Startup(L"", nullptr, L"", L"en");
  ui::MarkupBuilder::InstallGlobalResourceLoader();
  ui::UiGlobals::SetErrorReporter([this](const std::wstring& caption, const std::wstring& text) {
    skin_failures.push_back(caption + L"|" + text);
  });
}

void UiTest::TearDown() {
  // Let queued deletions and fades finish before the globals go.
  PumpFor(20);
  // The reporter captured this fixture, so it must be dropped before the fixture is destroyed.
  ui::UiGlobals::SetErrorReporter(nullptr);
  ui::UiGlobals::Shutdown();
}

}  // namespace test
