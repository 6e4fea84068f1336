// What the pre-download pages read of the store beyond its snapshot: whether
// a partly done pre-download of the known version is on disk. Thread 0.
#pragma once

class LauncherStore;

namespace MainComponents {

// The temporary map of the known pre-download version exists under the
// pre-download folder (a fetch was interrupted and can be continued).
bool PreDownloadInProgress(LauncherStore* store);

}  // namespace MainComponents
