// The twelve version maps the update flows keep while the worker runs (keys in
// app/version_map.h): for each flow (launcher, game, pre-download) its patch
// list, installed files, remote files and files still to fetch.
//
// The registry itself is a plain ordered map owned by the store and used on
// the worker thread only; these are the operations the worker's start and
// stop perform on it, and the version form each key's maps carry.
#pragma once

#include <map>
#include <string>

#include "app/data/version_text_rules.h"
#include "app/version_map.h"

using VersionMapRegistry = std::map<std::string, VersionMap>;

namespace VersionMapUtil {

// The launcher's maps may carry a dotted version; the game's and the
// pre-download's may not.
VersionUtil::VersionForm FormOfKey(const std::string& key);

// Replaces the map of `key` by an empty one (inserting the key) and returns it.
VersionMap& ResetVersionMap(VersionMapRegistry* registry, const std::string& key);

// Every one of the twelve keys reset to an empty map (worker start).
void ResetAllVersionMaps(VersionMapRegistry* registry);

// Every one of the twelve keys erased (worker stop).
void EraseAllVersionMaps(VersionMapRegistry* registry);

}  // namespace VersionMapUtil
