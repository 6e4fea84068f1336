#include "base/win_ui_message_pump.h"

#include "base/message_loop.h"

namespace pbase {
namespace {

// Code passed to message hooks for messages this pump handles.
constexpr int kMessageFilterCode = 0x5001;

HINSTANCE ModuleInstance() {
  return ::GetModuleHandleW(nullptr);
}

UINT_PTR TimerId(WinUIMessagePump* pump) {
  return reinterpret_cast<UINT_PTR>(pump);
}

}  // namespace

constexpr wchar_t WinUIMessagePump::kWindowClassName[];

WinUIMessagePump::WinUIMessagePump() {
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = &WndProcThunk;
  window_class.hInstance = ModuleInstance();
  window_class.lpszClassName = kWindowClassName;
  // Every UI pump of the process shares the class; a second registration
  // fails harmlessly.
  ::RegisterClassExW(&window_class);
  message_window_ = ::CreateWindowExW(0, kWindowClassName, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE,
                                      nullptr, ModuleInstance(), nullptr);
  if (message_window_)
    ::SetWindowLongPtrW(message_window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

WinUIMessagePump::~WinUIMessagePump() {
  if (message_window_) {
    ::KillTimer(message_window_, TimerId(this));
    ::SetWindowLongPtrW(message_window_, GWLP_USERDATA, 0);
    ::DestroyWindow(message_window_);
  }
  // Fails while other pumps still have windows of the class; that is fine.
  ::UnregisterClassW(kWindowClassName, ModuleInstance());
}

void WinUIMessagePump::ScheduleWork() {
  if (::InterlockedExchange(&have_work_, 1) != 0)
    return;  // a work message is already pending
  if (!::PostMessageW(message_window_, kMsgHaveWork, reinterpret_cast<WPARAM>(this), 0)) {
    // The queue refused it; let the next post try again.
    ::InterlockedExchange(&have_work_, 0);
  }
}

void WinUIMessagePump::ScheduleDelayedWork(const int64_t& delayed_work_time) {
  delayed_work_time_ = delayed_work_time;
  // The timer only matters while a modal loop we do not own dispatches the
  // messages; our own run loop waits with the exact delay.
  int delay = GetCurrentDelay();
  UINT ms = delay < 10 ? 10u : static_cast<UINT>(delay);
  ::SetTimer(message_window_, TimerId(this), ms, nullptr);
}

LRESULT CALLBACK WinUIMessagePump::WndProcThunk(HWND hwnd,
                                                UINT message,
                                                WPARAM wparam,
                                                LPARAM lparam) {
  if (message == kMsgHaveWork || message == WM_TIMER) {
    // The pump is known from the window itself; wParam must name it too, so a
    // stray message with a made-up wParam is never taken for a pump.
    auto* pump = reinterpret_cast<WinUIMessagePump*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (pump && wparam == reinterpret_cast<WPARAM>(pump)) {
      if (message == kMsgHaveWork)
        pump->HandleWorkMessage();
      else
        pump->HandleTimerMessage();
    }
  }
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

// Reached only when a modal loop we do not own dispatched the work message.
void WinUIMessagePump::HandleWorkMessage() {
  if (!state_) {
    ::InterlockedExchange(&have_work_, 0);
    return;
  }
  ProcessPumpMessage(true);
  if (state_->delegate->DoWork())
    ScheduleWork();
}

void WinUIMessagePump::HandleTimerMessage() {
  ::KillTimer(message_window_, TimerId(this));
  if (!state_)
    return;
  state_->delegate->DoDelayedWork(&delayed_work_time_);
  if (delayed_work_time_ != 0)
    ScheduleDelayedWork(delayed_work_time_);
}

void WinUIMessagePump::DoRunLoop() {
  for (;;) {
    // Sent messages waiting for us are handled by PeekMessage; when they are
    // the only input, look again instead of sleeping.
    bool more_work = (HIWORD(::GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) != 0;
    MSG message;
    if (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
      more_work = ProcessMessage(message);
    if (state_->should_quit)
      break;
    more_work |= state_->delegate->DoWork();
    if (state_->should_quit)
      break;
    more_work |= state_->delegate->DoDelayedWork(&delayed_work_time_);
    if (more_work && delayed_work_time_ == 0)
      ::KillTimer(message_window_, TimerId(this));
    if (state_->should_quit)
      break;
    if (more_work)
      continue;
    more_work = state_->delegate->DoIdleWork();
    if (state_->should_quit)
      break;
    if (more_work)
      continue;
    WaitForWork();
  }
}

void WinUIMessagePump::WaitForWork() {
  int delay = GetCurrentDelay();
  DWORD timeout = delay < 0 ? INFINITE : static_cast<DWORD>(delay);
  DWORD result =
      ::MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  if (result == WAIT_OBJECT_0) {
    // Input for a child window of another thread can wake us with nothing in
    // our own queue; wait for a real message then, rather than spin.
    MSG message;
    if ((HIWORD(::GetQueueStatus(QS_MOUSE)) & QS_MOUSE) &&
        !::PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE)) {
      ::WaitMessage();
    }
  }
}

bool WinUIMessagePump::ProcessMessage(const MSG& message) {
  if (message.message == WM_QUIT) {
    // End this run, and hand the quit on to any enclosing loop.
    state_->should_quit = true;
    ::PostQuitMessage(static_cast<int>(message.wParam));
    return false;
  }
  if (IsOwnWorkMessage(message))
    return ProcessPumpMessage(false);
  if (::CallMsgFilterW(const_cast<MSG*>(&message), kMessageFilterCode))
    return true;

  WillProcessMessage(message);
  if (state_->dispatcher) {
    if (!state_->dispatcher->Dispatch(message))
      state_->should_quit = true;
  } else {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  DidProcessMessage(message);
  return true;
}

// Only a message naming this pump in wParam is its work message; anything
// else addressed to the window is dispatched like any message.
bool WinUIMessagePump::IsOwnWorkMessage(const MSG& message) const {
  return message.message == kMsgHaveWork && message.hwnd == message_window_ &&
         message.wParam == reinterpret_cast<WPARAM>(this);
}

// Handles one other message in place of the removed work message, so that a
// steady stream of tasks never starves input and painting.
bool WinUIMessagePump::ProcessPumpMessage(bool in_foreign_loop) {
  MSG message;
  bool have_message;
  MessageLoop* loop = MessageLoop::current();
  // Taking input away from a loop that waits for it would break that loop:
  // a window move whose button release went to the window instead keeps
  // the window glued to the pointer after the button is up.
  if (in_foreign_loop || (loop && loop->os_modal())) {
    have_message = ::PeekMessageW(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE) ||
                   ::PeekMessageW(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE);
  } else {
    have_message = ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE;
  }
  ::InterlockedExchange(&have_work_, 0);
  if (!have_message)
    return false;
  // The replacement may enter a modal loop: make sure a work message follows.
  ScheduleWork();
  // Never recurse into another work message: each would schedule the next.
  if (IsOwnWorkMessage(message))
    return true;
  return ProcessMessage(message);
}

}  // namespace pbase
