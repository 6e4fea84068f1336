// The download log record, kept by the store and saved as "Log.json" in the
// save folder: whether the game has been started since the log was made, and
// the statistics of the last download.
//
// A plain value; the worker fills the statistics, thread 0 saves it at exit.
#pragma once

#include <stdint.h>

#include <string>

struct InstallLog {
  // No game start has happened since the log was created.
  bool firstInstall = true;
  uint64_t downloadSize = 0;
  uint64_t downloadSpeed = 0;
  uint64_t downloadTime = 0;
  // Version the statistics belong to.
  std::string downloadVersion;
};
