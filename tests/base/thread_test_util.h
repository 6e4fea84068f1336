// Helpers for tests that drive framework threads: a Win32 event, a framework
// thread with pluggable Init and Cleanup, and a one-shot worker thread.
//
// Waits carry a generous guard only so a broken loop fails the test instead of
// hanging it; no test asserts how fast anything happens.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <utility>

#include "base/framework_thread.h"
#include "base/scoped_win_handle.h"
#include "base/thread.h"
#include "base/thread_registry.h"

namespace pbase {
namespace test {

constexpr DWORD kHangGuardMs = 20000;

class Event {
 public:
  explicit Event(bool manual_reset = true)
      : handle_(::CreateEventW(nullptr, manual_reset, FALSE, nullptr)) {}
  void Signal() { ::SetEvent(handle_.Get()); }
  bool Wait(DWORD ms = kHangGuardMs) {
    return ::WaitForSingleObject(handle_.Get(), ms) == WAIT_OBJECT_0;
  }
  bool IsSignaled() { return Wait(0); }
  HANDLE handle() const { return handle_.Get(); }

 private:
  ScopedWinHandle handle_;
};

class TestThread : public FrameworkThread {
 public:
  explicit TestThread(const char* name,
                      std::function<void()> init = nullptr,
                      std::function<void()> cleanup = nullptr)
      : FrameworkThread(name), init_(std::move(init)), cleanup_(std::move(cleanup)) {}
  ~TestThread() override { Stop(); }

 protected:
  void Init() override {
    if (init_)
      init_();
  }
  void Cleanup() override {
    if (cleanup_)
      cleanup_();
  }

 private:
  std::function<void()> init_;
  std::function<void()> cleanup_;
};

// A plain thread that runs one function; joined on destruction.
class OneShotThread : public Thread {
 public:
  explicit OneShotThread(std::function<void()> body) : body_(std::move(body)) {}
  ~OneShotThread() override { Join(); }

 protected:
  void Run() override { body_(); }

 private:
  std::function<void()> body_;
};

// Runs `task` on the registered thread `id` and waits for it. False when it
// could not be posted or did not finish within `guard_ms`.
inline bool RunOnThread(int id, std::function<void()> task, DWORD guard_ms = kHangGuardMs) {
  auto done = std::make_shared<Event>();
  if (!ThreadRegistry::PostTask(id, [task, done] {
        task();
        done->Signal();
      })) {
    return false;
  }
  return done->Wait(guard_ms);
}

}  // namespace test
}  // namespace pbase
