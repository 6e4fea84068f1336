// Optional service overrides read once at start-up from "setting.json" in the
// save folder (service addresses, the test-gate flag and timings). The
// launcher never writes that file.
//
// A plain value, never changed after start-up; readers take copies.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct SettingOverrides {
  std::string GateKey;
  std::vector<std::string> GateURLs;
  bool QaGate = false;
  bool DisableAutoEnterGame = false;
  std::vector<std::string> DlcURLs;
  std::string ActivityURL;
  // Minutes; used when 1 to 99.
  int32_t RefreshInterval = 0;
  int32_t UpdateInterval = 0;
  std::string TrackURL;
};
