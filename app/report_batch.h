// Coalesces the progress reports the worker thread sends the main window.
//
// The download manager reports speed and bytes every second, the two
// together (and a byte report at once when the last bytes arrive). Each
// report that reaches the window as a task of its own gets a repaint of its
// own, and every present of the layered main window costs milliseconds under
// Wine whatever the size of the changed strip. So the reports of one frame
// (kReportFrameMs from the first) travel to thread 0 as one batch: one
// entry per message id in the order of first arrival, holding the newest
// values, delivered in one task, so the window repaints once for all of
// them. The last report of each kind always arrives; a report overtaken
// by a newer one of its kind inside the frame is the only thing dropped.
//
// Any other message the window is sent closes the open batch, and its task
// delivers the batch first (Take), so nothing is ever seen out of order.
// Add and Close on any thread; Take on thread 0. Owned by the store.
#pragma once

#include <windows.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "base/critical_section.h"

constexpr int64_t kReportFrameMs = 16;

class ReportBatch {
 public:
  struct Report {
    uint32_t message;
    WPARAM wparam;
    LPARAM lparam;
  };

  // The progress reports that are coalesced: kDownloadSpeed and
  // kDownloadProgress. The check and apply reports are not: the window
  // paces their bar itself, and each is a step of the flow that must be
  // seen in order (the hashing's last step before the remote map's).
  static bool IsReport(uint32_t message);

  // Adds a report to the open batch; opens one (and returns it, for the
  // caller to schedule its delivery a frame later) when none is open,
  // else returns null.
  std::shared_ptr<std::vector<Report>> Add(uint32_t message, WPARAM wparam, LPARAM lparam);
  // Closes the open batch and returns it (null when none is open).
  std::shared_ptr<std::vector<Report>> Close();
  // The reports of `batch` to deliver now, once: empty when the batch was
  // taken before. Closes it if it is still open.
  std::vector<Report> Take(const std::shared_ptr<std::vector<Report>>& batch);

 private:
  pbase::CriticalSection lock_;
  std::shared_ptr<std::vector<Report>> open_;
};
