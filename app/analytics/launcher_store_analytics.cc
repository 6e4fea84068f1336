// The store's analytics bodies and the external address. The bodies are built
// on thread 1 inside the closures that the report operations post there, from
// values read at that moment, and go to the download manager's transport.
#include <time.h>

#include "app/analytics/address_echo.h"
#include "app/analytics/analytics_bodies.h"
#include "app/analytics/analytics_values.h"
#include "app/analytics/attribution_query.h"
#include "app/analytics/local_address.h"
#include "app/analytics/system_texts.h"
#include "app/launcher_store.h"
#include "app/sys/device_id.h"
#include "app/sys/system_info.h"
#include "app/sys/time_util.h"
#include "ui/core/ui_globals.h"
#include "update/download/download_manager.h"

namespace {

// The type id of PrepareState, which asks for the address.
constexpr int32_t kPrepareStateType = 1;

// The texts every family may use, copied under the store's lock.
AnalyticsValues StoreValues(LauncherStore* store) {
  // Only the shared fields are filled here. machineGuid, cpuName, osVersion and the like keep
  // their defaults until the calling Build method sets those its family sends, which it must do
  // before it calls the body builder.
  AnalyticsValues values;
  TimeUtil::GetDateTime(&values.date, &values.time);
  // A second clock reading, which may fall in the next second after date and time. No event
  // carries both: the JSON bodies use the texts, the attribution query uses this number.
  values.unixSeconds = static_cast<int64_t>(_time64(nullptr));
  values.deviceId = SysUtil::GetDeviceId();
  std::wstring game_path;
  {
    // One lock spans all the copies, so they belong to the same moment. IfInstallPlay compares
    // three of these versions with each other and could misjudge a mix of old and new ones.
    pbase::AutoLock hold(store->lock);
    values.installPackageType = store->installPackageType;
    values.gid = store->gid;
    values.localGameVersion = store->localGameVersion;
    values.remoteGameVersion = store->remoteGameVersion;
    values.downloadGameVersion = store->downloadGameVersion;
    values.preDownloadVersion = store->preDownloadVersion;
    values.externalIp = store->externalIp;
    values.language = store->envConfig.language;
    values.downloadSpeed = store->envConfig.downloadSpeed;
    game_path = store->envConfig.gamePath;
  }
  // Converted after the lock is released, which keeps the locked part down to plain copies.
  values.gamePath = SystemTexts::ToUtf8(game_path);
  return values;
}

void AddDownloadStatistics(AnalyticsValues* values) {
  const DownloadManager& manager = DownloadManager::GetInstance();
  values->minSpeed = manager.minSpeed();
  values->maxSpeed = manager.maxSpeed();
  values->lowestSpeedLocation = manager.lowestSpeedLocation();
}

}  // namespace

// Sends as well as builds: the body has already gone to the manager when it is returned, so a
// caller that sent it again would report the click twice.
std::string LauncherStore::BuildUiClickJson(const std::string& uitype, const std::string& action) {
  AnalyticsValues values = StoreValues(this);
  std::string body = AnalyticsBodies::UiClick(values, uitype, action);
  DownloadManager& manager = DownloadManager::GetInstance();
  manager.ReportEvent(body, manager.trackingUrl(), false);
  return body;
}

std::string LauncherStore::BuildLauncherDetailJson(const std::string& action_id,
                                                   const std::string& speed,
                                                   const std::string& size,
                                                   const std::string& download_time) {
  AnalyticsValues values = StoreValues(this);
  values.machineGuid = SystemTexts::MachineGuid();
  values.cpuName = SystemTexts::CpuName();
  values.osVersion = SysUtil::GetOsVersion();
  // A failed read clears hasCountry, which makes LauncherDetail leave the member out.
  values.hasCountry = SystemTexts::SystemCountry(&values.country);
  // Filled for every action id; LauncherDetail then writes the figures only where
  // DetailCarriesStatistics allows it.
  AddDownloadStatistics(&values);
  std::string body = AnalyticsBodies::LauncherDetail(values, action_id, speed, size, download_time);
  DownloadManager& manager = DownloadManager::GetInstance();
  manager.PostJson(body, manager.trackingUrl());
  return body;
}

std::string LauncherStore::BuildAttributionQuery(const std::string& event_name,
                                                 const std::string& value1,
                                                 const std::string& value2,
                                                 const std::string& value3) {
  AnalyticsValues values = StoreValues(this);
  values.machineGuid = SystemTexts::MachineGuid();
  values.cpuName = SystemTexts::CpuName();
  values.osVersion = SysUtil::GetOsVersion();
  std::string query = AttributionQuery::Build(values, event_name, value1, value2, value3);
  DownloadManager& manager = DownloadManager::GetInstance();
  // Goes to the attribution URL as a query string rather than JSON, and passes true where
  // BuildLauncherEventJson passes its caller's send_now.
  manager.ReportEvent(query, manager.attributionUrl(), true);
  return query;
}

