/*
 * Merges an edited settings record into the running one and reports what the caller has to act on.
 * ApplySettingsRecord compares the fields and changes the record it is given, calling the
 * autostart writer on the way. ApplySettingsAndSave runs it on a copy, saves that copy and
 * replaces the caller's record only after the save succeeded.
 */
#include "app/data/settings_apply.h"

#include "app/data/language_tables.h"
#include "app/data/settings_files.h"
#include "app/sys/autostart.h"

SettingsChange ApplySettingsRecord(EnvConfig* current,
                                   const EnvConfig& edited,
                                   const AutostartWriter& write_autostart) {
  SettingsChange change;
  if (edited.languageType != current->languageType) {
    current->languageType = edited.languageType;
    // The code is derived from the new index; `edited.language` is not read, so the two cannot
    // drift apart here.
    current->language = LanguageCodeOf(edited.languageType);
    change.languageChanged = true;
    change.changed = true;
  }
  if (edited.gamePath != current->gamePath) {
    current->gamePath = edited.gamePath;
    change.changed = true;
  }
  if (edited.closeToHide != current->closeToHide) {
    current->closeToHide = edited.closeToHide;
    change.closeSetting = current->closeToHide ? "1" : "2";
    change.changed = true;
  }
  // Speed and switch count as one setting: a new speed raises the flag even while the limit is
  // off.
  if (edited.downloadSpeed != current->downloadSpeed ||
      edited.downloadLimit != current->downloadLimit) {
    current->downloadSpeed = edited.downloadSpeed;
    current->downloadLimit = edited.downloadLimit;
    change.gameLimitChanged = true;
    change.changed = true;
  }
  if (edited.predlcSpeed != current->predlcSpeed || edited.predlcLimit != current->predlcLimit) {
    current->predlcSpeed = edited.predlcSpeed;
    current->predlcLimit = edited.predlcLimit;
    change.preDownloadLimitChanged = true;
    change.changed = true;
  }
  if (edited.automaticStart != current->automaticStart) {
    if (edited.automaticStart) {
      // An empty writer counts as a failed one. The option then stays off, yet the change is still
      // reported, with "0" as its text.
      current->automaticStart = write_autostart && write_autostart(true);
    } else {
      // Turning it off is kept whatever the registry says: the player asked
      // for it, and a value that could not be deleted is no reason to show
      // the option as on.
      if (write_autostart)
        write_autostart(false);
      current->automaticStart = false;
    }
    change.autostartSetting = current->automaticStart ? "1" : "0";
    change.changed = true;
  }
  if (edited.autoUpdate != current->autoUpdate) {
    current->autoUpdate = edited.autoUpdate;
    change.changed = true;
  }
  // Filled in even when nothing changed. With the limit off and a speed of 2048 the event carries
  // 0, while the record keeps 2048.
  change.gameLimit = current->downloadLimit ? current->downloadSpeed : 0;
  change.preDownloadLimit = current->predlcLimit ? current->predlcSpeed : 0;
  return change;
}

SettingsChange ApplySettingsAndSave(EnvConfig* current,
                                    const EnvConfig& edited,
                                    const std::wstring& env_config_path,
                                    bool* saved) {
  const AutostartWriter write_autostart = [](bool enable) {
    return enable ? Autostart::Enable(Autostart::CurrentExecutable()) : Autostart::Disable();
  };
  EnvConfig applied = *current;
  SettingsChange change = ApplySettingsRecord(&applied, edited, write_autostart);
  const bool written = change.changed && SettingsFiles::SaveEnvConfig(env_config_path, applied);
  if (saved)
    *saved = written;
  if (change.changed && !written) {
    // The registry was written before the file, so it has to be set back by hand. If turning
    // autostart on had failed, both values are still off and there is nothing to undo.
    if (applied.automaticStart != current->automaticStart)
      write_autostart(current->automaticStart);
    // A fresh result drops the flags and texts collected above, so the caller does not act on a
    // change that was not kept.
    SettingsChange failed;
    failed.saveFailed = true;
    return failed;
  }
  *current = applied;
  return change;
}
