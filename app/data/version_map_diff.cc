/*
 * Sorts remote entries into updates by looking each path up in `local` and erasing it there once
 * found, so whatever remains in `local` at the end is what the remote map lacks.
 */
#include "app/data/version_map_diff.h"

namespace VersionMapUtil {

void Diff(VersionMap* local,
          const VersionMap& remote,
          VersionMap* updates,
          std::vector<std::string>* removed) {
  updates->clear();
  if (local->empty()) {
    *updates = remote;
  } else {
    for (const auto& entry : remote) {
      auto found = local->find(entry.first);
      if (found == local->end()) {
        updates->insert(entry);
        continue;
      }
      if (found->second.md5 != entry.second.md5)
        updates->insert(entry);
      local->erase(found);
    }
    for (const auto& entry : *local) {
      if (entry.first != kVersionKey)
        removed->push_back(entry.first);
    }
  }
  // Either branch above may have copied the version entry, so it is taken out once here.
  updates->erase(kVersionKey);
}

}  // namespace VersionMapUtil
