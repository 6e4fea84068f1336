/*
 * Runs a loop that alternates between tasks and finished IO, and sleeps on a completion port when
 * neither is left. Wake-ups and IO completions arrive through the same port, so one wait serves
 * both. A flag shared with posting threads keeps wake-up packets from piling up.
 */
#include "base/win_io_message_pump.h"

namespace pbase {

WinIOMessagePump::WinIOMessagePump()
    : port_(::CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1)) {}

WinIOMessagePump::~WinIOMessagePump() = default;

void WinIOMessagePump::ScheduleWork() {
  if (::InterlockedExchange(&have_work_, 1) != 0)
    return;  // a wake-up packet is already pending
  // The pump's own address as both key and overlapped marks the wake-up packet. If posting fails,
  // the flag is cleared so a later call can try again.
  if (!::PostQueuedCompletionStatus(port_.Get(), 0, reinterpret_cast<ULONG_PTR>(this),
                                    reinterpret_cast<OVERLAPPED*>(this))) {
    ::InterlockedExchange(&have_work_, 0);
  }
}

void WinIOMessagePump::ScheduleDelayedWork(const int64_t& delayed_work_time) {
  // Only called on the pump's thread, whose next wait uses it.
  delayed_work_time_ = delayed_work_time;
}

bool WinIOMessagePump::RegisterIOHandle(HANDLE io_handle) {
  return ::CreateIoCompletionPort(io_handle, port_.Get(), 0, 1) == port_.Get();
}

void WinIOMessagePump::DoRunLoop() {
  for (;;) {
    bool more_work = state_->delegate->DoWork();
    if (state_->should_quit)
      break;
    // A zero time-out only polls, so finished IO gets its turn even while tasks keep coming.
    more_work |= WaitForIOCompletion(0);
    if (state_->should_quit)
      break;
    more_work |= state_->delegate->DoDelayedWork(&delayed_work_time_);
    if (state_->should_quit)
      break;
    if (more_work)
      continue;
    more_work = state_->delegate->DoIdleWork();
    if (state_->should_quit)
      break;
    if (more_work)
      continue;
    int delay = GetCurrentDelay();
    WaitForIOCompletion(delay < 0 ? INFINITE : static_cast<DWORD>(delay));
  }
}

bool WinIOMessagePump::WaitForIOCompletion(DWORD timeout) {
  DWORD bytes = 0;
  ULONG_PTR key = 0;
  OVERLAPPED* overlapped = nullptr;
  DWORD error = 0;
  if (!::GetQueuedCompletionStatus(port_.Get(), &bytes, &key, &overlapped, timeout)) {
    // A null overlapped means no packet was taken; otherwise the packet of a failed IO was
    // dequeued and must still be handled below.
    if (!overlapped)
      return false;  // time-out, or the port itself failed
    error = ::GetLastError();
    bytes = 0;
  }
  // Clearing the flag before the loop returns to DoWork lets a task queued later post a new
  // packet.
  if (key == reinterpret_cast<ULONG_PTR>(this) &&
      overlapped == reinterpret_cast<OVERLAPPED*>(this)) {
    ::InterlockedExchange(&have_work_, 0);
    return true;
  }
  IOContext* context = reinterpret_cast<IOContext*>(overlapped);
  if (!context->handler) {
    // Its handler went away while the IO was in flight.
    delete context;
    return true;
  }
  WillProcessIOEvent();
  context->handler->OnIOCompleted(context, bytes, error);
  DidProcessIOEvent();
  return true;
}

}  // namespace pbase
