// The launcher's own window-message ids: what the worker, the tray, a second
// launcher and the game send to the main window, and what the main window
// sends back to the game.
//
// Plain numbers above WM_USER, shared by every part of the launcher and by the
// game; the values must never change. Written as LauncherMessage::kName.
#pragma once

#include <stdint.h>

struct LauncherMessage {
  enum Id : uint32_t {
    kTrayNotify = 2025,
    kShowMainWindow = 2026,
    kHideToTray = 2027,
    kExitLauncher = 2028,
    // Posted by the tray to itself: shows the icon's menu.
    kShowTrayMenu = 2029,
    kClearHover = 2125,
    kRefreshState = 2126,
    kCheckProgress = 2127,
    kDownloadSpeed = 2128,
    kDownloadProgress = 2129,
    kDownloadPaused = 2130,
    kReloadAll = 2225,
    kPeriodicRefresh = 2226,
    kGameButtonRefresh = 2325,
    kPreDownloadStatus = 2326,
    kPreDownloadTick = 2425,
    kGameRegister = 2525,
    kGameAskPreDownloadState = 2526,
    kGamePreDownloadState = 2527,
    kGameAskPreDownloadValues = 2528,
    kGamePreDownloadValues = 2529,
    kGameAskSpeed = 2530,
    kGameSpeed = 2531,
    kGameEcho = 2532,
  };
};
