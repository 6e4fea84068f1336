// The one made-up launcher every screenshot tool shows, so that no picture
// holds figures that cannot be together: the game at one version in the
// title and on the settings' version page, an update under way whose speed
// keeps within the player's limit and whose time left is what its bytes left
// take at that speed, the next release's pre-download likewise, and a check
// whose percentage is its count of files.
//
// Plain figures and one filler of a store; the tools' one UI thread uses them.
#pragma once

#include <stdint.h>

#include <string>

class LauncherStore;

namespace tools {
namespace shot_state {

constexpr char kLauncherVersion[] = "1.4.2";
constexpr char kGameVersion[] = "2.0.17";
constexpr wchar_t kGamePath[] = L"C:\\Program Files\\Tarnvale Launcher\\Tarnvale Game";

// The player's limit (kilobytes per second); the update's speed stays below
// what it lets through.
constexpr int32_t kLimitKilobytes = 8192;

// The update under way: 1.02G of 2.40G at 5.25M/S.
constexpr int64_t kUpdateTotal = 2576980378;
constexpr int64_t kUpdateDone = 1095216660;
constexpr int64_t kUpdateSpeed = 5505024;

// The check: 3 files of 5, so 60 %.
constexpr uint64_t kCheckCount = (5u << 16) | 3u;
constexpr int32_t kCheckPercent = 60;

// The next release's pre-download: 1.25G of 3.20G at 7.32M/S.
constexpr int64_t kPreDownloadTotal = 3435973837;
constexpr int64_t kPreDownloadDone = 1342177280;
constexpr int64_t kPreDownloadSpeed = 7675576;

// Free space of the install folder's disk: plenty, and too little.
constexpr uint64_t kFreeSpace = 86ull << 30;
constexpr uint64_t kShortFreeSpace = 1288490189;  // 1.20G

// Whole seconds the bytes left take at `speed`, as the launcher counts them.
constexpr int32_t SecondsLeft(int64_t total, int64_t done, int64_t speed) {
  return static_cast<int32_t>((total - done) / speed);
}

// The store's versions, game folder, limit and pre-download size as above;
// the language is the caller's.
void Fill(LauncherStore* store);

}  // namespace shot_state
}  // namespace tools
