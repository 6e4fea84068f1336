/*
 * Passes the download manager's calls on to the store and hands store settings back as plain
 * structs, doing no download work itself. Notifications and reports go straight to the store
 * method of the same name. Where a method here reads or writes the store's plain fields, it holds
 * the store's lock for just that access. The store pointer is not owned, so the store must outlive
 * this object.
 */
#include "app/store_download_events.h"

#include "app/launcher_store.h"
#include "app/util/launcher_path.h"

void StoreDownloadEvents::NotifyMainWindow(int message, WPARAM wparam, LPARAM lparam) {
  store_->NotifyMainWindow(static_cast<uint32_t>(message), wparam, lparam);
}

void StoreDownloadEvents::ReportLauncherEvent(const std::string& print_info,
                                              const std::string& speed,
                                              const std::string& size,
                                              const std::string& action_type,
                                              const std::string& step,
                                              bool send_now) {
  store_->ReportLauncherEvent(print_info, speed, size, action_type, step, send_now);
}

void StoreDownloadEvents::ReportLauncherDetail(const std::string& action_id,
                                               const std::string& speed,
                                               const std::string& size,
                                               const std::string& download_time) {
  store_->ReportLauncherDetail(action_id, speed, size, download_time);
}

void StoreDownloadEvents::ReportAttribution(const std::string& event_name,
                                            const std::string& value1,
                                            const std::string& value2,
                                            const std::string& value3) {
  store_->ReportAttribution(event_name, value1, value2, value3);
}

SpeedLimitSettings StoreDownloadEvents::GetSpeedLimits() {
  // One configuration object supplies all four values, so a limit and its speed come from the same
  // GetEnvConfig call.
  EnvConfig config = store_->GetEnvConfig();
  SpeedLimitSettings limits;
  limits.downloadLimit = config.downloadLimit;
  limits.downloadSpeed = config.downloadSpeed;
  limits.predlcLimit = config.predlcLimit;
  limits.predlcSpeed = config.predlcSpeed;
  return limits;
}

DownloadServiceOverrides StoreDownloadEvents::GetServiceOverrides() {
  // The lock is held until the result is filled; the caller then works on its own struct without
  // the lock.
  pbase::AutoLock hold(store_->lock);
  DownloadServiceOverrides overrides;
  overrides.gateUrls = store_->settingOverrides.GateURLs;
  overrides.dlcUrls = store_->settingOverrides.DlcURLs;
  overrides.trackUrl = store_->settingOverrides.TrackURL;
  return overrides;
}

bool StoreDownloadEvents::UseWebExtraParam() {
  // Read through load(), so the store's lock is not taken for this flag.
  return store_->useWebExtraParam.load();
}

uint64_t StoreDownloadEvents::InstallLogDownloadSize() {
  pbase::AutoLock hold(store_->lock);
  return store_->installLog.downloadSize;
}

// Speed and size replace the earlier figures, while the time accumulates: calls with 30 and then
// 20 seconds add 50 to downloadTime. A caller must therefore pass the seconds since its last call,
// not a running total.
void StoreDownloadEvents::RecordDownloadStats(uint64_t speed, uint64_t size, uint64_t add_seconds) {
  pbase::AutoLock hold(store_->lock);
  store_->installLog.downloadSpeed = speed;
  store_->installLog.downloadSize = size;
  store_->installLog.downloadTime += add_seconds;
}

std::string StoreDownloadEvents::TraceLogPath() {
  return LauncherPath::SaveDirA() + "\\dltrace.log";
}
