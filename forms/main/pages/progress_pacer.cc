#include "forms/main/pages/progress_pacer.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "base/thread_registry.h"
#include "base/time_delta.h"

namespace MainComponents {

namespace {

constexpr int kUiThread = 0;

}  // namespace

int64_t ProgressRedrawDelay(int64_t now_ms,
                            bool drawn_before,
                            int64_t last_drawn_ms,
                            bool complete,
                            int64_t interval_ms) {
  if (!drawn_before || complete || interval_ms <= 0)
    return 0;
  return std::clamp<int64_t>(last_drawn_ms + interval_ms - now_ms, 0, interval_ms);
}

ProgressPacer::ProgressPacer(Draw draw, Clock clock, Schedule schedule, int64_t interval_ms)
    : draw_(std::move(draw)),
      clock_(std::move(clock)),
      schedule_(std::move(schedule)),
      interval_ms_(interval_ms) {
  if (!clock_)
    clock_ = [] { return static_cast<int64_t>(::GetTickCount64()); };
  if (!schedule_) {
    schedule_ = [](std::function<void()> task, int64_t delay_ms) {
      return pbase::ThreadRegistry::PostDelayedTask(kUiThread, std::move(task),
                                                    pbase::TimeDelta::FromMilliseconds(delay_ms));
    };
  }
}

void ProgressPacer::Report(bool complete) {
  const int64_t delay =
      ProgressRedrawDelay(clock_(), drawn_before_, last_drawn_ms_, complete, interval_ms_);
  if (delay == 0) {
    // Drawn now: a task still waiting would only draw the same again.
    waiting_flag_.Cancel();
    waiting_ = false;
    DrawNow();
    return;
  }
  // One task per interval: it draws whatever report is newest when it runs.
  if (waiting_)
    return;
  waiting_ = true;
  std::function<void()> task = waiting_flag_.ToWeakCallback(std::function<void()>([this] {
    waiting_ = false;
    DrawNow();
  }));
  const bool scheduled = schedule_(std::move(task), delay);
  // Without a loop to wait on (the thread is not registered), nothing is
  // held back.
  if (!scheduled) {
    waiting_ = false;
    DrawNow();
  }
}

void ProgressPacer::Restart() {
  const bool waited = waiting_;
  Cancel();
  if (waited && draw_)
    draw_();
}

void ProgressPacer::Cancel() {
  waiting_flag_.Cancel();
  waiting_ = false;
  drawn_before_ = false;
}

void ProgressPacer::DrawNow() {
  last_drawn_ms_ = clock_();
  drawn_before_ = true;
  if (draw_)
    draw_();
}

}  // namespace MainComponents
