// The store's side of the download manager's seam: progress messages go to
// the main window, reports to the analytics queue, and the speed limits,
// service overrides and install-log counters come from the store.
//
// One instance lives for the whole process; MiscThread's start-up installs it
// before the download manager's set-up.
#pragma once

#include "update/download/download_events.h"

class LauncherStore;

class StoreDownloadEvents : public DownloadEvents {
 public:
  explicit StoreDownloadEvents(LauncherStore* store) : store_(store) {}

  void NotifyMainWindow(int message, WPARAM wparam, LPARAM lparam) override;
  void ReportLauncherEvent(const std::string& print_info,
                           const std::string& speed,
                           const std::string& size,
                           const std::string& action_type,
                           const std::string& step,
                           bool send_now) override;
  void ReportLauncherDetail(const std::string& action_id,
                            const std::string& speed,
                            const std::string& size,
                            const std::string& download_time) override;
  void ReportAttribution(const std::string& event_name,
                         const std::string& value1,
                         const std::string& value2,
                         const std::string& value3) override;
  SpeedLimitSettings GetSpeedLimits() override;
  DownloadServiceOverrides GetServiceOverrides() override;
  bool UseWebExtraParam() override;
  uint64_t InstallLogDownloadSize() override;
  void RecordDownloadStats(uint64_t speed, uint64_t size, uint64_t add_seconds) override;
  std::string TraceLogPath() override;

 private:
  LauncherStore* store_;
};
