// Taking over the settings record the settings window hands back: field by
// field, what changed, and what the store must do about it (save the file,
// apply the speed limits, switch the language, report the settings event).
//
// ApplySettingsRecord is pure logic over the store's record apart from the
// autostart writer it is given, so every rule is checked without a window or
// the machine-wide registry. Runs on the UI thread; the caller holds whatever
// lock guards `current`.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>

#include "app/env_config.h"

struct SettingsChange {
  // Anything changed: save "EnvConfig.json" and send the settings event.
  bool changed = false;
  // Something changed but "EnvConfig.json" could not be written, so nothing
  // of the change was taken over (every other field is as for no change).
  bool saveFailed = false;
  // The store's languageChanged flag is to be set.
  bool languageChanged = false;
  // DownloadManager::ApplySpeedLimit with mode 0 / mode 1 is due.
  bool gameLimitChanged = false;
  bool preDownloadLimitChanged = false;
  // Texts of the settings event: "1" on / "0" off / "" unchanged, and
  // "1" hide to tray / "2" exit / "" unchanged.
  std::string autostartSetting;
  std::string closeSetting;
  // Limits of the settings event: the speed when its limit is on, else 0.
  int32_t gameLimit = 0;
  int32_t preDownloadLimit = 0;
};

// Sets or clears autostart; returns whether it is now set as asked.
using AutostartWriter = std::function<bool(bool enable)>;

// Takes from `edited` every field that differs from `current`. A changed
// language also sets `current`'s language code (the code of index 0 for an
// index outside the table). Autostart is written through `write_autostart`
// only when it changed; turning it on sticks only when the writer succeeds.
SettingsChange ApplySettingsRecord(EnvConfig* current,
                                   const EnvConfig& edited,
                                   const AutostartWriter& write_autostart);

// The store's whole apply up to its own services: ApplySettingsRecord with the
// registry writer for this executable on a copy of `current`, then, when
// anything changed, the save of that copy to `env_config_path`. Only a saved
// change reaches `current`: when the save fails, `current` keeps its values,
// the autostart value is written back as it was, and the result has only
// `saveFailed` set, so that what runs is what the next start loads. `saved`
// (optional) tells whether the file was written. Touches the disk and the
// registry: the caller holds no lock that another thread waits for.
SettingsChange ApplySettingsAndSave(EnvConfig* current,
                                    const EnvConfig& edited,
                                    const std::wstring& env_config_path,
                                    bool* saved);
