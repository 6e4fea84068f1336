// The pump of a thread that owns windows: interleaves Win32 message dispatch
// with task work, and keeps tasks running inside modal loops it does not own
// (window drag, menus, message boxes) through a hidden message-only window.
//
// Owned by its UI loop; the message window lives as long as the pump. Only
// ScheduleWork may be called from other threads.
#pragma once

#include <windows.h>

#include "base/win_message_pump.h"

namespace pbase {

class WinUIMessagePump : public WinMessagePump {
 public:
  // Posted to the pump window to wake the pump; wParam is the pump.
  static constexpr UINT kMsgHaveWork = WM_USER + 1;
  static constexpr wchar_t kWindowClassName[] = L"TarnvaleMessagePumpWindow";

  WinUIMessagePump();
  ~WinUIMessagePump() override;

  void ScheduleWork() override;
  void ScheduleDelayedWork(const int64_t& delayed_work_time) override;

  // Runs the message loop with every message handed to `dispatcher`.
  void RunWithDispatcher(Delegate* delegate, Dispatcher* dispatcher) {
    WinMessagePump::RunWithDispatcher(delegate, dispatcher);
  }

  HWND message_window() const { return message_window_; }

 protected:
  void DoRunLoop() override;
  // Notification points around each dispatched message; nothing here.
  virtual void WillProcessMessage(const MSG& /*message*/) {}
  virtual void DidProcessMessage(const MSG& /*message*/) {}

 private:
  static LRESULT CALLBACK WndProcThunk(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  void HandleWorkMessage();
  void HandleTimerMessage();
  void WaitForWork();
  bool ProcessMessage(const MSG& message);
  // `in_foreign_loop`: the work message was dispatched by a modal loop the
  // pump does not own (a window move or size, a menu, a dialog); that loop
  // reads the input itself, so only a paint or a timer may stand in.
  bool ProcessPumpMessage(bool in_foreign_loop);
  bool IsOwnWorkMessage(const MSG& message) const;

  HWND message_window_ = nullptr;
};

}  // namespace pbase
