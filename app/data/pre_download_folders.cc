/*
 * Manages a root folder whose subfolders are named after game versions and hold downloaded maps.
 * List gathers the names, RemoveOutdated cuts them down to those newer than the installed version,
 * and LoadLocalMap accepts only a version still in the list it is given. IsInProgress looks at the
 * disk directly and needs no list. A name must pass as a game version text before it becomes part
 * of a path to read or delete.
 */
#include "app/data/pre_download_folders.h"

#include <windows.h>

#include "app/data/version_compare.h"
#include "app/data/version_text_rules.h"
#include "app/util/file_util.h"
#include "app/util/launcher_path.h"
#include "app/util/utf8_path.h"
#include "app/util/version_util.h"
#include "base/scoped_win_handle.h"

namespace PreDownloadFolders {
namespace {

bool IsGameVersion(const std::string& text) {
  return VersionUtil::IsVersionText(text, VersionUtil::VersionForm::kGame);
}

std::string Join(const std::string& folder, const std::string& name) {
  return LauncherPath::NormalizePathA(folder, true) + name;
}

bool CanOpenForReading(const std::string& path) {
  std::wstring wide;
  if (path.empty() || !FileUtil::Utf8ToWidePath(path, &wide))
    return false;
  // Sharing both reading and writing lets this succeed while a writer has the file open, provided
  // that writer shares reading.
  pbase::ScopedWinHandle file(CreateFileW(wide.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.IsValid();
}

}  // namespace

std::vector<std::string> List(const std::string& root) {
  std::vector<std::string> names;
  if (FileUtil::ListSubdirectoriesA(root, &names) < 0)
    names.clear();
  return names;
}

int32_t RemoveOutdated(const std::string& root,
                       const std::string& local_version,
                       std::vector<std::string>* folders) {
  if (folders->empty())
    return 0;
  // The negative results leave `folders` as it was; otherwise the result is the count kept.
  if (local_version.empty())
    return -1;
  int first, third, second;
  if (!VersionUtil::Parse(local_version, &first, &third, &second))
    return -2;
  std::vector<std::string> kept;
  for (const std::string& name : *folders) {
    // Folders with other names stay on disk but leave the list.
    if (!IsGameVersion(name))
      continue;
    bool parsed = false;
    if (VersionUtil::CompareParsed(name, local_version, &parsed) > 0) {
      kept.push_back(name);
      continue;
    }
    // An equal version counts as outdated too. Without `parsed` the name is dropped but its folder
    // is not deleted.
    if (parsed)
      FileUtil::RemoveDirectoryTreeA(Join(root, name));
  }
  folders->swap(kept);
  return static_cast<int32_t>(folders->size());
}

int32_t LoadLocalMap(const std::string& root,
                     const std::string& version,
                     const std::vector<std::string>& folders,
                     VersionMap* map) {
  if (version.empty())
    return -1;
  if (!IsGameVersion(version))
    return 1;
  bool listed = false;
  for (const std::string& name : folders)
    listed = listed || name == version;
  if (!listed)
    return 1;
  // From here on a result of 1 can leave `map` changed, so only 0 makes it usable.
  map->clear();
  std::string text;
  if (!FileUtil::ReadTextFileA(Join(Join(root, version), kMapFileName), &text) ||
      !VersionMapUtil::Parse(text, map, nullptr)) {
    return 1;
  }
  return VersionMapUtil::GetVersion(*map) == version ? 0 : 1;
}

bool IsInProgress(const std::string& root, const std::string& version) {
  return IsGameVersion(version) && CanOpenForReading(Join(Join(root, version), kTmpMapFileName));
}

}  // namespace PreDownloadFolders
