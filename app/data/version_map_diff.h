// Which files an update must fetch: the comparison of the installed version
// map with the remote one.
//
// Stateless; safe on any thread. The caller owns all maps.
#pragma once

#include <string>
#include <vector>

#include "app/data/version_map.h"

namespace VersionMapUtil {

// Fills `updates` (cleared first) with every remote entry that is missing
// from `local` or has a different md5; sizes are not compared, only the
// digest decides. An empty `local` makes every remote entry an update.
// Appends to `removed` (not cleared) the paths only `local` has, in order.
// `local` is consumed: matched entries are erased from it. The "version"
// entry is the map's version text, not a file: it is never an update and
// never a removed path.
void Diff(VersionMap* local,
          const VersionMap& remote,
          VersionMap* updates,
          std::vector<std::string>* removed);

}  // namespace VersionMapUtil
