// The player's settings, kept by the store and saved as "EnvConfig.json" in the
// save folder. The settings window edits a copy and hands it back to the store.
//
// A plain value; copy it freely. Both application threads read it, so the
// store guards its own copy with its lock.
#pragma once

#include <stdint.h>

#include <string>

struct EnvConfig {
  // Index into the language-code table (0 "en" ... 17 "ms").
  int32_t languageType = 0;
  // Game folder.
  std::wstring gamePath;
  // Closing the main window hides it to the tray instead of ending the
  // launcher.
  bool closeToHide = false;
  // Continue and install game updates without asking.
  bool autoUpdate = true;
  // Game download limit, KB/s, when downloadLimit is on.
  bool downloadLimit = false;
  int32_t downloadSpeed = 4096;
  // Pre-download limit, KB/s, when predlcLimit is on.
  bool predlcLimit = false;
  int32_t predlcSpeed = 4096;
  // Start the launcher with Windows.
  bool automaticStart = false;
  // Language code of languageType; derived, never saved.
  std::string language = "en";
};
