// Paces the redraws of a bar that the update pipeline moves many times a
// second: the check and the apply report every file they finish, up to about
// thirty times a second, and every present of the layered main window costs
// the UI thread tens of milliseconds under Wine whatever the size of the
// changed strip (Wine copies the whole window surface through a freshly
// mapped bitmap for each one): at ten a second the apply's bar made most of
// the presents of a whole install. A player follows a bar's move as well at
// four steps a second, so a report is drawn at most once per interval
// (kProgressRedrawMs); the first report and one saying the work is complete
// are drawn at once, and of the reports arriving inside an interval only the
// newest is drawn, when it ends.
//
// The owner stores each report where its draw callback finds it, then calls
// Report; the pacer calls the callback now or from one delayed task. Restart
// draws a waiting report now and starts afresh (before the shown page
// changes: the new page's first report is drawn at once), Cancel forgets it.
// The delayed task exists only while a report waits, so an idle window has
// no timer. Owned by its window; thread 0. The arithmetic is the plain
// ProgressRedrawDelay.
#pragma once

#include <stdint.h>

#include <functional>

#include "base/weak_callback.h"

namespace MainComponents {

constexpr int64_t kProgressRedrawMs = 250;

// Milliseconds a report arriving at `now_ms` waits before it is drawn, 0 to
// draw it now: 0 for the first report (`drawn_before` false) and for a
// complete one, else what is left of the interval since the last draw at
// `last_drawn_ms` (never more than the interval, should the clock step back).
int64_t ProgressRedrawDelay(int64_t now_ms,
                            bool drawn_before,
                            int64_t last_drawn_ms,
                            bool complete,
                            int64_t interval_ms = kProgressRedrawMs);

class ProgressPacer {
 public:
  using Draw = std::function<void()>;
  // Milliseconds on a clock that does not step back.
  using Clock = std::function<int64_t()>;
  // Runs `task` after `delay_ms` on this thread; false when it cannot.
  using Schedule = std::function<bool(std::function<void()> task, int64_t delay_ms)>;

  // `draw` draws the newest stored report. The clock and the scheduler are
  // the system's tick and a delayed task on thread 0 unless given.
  explicit ProgressPacer(Draw draw,
                         Clock clock = nullptr,
                         Schedule schedule = nullptr,
                         int64_t interval_ms = kProgressRedrawMs);

  // A new report is stored: draws it now, or once the interval ends.
  void Report(bool complete);
  // Draws a waiting report now; the next report is drawn at once.
  void Restart();
  // Forgets a waiting report and starts afresh (the next report is drawn at
  // once).
  void Cancel();
  bool waiting() const { return waiting_; }

 private:
  void DrawNow();

  Draw draw_;
  Clock clock_;
  Schedule schedule_;
  int64_t interval_ms_;
  bool drawn_before_ = false;
  int64_t last_drawn_ms_ = 0;
  bool waiting_ = false;
  // Cancelled when a waiting report is drawn early or forgotten, so its task
  // lapses.
  pbase::WeakCallbackFlag waiting_flag_;
};

}  // namespace MainComponents
