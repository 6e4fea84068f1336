// The release tooling inside the launcher: the command-line modes
// "make_version" and "make_dependence_version" write the version map of the
// launcher's own files, or of the "dependence" folder, beside the executable.
//
// Both work on the current directory (the launcher's folder), hash the files
// one after another and write the map once, through a temporary file. They run
// on the entry thread before anything else exists; the process ends after.
#pragma once

#include <string>
#include <vector>

namespace VersionMapUtil {

constexpr char kLauncherVersionMapName[] = "launcher_version_map.txt";
constexpr char kDependenceVersionMapName[] = "dependence_version_map.txt";

// "launcher.exe", "resources.zip", the four font files, then every file below
// "cef", into "launcher_version_map.txt". An empty `version` is written as
// "1.0.0". True when the map was written. False, and no file written, when
// `version` is not a version text (digits joined by "." or "_"), a present
// file cannot be hashed, a path would not pass the readers' path rule, or the
// file cannot be written.
bool MakeLauncherVersionMap(const std::wstring& version);

// Every file below "dependence", into "dependence_version_map.txt"; otherwise
// as MakeLauncherVersionMap.
bool MakeDependenceVersionMap(const std::wstring& version);

// The shared work: `names` (relative to the current directory) first, then
// the files below each of `folders`; files that cannot be opened are left out.
bool MakeVersionMapFile(const std::vector<std::string>& names,
                        const std::vector<std::string>& folders,
                        const std::wstring& version,
                        const std::string& output_name);

}  // namespace VersionMapUtil
