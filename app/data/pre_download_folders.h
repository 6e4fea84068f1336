// Bookkeeping of the pre-download folder (".\update\predownload"), which holds
// one subfolder per game version fetched ahead of its release: which versions
// are there, dropping those the installed game has caught up with, loading the
// map of the offered version and telling whether its fetch is unfinished.
//
// Stateless functions; the store owns the folder-name list and the maps and
// calls these on the worker thread. A version offered by the server becomes a
// folder name here, so it is used only when it is a plain game version text.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "app/data/version_map.h"

namespace PreDownloadFolders {

constexpr char kMapFileName[] = "predownload_version_map.txt";
constexpr char kTmpMapFileName[] = "tmp_predownload_version_map.txt";

// Names of the folders directly inside `root`; empty when there are none or
// `root` cannot be listed.
std::vector<std::string> List(const std::string& root);

// Deletes, with their whole tree, the folders of `folders` named by a game
// version that is not newer than `local_version` (precedence: part a, then c,
// then b; equal is not newer) and drops their names; other game versions stay.
// Names that are not game version texts are dropped without touching the
// folder. Returns the number of names kept; 0 when `folders` was empty, -1
// when `local_version` is empty, -2 when it is not three numbers.
int32_t RemoveOutdated(const std::string& root,
                       const std::string& local_version,
                       std::vector<std::string>* folders);

// Loads the map of the pre-download of `version` into `map`. Returns -1 when
// `version` is empty; 1 when it is not among `folders` (the map untouched) or
// not a game version, or the folder's map does not read, parse or carry that
// version (the map emptied or holding what parsed); 0 when the map is loaded
// and its version is `version`.
int32_t LoadLocalMap(const std::string& root,
                     const std::string& version,
                     const std::vector<std::string>& folders,
                     VersionMap* map);

// True when the unfinished-fetch marker of `version` (its temporary map) can
// be opened for reading.
bool IsInProgress(const std::string& root, const std::string& version);

}  // namespace PreDownloadFolders
