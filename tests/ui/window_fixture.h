// Real framework windows for tests: GDI+ and the framework started once per
// test, a window class that counts what it receives, controls that record
// the events reaching them, and message pumping with generous hang guards.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ui/box/box.h"
#include "ui/control/control.h"
#include "ui/core/event_args.h"
#include "ui/core/ui_globals.h"
#include "ui/core/window.h"

namespace test {

// Runs the thread's messages for `ms` milliseconds.
void PumpFor(DWORD ms);
// Runs messages until `done` holds; false when `timeout_ms` passed first.
bool PumpUntil(const std::function<bool()>& done, DWORD timeout_ms = 5000);

// A plain framework window that counts message 3025 and WM_CLOSE.
class CountingWindow : public ui::Window {
 public:
  std::wstring GetWindowClassName() const override { return L"TvlTestWindow"; }
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message == ui::kMsgTopWindowChanged)
      ++top_window_changed;
    if (message == WM_CLOSE) {
      ++closes;
      close_code = wparam;
    }
    return ui::Window::HandleMessage(message, wparam, lparam);
  }
  // Creates the native window (hidden, not layered unless asked) and binds it.
  HWND CreateAndBind(const ui::Rect& rect, bool layered = false, DWORD style = WS_POPUP);
  // Destroys the native window (if any) first.
  ~CountingWindow() override;

  int top_window_changed = 0;
  int closes = 0;
  WPARAM close_code = 0;
};

// A control that records the type of every event delivered to it, internal
// ones included.
class RecordingControl : public ui::Control {
 public:
  explicit RecordingControl(std::vector<std::wstring>* log = nullptr, std::wstring tag = L"")
      : log_(log), tag_(std::move(tag)) {}
  void DispatchEvent(ui::EventArgs* args) override {
    types.push_back(args->type);
    points.push_back(args->mouse_point);
    wparams.push_back(args->wparam);
    if (log_)
      log_->push_back(tag_ + L":" + std::to_wstring(args->type));
    ui::Control::DispatchEvent(args);
  }
  // A control of fixed size (stretch in the other direction by default).
  static RecordingControl* Sized(int width, int height, const std::wstring& name);

  std::vector<int> types;
  std::vector<ui::Point> points;
  std::vector<WPARAM> wparams;

 private:
  std::vector<std::wstring>* log_;
  std::wstring tag_;
};

// Starts the framework (GDI+, render factory) with no skin; shuts it down.
// Skin failures are recorded in `skin_failures` ("caption|text"), never shown
// in a box that would block the test.
class UiTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::vector<std::wstring> skin_failures;
};

inline LPARAM MakePoint(int x, int y) {
  return MAKELPARAM(static_cast<WORD>(static_cast<int16_t>(x)),
                    static_cast<WORD>(static_cast<int16_t>(y)));
}

}  // namespace test
