#include "test_runtime/task_thread.h"

#include <memory>
#include <vector>

namespace cef_test {
namespace {

constexpr DWORD kFlushGuardMs = 20000;

// Waits for `handle` until `timeout_ms` has passed, taking the messages other
// threads send to this one meanwhile (posted ones stay queued). True when the
// handle was signalled.
bool WaitTakingSentMessages(HANDLE handle, DWORD timeout_ms) {
  const ULONGLONG deadline =
      timeout_ms == INFINITE ? ~0ull : ::GetTickCount64() + static_cast<ULONGLONG>(timeout_ms);
  for (;;) {
    const ULONGLONG now = ::GetTickCount64();
    if (now >= deadline)
      return false;
    const DWORD wait_ms = timeout_ms == INFINITE ? INFINITE : static_cast<DWORD>(deadline - now);
    const DWORD result = ::MsgWaitForMultipleObjects(1, &handle, FALSE, wait_ms, QS_SENDMESSAGE);
    if (result == WAIT_OBJECT_0)
      return true;
    if (result != WAIT_OBJECT_0 + 1)
      return false;
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

}  // namespace

TaskThread::TaskThread(const char* name)
    : name_(name),
      wake_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      finished_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  HANDLE started = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  thread_ = std::thread([this, started] {
    thread_id_ = ::GetCurrentThreadId();
    // Make the message queue before anyone can post to it.
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    ::SetEvent(started);
    Run();
    ::SetEvent(finished_);
  });
  ::WaitForSingleObject(started, INFINITE);
  ::CloseHandle(started);
}

TaskThread::~TaskThread() {
  Stop();
  ::CloseHandle(wake_);
  ::CloseHandle(finished_);
}

bool TaskThread::Post(std::function<void()> task, int64_t delay_ms) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!stopping_) {
      const uint64_t due = ::GetTickCount64() + static_cast<uint64_t>(delay_ms < 0 ? 0 : delay_ms);
      tasks_.emplace(std::make_pair(due, sequence_++), std::move(task));
      ::SetEvent(wake_);
      return true;
    }
  }
  // Destroyed outside the lock: a closure may hold references whose release
  // posts again.
  task = nullptr;
  return false;
}

bool TaskThread::IsCurrent() const {
  return ::GetCurrentThreadId() == thread_id_;
}

bool TaskThread::Flush() {
  if (IsCurrent())
    return false;
  // A manual-reset event shared with the marker task, closed by whoever is last.
  std::shared_ptr<void> ran(::CreateEventW(nullptr, TRUE, FALSE, nullptr), ::CloseHandle);
  if (!ran || !Post([ran] { ::SetEvent(ran.get()); }))
    return false;
  // While waiting, take the messages other threads send to this one: a window
  // this thread owns (the parent of a browser's window) may be sent one by the
  // runtime's thread, which would otherwise wait for us as we wait for it.
  return WaitTakingSentMessages(ran.get(), kFlushGuardMs);
}

void TaskThread::Stop() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (stopping_)
      return;
    stopping_ = true;
    ::SetEvent(wake_);
  }
  if (thread_.joinable() && !IsCurrent()) {
    // The thread may be inside a message it sent to this one; take it.
    WaitTakingSentMessages(finished_, INFINITE);
    thread_.join();
  }
  decltype(tasks_) dropped;
  {
    std::lock_guard<std::mutex> hold(lock_);
    dropped.swap(tasks_);
  }
}

void TaskThread::Run() {
  for (;;) {
    std::function<void()> task;
    DWORD wait_ms = INFINITE;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (stopping_)
        return;
      if (!tasks_.empty()) {
        const uint64_t now = ::GetTickCount64();
        auto first = tasks_.begin();
        if (first->first.first <= now) {
          task = std::move(first->second);
          tasks_.erase(first);
        } else {
          wait_ms = static_cast<DWORD>(first->first.first - now);
        }
      }
    }
    if (task) {
      task();
      task = nullptr;
      continue;
    }
    ::MsgWaitForMultipleObjects(1, &wake_, FALSE, wait_ms, QS_ALLINPUT);
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
}

}  // namespace cef_test
