// The directory-service request paths that several update states send: the
// query for the CDN addresses and server options, and the pre-download
// query. The download manager appends them to a base URL of its active list.
//
// The pure forms take their inputs; the short forms read the store's
// overrides and installed version and this machine's device id. Any thread.
#pragma once

#include <string>

#include "app/setting_overrides.h"

// "get/urls?key=<GateKey or WIN10_<local game version>>&udid=<device id>",
// with "&is_qa=true" when the test gate is on; white space removed.
std::string MakeGateUrlsPath();
std::string MakeGateUrlsPathFrom(const SettingOverrides& overrides,
                                 const std::string& local_game_version,
                                 const std::string& device_id);

// "pre_download?udid=<device id>", white space removed.
std::string MakePreDownloadPath();
std::string MakePreDownloadPathFrom(const std::string& device_id);

// `text` without the bytes that the C library counts as white space: blank,
// tab, line feed, vertical tab, form feed and carriage return.
std::string RemoveWhiteSpace(const std::string& text);
