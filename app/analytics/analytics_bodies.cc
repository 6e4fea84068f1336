/*
 * Turns a filled AnalyticsValues and the caller's texts into the JSON text of one tracking event.
 * Each builder takes an object with the shared members from Start, adds the members of its own
 * family and passes it to AnalyticsText::WriteCompactJson. Nothing is looked up here, so the
 * caller must fill the fields a family uses beforehand: an unset machineGuid, for example, goes
 * out as an empty string instead of being left out.
 */
#include "app/analytics/analytics_bodies.h"

#include "app/analytics/analytics_text.h"
#include "app/data/version_compare.h"

namespace AnalyticsBodies {
namespace {

// Members every family starts with. The writer orders members by key, so the
// order in which they are set does not show in the body.
Json::Value Start(const char* log_type, const AnalyticsValues& values) {
  Json::Value body(Json::objectValue);
  body["log_type"] = log_type;
  body["game_id"] = kAnalyticsGameId;
  body["event_date"] = values.date;
  body["event_time"] = values.date + " " + values.time;
  return body;
}

// The pre-download decides first: without one, or when Compare returns anything but
// kCandidateNewer, the game's state is not looked at. A running game with nothing new to install
// therefore still gives "-1".
std::string IfInstallPlay(const AnalyticsValues& values, bool game_started) {
  if (values.preDownloadVersion.empty())
    return "-1";
  int32_t compared = VersionUtil::Compare(values.preDownloadVersion, values.localGameVersion,
                                          values.remoteGameVersion);
  if (compared != VersionUtil::kCandidateNewer)
    return "-1";
  // The || binds tighter than the ?:, so either sign of a running game gives "1".
  return game_started || values.gameRunning ? "1" : "0";
}

}  // namespace

std::string UiClick(const AnalyticsValues& values,
                    const std::string& uitype,
                    const std::string& action) {
  Json::Value body = Start(kUiClickLogType, values);
  body["install_package_type"] = values.installPackageType;
  body["pc_id"] = values.deviceId;
  body["uitype"] = uitype;
  body["action"] = AnalyticsText::LowerAscii(action);
  return AnalyticsText::WriteCompactJson(body);
}

// Ids are compared as text, so "015" would not match "15". An id added here gains all six
// statistics members in LauncherDetail.
bool DetailCarriesStatistics(const std::string& action_id) {
  return action_id == "15" || action_id == "17" || action_id == "22";
}

std::string LauncherDetail(const AnalyticsValues& values,
                           const std::string& action_id,
                           const std::string& speed,
                           const std::string& size,
                           const std::string& download_time) {
  Json::Value body = Start(kLauncherDetailLogType, values);
  // The machine GUID goes out under two keys, here and as "machine_guid" below.
  body["idfa"] = values.machineGuid;
  body["machine_guid"] = values.machineGuid;
  body["install_package_type"] = values.installPackageType;
  body["channel"] = values.gid;
  body["game_version"] = values.localGameVersion;
  body["download_game_version"] = values.remoteGameVersion;
  body["language"] = values.language;
  body["cpu"] = values.cpuName;
  body["system_type"] = "win";
  body["system_ver"] = values.osVersion;
  body["action_id"] = action_id;
  body["pkg"] = kAnalyticsPackageId;
  body["ip"] = values.externalIp;
  // The flag decides, not the text: when it is false the key is absent, while a country that was
  // read but is empty would be sent as "".
  if (values.hasCountry)
    body["country"] = values.country;
  // For other ids the caller's speed, size and download_time are dropped, so whatever is passed
  // along with "13" does not reach the body.
  if (DetailCarriesStatistics(action_id)) {
    body["speed"] = speed;
    body["size"] = size;
    body["download_time"] = download_time;
    body["lowest_speed"] = AnalyticsText::MebibytesPerSecond(values.minSpeed);
    body["highest_speed"] = AnalyticsText::MebibytesPerSecond(values.maxSpeed);
    body["lowest_speed_location"] = values.lowestSpeedLocation;
  }
  return AnalyticsText::WriteCompactJson(body);
}

std::string LauncherEvent(const AnalyticsValues& values,
                          const std::string& print_info,
                          const std::string& speed,
                          const std::string& size,
                          const std::string& action_type,
                          const std::string& step) {
  // Lowered before the comparison below, so a step given as "Pre_Install" also gets
  // "if_install_play".
  const std::string lower_action_type = AnalyticsText::LowerAscii(action_type);
  const std::string lower_step = AnalyticsText::LowerAscii(step);
  std::string info = print_info;

  Json::Value body = Start(kLauncherEventLogType, values);
  body["machine_guid"] = values.machineGuid;
  body["pc_id"] = values.deviceId;
  body["install_package_type"] = values.installPackageType;
  body["action_type"] = lower_action_type;
  body["step"] = lower_step;
  body["language"] = values.language;
  body["install_game_path"] = values.gamePath;
  body["install_launcher_path"] = values.launcherFolder;
  body["speed"] = speed;
  // Numbers are turned into text first, because every member of a body is a string.
  body["limit_speed"] = std::to_string(values.downloadSpeed);
  body["size"] = size;
  body["ip"] = values.externalIp;
  body["system_language"] = values.frameworkLanguage;
  body["system"] = values.osProductName;
  body["lowest_speed"] = AnalyticsText::MebibytesPerSecond(values.minSpeed);
  body["highest_speed"] = AnalyticsText::MebibytesPerSecond(values.maxSpeed);
  body["lowest_speed_location"] = values.lowestSpeedLocation;
  body["game_version"] = values.localGameVersion;
  body["download_game_version"] = values.downloadGameVersion;
  body["left_capacity"] = values.leftCapacity;
  if (lower_step == "pre_install") {
    // The game start reports itself with this marker rather than a text of
    // its own; the marker is case-sensitive and is not sent.
    bool game_started = false;
    // The marker has a meaning only within this step; with any other step "rungame" is sent as
    // ordinary print_info.
    if (info == "rungame") {
      info.clear();
      game_started = true;
    }
    body["if_install_play"] = IfInstallPlay(values, game_started);
  }
  // Set after the branch above, which may have emptied the text. Setting it earlier would send the
  // marker.
  body["print_info"] = info;
  return AnalyticsText::WriteCompactJson(body);
}

std::string SettingEvent(const AnalyticsValues& values,
                         const std::string& if_autostart,
                         const std::string& close_set,
                         int32_t install_speed_limit,
                         int32_t pre_install_speed_limit) {
  Json::Value body = Start(kSettingEventLogType, values);
  body["pc_id"] = values.deviceId;
  body["language"] = values.language;
  body["machine_guid"] = values.machineGuid;
  body["install_package_type"] = values.installPackageType;
  // An empty text means the setting is not part of this event, so its key is left out. The two
  // limits have no such form: a limit of 0 is sent as "0".
  if (!if_autostart.empty())
    body["if_autostart"] = if_autostart;
  if (!close_set.empty())
    body["close_set"] = close_set;
  body["install_speed_limit"] = std::to_string(install_speed_limit);
  body["pre_install_speed_limit"] = std::to_string(pre_install_speed_limit);
  return AnalyticsText::WriteCompactJson(body);
}

}  // namespace AnalyticsBodies
