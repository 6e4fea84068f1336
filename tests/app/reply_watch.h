// Times how long a launcher's main window keeps a player waiting: from a
// thread of its own, sends the window WM_NULL every 100 ms, from the moment
// something of it shows on the screen until Stop, and keeps how long each
// answer took.
// An answer is the wait a click meets there: a window thread held by one
// paint answers nothing until the paint ends. A send that gets no answer
// within the watch's bound counts as that bound. A send made while the
// test itself asked the window for its control tree or picture (the test
// seam, off for players) waits for that answer to be built, the test's
// doing: it is kept apart and counts for nothing. A test lets the window
// alone for a while after it shows, so that what its first paints cost is
// seen.
//
// How much of a processor the machine gives is measured beside it: a
// second thread spins for 50 ms every half second and reads how much of
// that time it was given to run. On an idle machine that is all of it; with
// every core busy twice over, a third, and the window's paints take three
// times as long.
//
// Owns its threads, joined by Stop or on destruction. Made, stopped and read
// on one thread (the test's); the figures once stopped.
#pragma once

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/app/launcher_process.h"
#include "tools/driver/seam_client.h"

namespace test {

class ReplyWatch {
 public:
  static constexpr DWORD kPeriodMs = 100;
  // Longer than any wait a test accepts, so that a hung window shows as one.
  static constexpr DWORD kUnansweredMs = 30000;

  // Watches the main window of process `pid` once it shows: before, there
  // is nothing a player could click.
  explicit ReplyWatch(DWORD pid) : pid_(pid) {
    Current() = this;
    seam::SetAskObserver(&NoteAsk);
    thread_ = std::thread([this] { Run(); });
    share_thread_ = std::thread([this] { MeasureShare(); });
  }
  ~ReplyWatch() {
    Stop();
    seam::SetAskObserver(nullptr);
    Current() = nullptr;
  }
  ReplyWatch(const ReplyWatch&) = delete;
  ReplyWatch& operator=(const ReplyWatch&) = delete;

  void Stop() {
    stop_ = true;
    if (thread_.joinable())
      thread_.join();
    if (share_thread_.joinable())
      share_thread_.join();
  }

  // The share of a processor a thread of this machine was given while it
  // asked, over the watch (1 when nothing was measured); the figures once
  // stopped.
  double ProcessorShare() const {
    const uint64_t spun = spun_ms_;
    return spun > 0 ? std::min(1.0, static_cast<double>(ran_ms_) / spun) : 1.0;
  }

  // One send: when, in milliseconds after the window showed, how long its
  // answer took, and whether it waited while the test asked the seam.
  struct Reply {
    DWORD sent_ms = 0;
    DWORD took_ms = 0;
    bool behind_test = false;
  };
  // How long the window was visible before anything of it showed on the
  // screen: its first paint, which no player can click into.
  DWORD FirstPaintMs() const { return first_paint_ms_; }
  // Each send, in order.
  const std::vector<Reply>& replies() const { return replies_; }
  // The send whose answer took longest (a zero one when none was sent).
  Reply Longest() const {
    Reply longest;
    for (const Reply& reply : replies_) {
      if (!reply.behind_test && reply.took_ms > longest.took_ms)
        longest = reply;
    }
    return longest;
  }
  size_t CountOver(DWORD ms) const {
    return static_cast<size_t>(std::count_if(replies_.begin(), replies_.end(),
                                             [ms](const Reply& r) {
                                               return !r.behind_test && r.took_ms > ms;
                                             }));
  }
  // How many answers waited behind the test's own questions.
  size_t CountBehindTest() const {
    return static_cast<size_t>(std::count_if(replies_.begin(), replies_.end(),
                                             [](const Reply& r) { return r.behind_test; }));
  }

 private:
  using Clock = std::chrono::steady_clock;

  // The test's seam questions, from and to, as times of the watch's clock.
  struct Asked {
    Clock::time_point from;
    Clock::time_point to;
  };

