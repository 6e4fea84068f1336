#include "browser/async_modal_runner.h"

#include <objbase.h>

#include <utility>

namespace pux_comp {

AsyncModalRunner::AsyncModalRunner(Delegate* delegate)
    : delegate_(delegate), started_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

AsyncModalRunner::~AsyncModalRunner() {
  // After a normal close the thread has left its dialog: the WM_QUIT reaches
  // no loop and does nothing.
  PostQuit(false);
  // The thread may still be inside the dialog: it is joined before the
  // dialog it shows is deleted, never the other way round.
  Join();
  window_.reset();
}

void AsyncModalRunner::SetWindow(std::unique_ptr<ModalWndBase> window) {
  window_ = std::move(window);
}

bool AsyncModalRunner::StartAndWait() {
  if (!started_.IsValid() || !Start())
    return false;
  running_ = ::WaitForSingleObject(started_.Get(), INFINITE) == WAIT_OBJECT_0;
  return running_;
}

void AsyncModalRunner::PostQuit(bool close_dialog) {
  if (!running_ || quit_posted_)
    return;
  quit_posted_ = true;
  ::PostThreadMessageW(thread_id(), WM_QUIT, 0, 0);
  if (close_dialog && window_)
    window_->RequestCloseFromOtherThread(thread_id());
}

bool AsyncModalRunner::WaitEnded(DWORD ms) {
  if (!has_thread())
    return true;
  // A closing dialog re-enables its owner, a window of the waiting thread,
  // with a message sent to it: the wait answers sent messages, or the dialog
  // thread and this one would wait on each other until the bound.
  const HANDLE thread = thread_handle();
  const ULONGLONG deadline = ::GetTickCount64() + ms;
  for (;;) {
    const ULONGLONG now = ::GetTickCount64();
    const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
    const DWORD woke = ::MsgWaitForMultipleObjects(1, &thread, FALSE, left, QS_SENDMESSAGE);
    if (woke == WAIT_OBJECT_0)
      break;
    if (woke != WAIT_OBJECT_0 + 1)
      return false;
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  Join();
  return true;
}

void AsyncModalRunner::ForgetDelegate() {
  pbase::AutoLock hold(delegate_lock_);
  delegate_ = nullptr;
}

void AsyncModalRunner::Run() {
  ::SetEvent(started_.Get());
  // The shell's new-style folder browser needs a single-threaded apartment.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (window_)
    window_->SyncShowModal();
  if (SUCCEEDED(com))
    ::CoUninitialize();
  pbase::AutoLock hold(delegate_lock_);
  if (delegate_)
    delegate_->OnRunnerExiting(this);
}

}  // namespace pux_comp
