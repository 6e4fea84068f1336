// Times how long a launcher's main window keeps a player waiting: from a
// thread of its own, sends the window WM_NULL every 100 ms, from the moment
// it first shows until Stop, and keeps how long each answer took.
// An answer is the wait a click meets there: a window thread held by one
// paint answers nothing until the paint ends. A send that gets no answer
// within the watch's bound counts as that bound.
//
// Owns its thread, joined by Stop or on destruction. Made, stopped and read
// on one thread (the test's); the figures once stopped.
#pragma once

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/app/launcher_process.h"

namespace test {

class ReplyWatch {
 public:
  static constexpr DWORD kPeriodMs = 100;
  // Longer than any wait a test accepts, so that a hung window shows as one.
  static constexpr DWORD kUnansweredMs = 30000;

  // Watches the main window of process `pid` once it shows: before, there
  // is nothing a player could click.
  explicit ReplyWatch(DWORD pid) : pid_(pid), thread_([this] { Run(); }) {}
  ~ReplyWatch() { Stop(); }
  ReplyWatch(const ReplyWatch&) = delete;
  ReplyWatch& operator=(const ReplyWatch&) = delete;

  void Stop() {
    stop_ = true;
    if (thread_.joinable())
      thread_.join();
  }

  // One send: when, in milliseconds after the window showed, and how long
  // its answer took.
  struct Reply {
    DWORD sent_ms = 0;
    DWORD took_ms = 0;
  };
  // Each send, in order.
  const std::vector<Reply>& replies() const { return replies_; }
  // The send whose answer took longest (a zero one when none was sent).
  Reply Longest() const {
    Reply longest;
    for (const Reply& reply : replies_) {
      if (reply.took_ms > longest.took_ms)
        longest = reply;
    }
    return longest;
  }
  size_t CountOver(DWORD ms) const {
    return static_cast<size_t>(std::count_if(replies_.begin(), replies_.end(),
                                             [ms](const Reply& r) { return r.took_ms > ms; }));
  }

 private:
  using Clock = std::chrono::steady_clock;

  void Run() {
    HWND window = nullptr;
    while (!stop_ && !((window = FindLauncherWindowOf(pid_)) && ::IsWindowVisible(window)))
      ::Sleep(5);
    const Clock::time_point shown = Clock::now();
    Clock::time_point next = shown;
    while (!stop_) {
      const Clock::time_point sent = Clock::now();
      DWORD_PTR result = 0;
      const LRESULT answered = ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL,
                                                     kUnansweredMs, &result);
      const DWORD error = answered ? 0 : ::GetLastError();
      // Gone: the process ended, and there is nothing left to wait for.
      if (!answered && error != ERROR_TIMEOUT && !::IsWindow(window))
        break;
      replies_.push_back(Reply{Ms(sent - shown), Ms(Clock::now() - sent)});
      // Every period from the last send; one answered late is followed at
      // once, as a player clicks again.
      next = std::max(next + std::chrono::milliseconds(kPeriodMs), Clock::now());
      while (!stop_ && Clock::now() < next)
        ::Sleep(5);
    }
  }

  static DWORD Ms(Clock::duration duration) {
    return static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
  }

  const DWORD pid_;
  std::atomic<bool> stop_{false};
  std::vector<Reply> replies_;
  std::thread thread_;
};

}  // namespace test