  static ReplyWatch*& Current() {
    static ReplyWatch* current = nullptr;
    return current;
  }
  static void NoteAsk(bool asking) {
    ReplyWatch* watch = Current();
    if (!watch)
      return;
    std::lock_guard<std::mutex> lock(watch->asked_mutex_);
    if (asking)
      watch->asked_.push_back(Asked{Clock::now(), Clock::time_point::max()});
    else if (!watch->asked_.empty())
      watch->asked_.back().to = Clock::now();
  }
  // Whether a question of the test was waiting when a send was made: the
  // window answers sent messages in order, so the send waits for that
  // question's answer to be built.
  bool BehindAsk(Clock::time_point sent) {
    std::lock_guard<std::mutex> lock(asked_mutex_);
    for (const Asked& asked : asked_) {
      if (asked.from <= sent && sent < asked.to)
        return true;
    }
    return false;
  }

  void Run() {
    HWND window = nullptr;
    while (!stop_ && !((window = FindLauncherWindowOf(pid_)) && ::IsWindowVisible(window)))
      ::Sleep(5);
    const Clock::time_point visible = Clock::now();
    WaitUntilOnScreen(window);
    const Clock::time_point shown = Clock::now();
    first_paint_ms_ = Ms(shown - visible);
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
      const Clock::time_point answered_at = Clock::now();
      replies_.push_back(Reply{Ms(sent - shown), Ms(answered_at - sent),
                               BehindAsk(sent)});
      // Every period from the last send; one answered late is followed at
      // once, as a player clicks again.
      next = std::max(next + std::chrono::milliseconds(kPeriodMs), Clock::now());
      while (!stop_ && Clock::now() < next)
        ::Sleep(5);
    }
  }

  void MeasureShare() {
    constexpr auto kSpin = std::chrono::milliseconds(50);
    constexpr auto kBetween = std::chrono::milliseconds(450);
    while (!stop_) {
      const uint64_t ran_before = ThreadRunMs();
      const Clock::time_point from = Clock::now();
      volatile uint64_t sink = 0;
      while (Clock::now() - from < kSpin)
        sink = sink + 1;
      spun_ms_ += Ms(Clock::now() - from);
      ran_ms_ += ThreadRunMs() - ran_before;
      const Clock::time_point next = Clock::now() + kBetween;
      while (!stop_ && Clock::now() < next)
        ::Sleep(10);
    }
  }

  // Waits until the screen shows something of `window`: a layered window is
  // made visible before its first paint and fades in from nothing, and a
  // player can click nothing of it until then. Read at a grid of points
  // against what the screen showed there before, for at most 20 s.
  void WaitUntilOnScreen(HWND window) {
    RECT rect = {};
    if (!::GetWindowRect(window, &rect))
      return;
    HDC screen = ::GetDC(nullptr);
    if (!screen)
      return;
    std::vector<POINT> points;
    for (int row = 1; row <= 4; ++row) {
      for (int column = 1; column <= 4; ++column) {
        points.push_back(POINT{rect.left + (rect.right - rect.left) * column / 5,
                               rect.top + (rect.bottom - rect.top) * row / 5});
      }
    }
    std::vector<COLORREF> before;
    for (const POINT& p : points)
      before.push_back(::GetPixel(screen, p.x, p.y));
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    bool changed = false;
    while (!stop_ && !changed && Clock::now() < deadline) {
      ::Sleep(5);
      for (size_t k = 0; k < points.size() && !changed; ++k)
        changed = ::GetPixel(screen, points[k].x, points[k].y) != before[k];
    }
    ::ReleaseDC(nullptr, screen);
  }

  // The processor time the calling thread has had, in milliseconds.
  static uint64_t ThreadRunMs() {
    FILETIME created, exited, kernel, user;
    if (!::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user))
      return 0;
    auto ticks = [](const FILETIME& t) {
      return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return (ticks(kernel) + ticks(user)) / 10000;
  }

  static DWORD Ms(Clock::duration duration) {
    return static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
  }

  const DWORD pid_;
  std::mutex asked_mutex_;
  std::vector<Asked> asked_;
  std::atomic<bool> stop_{false};
  DWORD first_paint_ms_ = 0;
  std::atomic<uint64_t> spun_ms_{0};
  std::atomic<uint64_t> ran_ms_{0};
  std::vector<Reply> replies_;
  std::thread thread_;
  std::thread share_thread_;
};

}  // namespace test
