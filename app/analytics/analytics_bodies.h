// The JSON bodies of the four tracking event families: a click on a launcher
// control, a step of the player's flow with an action id (detail), a launcher
// step, statistics record or error (launcher), and a change of the settings.
//
// Pure functions over AnalyticsValues and the caller's texts (UTF-8). Every
// body is a compact JSON object of string members in ascending key order,
// carrying "log_type" (its family) and "game_id".
#pragma once

#include <stdint.h>

#include <string>

#include "app/analytics/analytics_values.h"

namespace AnalyticsBodies {

constexpr char kUiClickLogType[] = "mwrolepcstarteruiclick";
constexpr char kLauncherDetailLogType[] = "mwrolepclauncherdetail";
constexpr char kLauncherEventLogType[] = "mwrolepclauncher";
constexpr char kSettingEventLogType[] = "mwrolepcstartersetting";

// `action` is sent in lower case; `uitype` as given.
std::string UiClick(const AnalyticsValues& values,
                    const std::string& uitype,
                    const std::string& action);

// The download statistics ("speed", "size", "download_time" and the three
// speed members) are carried only for the action ids "15", "17" and "22".
std::string LauncherDetail(const AnalyticsValues& values,
                           const std::string& action_id,
                           const std::string& speed,
                           const std::string& size,
                           const std::string& download_time);

// Whether the detail event of `action_id` carries the download statistics.
bool DetailCarriesStatistics(const std::string& action_id);

// `action_type` and `step` are sent in lower case. A "pre_install" step also
// carries "if_install_play": "1" when a consistent, newer pre-download exists
// and the game runs (or `print_info` is exactly "rungame", which is then
// sent empty), "0" when it exists and the game does not run, "-1" otherwise.
std::string LauncherEvent(const AnalyticsValues& values,
                          const std::string& print_info,
                          const std::string& speed,
                          const std::string& size,
                          const std::string& action_type,
                          const std::string& step);

// "if_autostart" and "close_set" are left out when empty.
std::string SettingEvent(const AnalyticsValues& values,
                         const std::string& if_autostart,
                         const std::string& close_set,
                         int32_t install_speed_limit,
                         int32_t pre_install_speed_limit);

}  // namespace AnalyticsBodies
