/*
 * Supplies the do-nothing bodies of the download manager's hooks and the process-wide pointer that
 * selects which object answers them. GetDownloadEvents returns the installed object, or a shared
 * default while the pointer is null. An implementation can therefore override just the hooks it
 * needs.
 */
#include "update/download/download_events.h"

#include <atomic>

#include "app/util/launcher_path.h"

void DownloadEvents::NotifyMainWindow(int, WPARAM, LPARAM) {}

void DownloadEvents::ReportLauncherEvent(const std::string&,
                                         const std::string&,
                                         const std::string&,
                                         const std::string&,
                                         const std::string&,
                                         bool) {}

void DownloadEvents::ReportLauncherDetail(const std::string&,
                                          const std::string&,
                                          const std::string&,
                                          const std::string&) {}

void DownloadEvents::ReportAttribution(const std::string&,
                                       const std::string&,
                                       const std::string&,
                                       const std::string&) {}

SpeedLimitSettings DownloadEvents::GetSpeedLimits() {
  // Both limits are off here; the 4096 speeds are only the values they would start from.
  return SpeedLimitSettings();
}

DownloadServiceOverrides DownloadEvents::GetServiceOverrides() {
  return DownloadServiceOverrides();
}

bool DownloadEvents::UseWebExtraParam() {
  return false;
}

uint64_t DownloadEvents::InstallLogDownloadSize() {
  return 0;
}

void DownloadEvents::RecordDownloadStats(uint64_t, uint64_t, uint64_t) {}

std::string DownloadEvents::TraceLogPath() {
  // No separator is added before the file name, so the normalised folder has to end with one.
  return LauncherPath::NormalizePathA(LauncherPath::SaveDirA(), true) + "dltrace.log";
}

namespace {

DownloadEvents& DefaultEvents() {
  // Built on first use, so it is ready even for a call made during static initialisation.
  static DownloadEvents events;
  return events;
}

// Atomic because the installing thread and the worker thread may differ.
std::atomic<DownloadEvents*> g_events{nullptr};

}  // namespace

void SetDownloadEvents(DownloadEvents* events) {
  g_events.store(events);
}

DownloadEvents& GetDownloadEvents() {
  // Loaded once, so the null test and the dereference see the same pointer even if another is
  // installed in between.
  DownloadEvents* events = g_events.load();
  return events ? *events : DefaultEvents();
}
