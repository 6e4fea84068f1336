// One set of analytics values with every field filled, for the tests of the
// bodies and the attribution query: the expected bodies are written out
// byte for byte against it.
#pragma once

#include "app/analytics/analytics_values.h"

namespace test {

inline AnalyticsValues SampleAnalyticsValues() {
  AnalyticsValues values;
  values.deviceId = "WINEPC4711";
  values.machineGuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
  values.cpuName = "Intel(R) Core(TM) i7 CPU @ 2.60GHz";
  values.osVersion = "10.0.19045";
  values.osProductName = "Windows 10 Pro";
  values.hasCountry = true;
  values.country = "DE";
  values.date = "2024-05-06";
  values.time = "07:08:09";
  values.unixSeconds = 1714979289;
  values.installPackageType = "steam";
  values.gid = "gid7";
  values.localGameVersion = "10077_1_2";
  values.remoteGameVersion = "10077_1_3";
  values.downloadGameVersion = "10077_1_4";
  values.externalIp = "203.0.113.7";
  values.language = "de";
  values.gamePath = "C:\\Games\\Tarnvale";
  values.downloadSpeed = 2048;
  values.frameworkLanguage = "de";
  values.launcherFolder = "C:\\Launcher\\";
  values.leftCapacity = "12.500";
  values.minSpeed = 1048576;
  values.maxSpeed = 3145728;
  values.lowestSpeedLocation = "cdn2/TALO.exe";
  return values;
}

}  // namespace test
