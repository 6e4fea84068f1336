/*
 * Gives the registry a known state at both ends of a worker run, an empty map under each listed
 * key at the start and no such key after the stop, and tells which version form a key's maps use.
 */
#include "app/data/version_map_registry.h"

namespace VersionMapUtil {

// A key that is not one of these four, even an unknown one, gets the stricter game form.
VersionUtil::VersionForm FormOfKey(const std::string& key) {
  for (const char* launcher_key :
       {VersionMapKey::kLauncherPatch, VersionMapKey::kLocalLauncher,
        VersionMapKey::kRemoteLauncher, VersionMapKey::kUpdateLauncher}) {
    if (key == launcher_key)
      return VersionUtil::VersionForm::kLauncher;
  }
  return VersionUtil::VersionForm::kGame;
}

// The reference stays valid while other keys come and go, because std::map does not move its
// elements; erasing this key ends it.
VersionMap& ResetVersionMap(VersionMapRegistry* registry, const std::string& key) {
  VersionMap& map = (*registry)[key];
  map.clear();
  return map;
}

void ResetAllVersionMaps(VersionMapRegistry* registry) {
  for (const char* key : VersionMapKey::kAll)
    ResetVersionMap(registry, key);
}

void EraseAllVersionMaps(VersionMapRegistry* registry) {
  for (const char* key : VersionMapKey::kAll)
    registry->erase(key);
}

}  // namespace VersionMapUtil
