// What the download manager needs from the rest of the launcher: the main
// window's messages, the analytics reports, the player's speed limits, the
// service overrides, the install-log counters and the trace log's place.
//
// The launcher store implements DownloadEvents and installs it once with
// SetDownloadEvents before the manager starts working; until then (and in
// tools and tests that install nothing) a default that does nothing and
// answers with the settings' defaults is in place. The installed object is
// not owned: it must outlive every use of the manager. Every method may be
// called on the worker thread; GetSpeedLimits also on the UI thread.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "app/launcher_message.h"

// The player's two speed-limit pairs, in kilobytes per second.
struct SpeedLimitSettings {
  bool downloadLimit = false;
  int32_t downloadSpeed = 4096;
  bool predlcLimit = false;
  int32_t predlcSpeed = 4096;
};

// The optional service overrides of setting.json that the manager reads.
struct DownloadServiceOverrides {
  std::vector<std::string> gateUrls;
  std::vector<std::string> dlcUrls;
  std::string trackUrl;
};

class DownloadEvents {
 public:
  virtual ~DownloadEvents() = default;

  // Posts `message` (a LauncherMessage id: kDownloadSpeed, kDownloadProgress,
  // kDownloadPaused) to the main window; returns at once.
  virtual void NotifyMainWindow(int message, WPARAM wparam, LPARAM lparam);

  // The analytics reports (all strings UTF-8).
  virtual void ReportLauncherEvent(const std::string& print_info,
                                   const std::string& speed,
                                   const std::string& size,
                                   const std::string& action_type,
                                   const std::string& step,
                                   bool send_now);
  virtual void ReportLauncherDetail(const std::string& action_id,
                                    const std::string& speed,
                                    const std::string& size,
                                    const std::string& download_time);
  virtual void ReportAttribution(const std::string& event_name,
                                 const std::string& value1,
                                 const std::string& value2,
                                 const std::string& value3);

  virtual SpeedLimitSettings GetSpeedLimits();
  virtual DownloadServiceOverrides GetServiceOverrides();
  // The directory reply's option that gives file URLs a tick query.
  virtual bool UseWebExtraParam();

  // The install log's download counters: the size read as the base of the
  // statistics, and the rewrite after a measured download.
  virtual uint64_t InstallLogDownloadSize();
  virtual void RecordDownloadStats(uint64_t speed, uint64_t size, uint64_t add_seconds);

  // Where the trace log goes: the save folder's "dltrace.log".
  virtual std::string TraceLogPath();
};

// Installs `events` (null restores the default). Not owned.
void SetDownloadEvents(DownloadEvents* events);
DownloadEvents& GetDownloadEvents();
