/*
 * Copies the shared made-up figures into a store while holding its lock, and stops the build when
 * those figures contradict one another.
 */
#include "tools/shots/shot_state.h"

#include "app/launcher_store.h"

namespace tools {
namespace shot_state {

// 5505024 bytes a second stays under 8192 * 1000 = 8192000; lowering the limit to 5505 or less
// would fail here.
static_assert(kUpdateSpeed < kLimitKilobytes * 1000, "the speed shown keeps within the limit");
static_assert(kUpdateDone < kUpdateTotal && kPreDownloadDone < kPreDownloadTotal,
              "a download under way has bytes left");
static_assert(kShortFreeSpace < static_cast<uint64_t>(kPreDownloadTotal),
              "too little space is less than the pre-download needs");

void Fill(LauncherStore* store) {
  pbase::AutoLock hold(store->lock);
  store->launcherVersion = kLauncherVersion;
  store->displayVersion = kGameVersion;
  store->envConfig.gamePath = kGamePath;
  store->envConfig.downloadLimit = true;
  store->envConfig.downloadSpeed = kLimitKilobytes;
  store->preDownloadTotalBytes = static_cast<uint64_t>(kPreDownloadTotal);
}

}  // namespace shot_state
}  // namespace tools
