// Optional service overrides read once at start-up from "setting.json" in the
// save folder (service addresses, the test-gate flag and timings), and the
// install package type of "extra_config.txt" beside it. The launcher never
// writes either file.
//
// A plain value, never changed after start-up; readers take copies. The
// parsers are pure functions over the file text: anyone can put these files
// in the save folder, so a file that does not parse, or a key whose value has
// no sensible conversion, is refused as a whole and never throws.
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
  // Minutes; used when 1 to 99 (UsableIntervalMinutes).
  int32_t RefreshInterval = 0;
  int32_t UpdateInterval = 0;
  std::string TrackURL;
};

// Takes the keys of the "setting.json" text over `overrides`. Every key is
// optional; absent and null keys keep their member, unknown keys are ignored.
// Texts take a string, number or boolean as its text; the two URL lists take
// an array of such values (in order) or one value as a one-entry list; the
// flags take a boolean or a number (not zero is true); the intervals take a
// number that fits 32 bits (the fraction dropped). False, with `overrides`
// unchanged, when the text does not parse, is not an object, or any key holds
// a value of another kind.
bool ParseSettingOverrides(const std::string& text, SettingOverrides* overrides);

// `minutes` when it is from 1 to 99, else 0 (the interval is not used).
int32_t UsableIntervalMinutes(int32_t minutes);

// The "extra_config.txt" text: true when it parses as JSON; the root member
// "install_package_type", when it is a string, then replaces `package_type`.
bool ParseExtraConfig(const std::string& text, std::string* package_type);
