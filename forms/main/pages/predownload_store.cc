/*
 * Passes the pages' question straight to the store and keeps no answer.
 */
#include "forms/main/pages/predownload_store.h"

#include "app/launcher_store.h"

namespace MainComponents {

bool PreDownloadInProgress(LauncherStore* store) {
  return store->IsPreDownloadInProgress();
}

}  // namespace MainComponents