std::string LauncherStore::BuildLauncherEventJson(const std::string& print_info,
                                                  const std::string& speed,
                                                  const std::string& size,
                                                  const std::string& action_type,
                                                  const std::string& step,
                                                  bool send_now) {
  AnalyticsValues values = StoreValues(this);
  values.machineGuid = SystemTexts::MachineGuid();
  values.osProductName = SystemTexts::OsProductName();
  values.launcherFolder = SystemTexts::LauncherFolder();
  // The path is fetched again because the disk query takes UTF-16, while StoreValues keeps only
  // the UTF-8 form.
  values.leftCapacity = SystemTexts::FreeSpaceGibibytes(GetEnvConfig().gamePath);
  values.frameworkLanguage = SystemTexts::ToUtf8(ui::UiGlobals::GetLanguage());
  // Matters only for a "pre_install" step, where it helps decide "if_install_play".
  values.gameRunning = IsGameRunning();
  AddDownloadStatistics(&values);
  std::string body =
      AnalyticsBodies::LauncherEvent(values, print_info, speed, size, action_type, step);
  DownloadManager& manager = DownloadManager::GetInstance();
  manager.ReportEvent(body, manager.trackingUrl(), send_now);
  return body;
}

std::string LauncherStore::BuildSettingEventJson(const std::string& if_autostart,
                                                 const std::string& close_set,
                                                 int32_t install_speed_limit,
                                                 int32_t pre_install_speed_limit) {
  AnalyticsValues values = StoreValues(this);
  values.machineGuid = SystemTexts::MachineGuid();
  std::string body = AnalyticsBodies::SettingEvent(values, if_autostart, close_set,
                                                   install_speed_limit, pre_install_speed_limit);
  DownloadManager& manager = DownloadManager::GetInstance();
  manager.ReportEvent(body, manager.trackingUrl(), false);
  return body;
}

// Starts the address's path: the reply reaches OnExternalAddress, and TakeExternalAddress stores
// the result and posts the two reports that wait for it. Once an address is stored, a further call
// does nothing. If the fallback was empty too, externalIp stays empty and the next call asks
// again.
void LauncherStore::RequestExternalAddress() {
  if (!GetExternalIp().empty())
    return;
  std::string url;
  {
    // Held only while the URL is copied. The request starts after the release, as the handling of
    // its reply takes the same lock.
    pbase::AutoLock hold(lock);
    url = addressEchoUrl_.empty() ? std::string(AddressEcho::kServiceUrl) : addressEchoUrl_;
  }
  DownloadManager::GetInstance().RequestUrl(url, std::string(), &LauncherStore::OnExternalAddress,
                                            kPrepareStateType);
}

// static
void LauncherStore::OnExternalAddress(int32_t /*user_data*/,
                                      int32_t code,
                                      std::string /*url*/,
                                      const char* data,
                                      int32_t size,
                                      std::string /*message*/) {
  // A static callback has no object of its own, so the reply is passed on to the single store
  // instance.
  GetInstance()->TakeExternalAddress(code, data, size);
}

void LauncherStore::TakeExternalAddress(int32_t code, const char* data, int32_t size) {
  std::string address;
  // A refused reply leaves address empty and the machine's own address replaces it, looked up
  // before the lock is taken so that a slow lookup holds up no other reader. If that fails as
  // well, "" is stored and both reports still go out.
  if (!AddressEcho::AddressFromReply(code, data, size, &address))
    address = GetLocalAddress();
  {
    // The block releases the lock before the reports are posted, since StoreValues needs it to
    // build their bodies.
    pbase::AutoLock hold(lock);
    externalIp = address;
  }
  // Posted after the address is stored, so both carry it.
  ReportLauncherDetail("13", "0", "0", "0");
  ReportAttribution("click_launch_start_open", "0", "0", "0");
}

// static
std::string LauncherStore::GetLocalAddress() {
  return LocalAddress::FirstIpv4();
}

std::string LauncherStore::GetExternalIp() const {
  // The returned copy is made before the lock is released.
  pbase::AutoLock hold(lock);
  return externalIp;
}

void LauncherStore::SetAddressEchoUrlForTesting(const std::string& url) {
  // Affects later requests only; an empty url brings back kServiceUrl.
  pbase::AutoLock hold(lock);
  addressEchoUrl_ = url;
}
