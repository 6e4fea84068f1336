/*
 * Keeps one open vector under the lock; the shared pointer that Add or Close hands out identifies
 * the batch Take later empties.
 */
#include "app/report_batch.h"

#include <utility>

#include "app/launcher_message.h"

bool ReportBatch::IsReport(uint32_t message) {
  return message == LauncherMessage::kDownloadSpeed ||
         message == LauncherMessage::kDownloadProgress;
}

std::shared_ptr<std::vector<ReportBatch::Report>> ReportBatch::Add(uint32_t message,
                                                                   WPARAM wparam,
                                                                   LPARAM lparam) {
  pbase::AutoLock hold(lock_);
  const bool opened = !open_;
  if (opened)
    open_ = std::make_shared<std::vector<Report>>();
  for (Report& report : *open_) {
    if (report.message == message) {
      report.wparam = wparam;
      report.lparam = lparam;
      // The slot is reused, so arrival order stays; null because whoever opened the batch already
      // schedules its delivery.
      return nullptr;
    }
  }
  open_->push_back(Report{message, wparam, lparam});
  return opened ? open_ : nullptr;
}

std::shared_ptr<std::vector<ReportBatch::Report>> ReportBatch::Close() {
  pbase::AutoLock hold(lock_);
  return std::move(open_);
}

std::vector<ReportBatch::Report> ReportBatch::Take(
    const std::shared_ptr<std::vector<Report>>& batch) {
  pbase::AutoLock hold(lock_);
  if (!batch)
    return {};
  // A newer batch may be open by now and must stay open.
  if (open_ == batch)
    open_.reset();
  std::vector<Report> reports;
  // Emptying the shared vector makes a second Take return nothing.
  reports.swap(*batch);
  return reports;
}
