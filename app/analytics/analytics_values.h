// Everything the analytics bodies are made of, gathered at one moment on the
// worker thread: the machine's and the system's descriptions, the time, the
// store's texts, the player's settings and the download statistics. The body
// builders are pure functions over it, so every rule of a body is checked
// without a registry, a clock or a network.
//
// A plain value, all texts UTF-8. Each family reads only its own fields; the
// store fills those of the family it builds.
#pragma once

#include <stdint.h>

#include <string>

// The launcher's own identifier at the tracking and attribution services.
constexpr char kAnalyticsPackageId[] = "example.tarnvale.launcher";
// Every tracking body carries this game id.
constexpr char kAnalyticsGameId[] = "10043";
// The attribution query names the game by this constant.
constexpr char kAttributionGameId[] = "_TVL_GAME_";

struct AnalyticsValues {
  // The machine.
  std::string deviceId;
  std::string machineGuid;
  std::string cpuName;
  std::string osVersion;
  std::string osProductName;
  // The system default locale's two-letter country code; left out of the
  // body when it could not be read.
  bool hasCountry = false;
  std::string country;

  // Now, in UTC: "YYYY-MM-DD", "hh:mm:ss" and seconds since 1970.
  std::string date;
  std::string time;
  int64_t unixSeconds = 0;

  // The store.
  std::string installPackageType;
  std::string gid;
  std::string localGameVersion;
  std::string remoteGameVersion;
  std::string downloadGameVersion;
  std::string preDownloadVersion;
  std::string externalIp;
  bool gameRunning = false;

  // The player's settings and the interface.
  std::string language;
  std::string gamePath;
  int32_t downloadSpeed = 0;
  std::string frameworkLanguage;
  // The launcher's folder with its trailing separator.
  std::string launcherFolder;
  // Free space of the game folder's drive in GiB, "" when unknown.
  std::string leftCapacity;

  // The download statistics, bytes per second.
  int64_t minSpeed = 0;
  int64_t maxSpeed = 0;
  std::string lowestSpeedLocation;
};
