/*
 * Builds a version map from files on disk: it checks the version text, gathers paths under the
 * current directory, hashes each file that opens and saves the digests under slash-separated keys.
 * Each path gets the same root prefix on the way in, and KeyOf strips it again, so the two must
 * change together. Saving comes last, so a failure while hashing leaves an earlier map file as it
 * was.
 */
#include "app/data/version_map_maker.h"

#include <fstream>

#include "app/data/language_tables.h"
#include "app/data/relative_path.h"
#include "app/data/utf8_convert.h"
#include "app/data/version_map.h"
#include "app/data/version_text_rules.h"
#include "app/util/file_md5.h"
#include "app/util/file_util.h"
#include "app/util/utf8_path.h"

namespace VersionMapUtil {
namespace {

constexpr char kRoot[] = ".";
constexpr char kDefaultVersion[] = "1.0.0";

std::string UnderRoot(const std::string& name) {
  return std::string(kRoot) + "\\" + name;
}

// ".\cef\x.dll" -> "cef/x.dll", in UTF-8 as the map stores it.
bool KeyOf(const std::string& full_path, std::string* key) {
  const std::string prefix = std::string(kRoot) + "\\";
  if (full_path.compare(0, prefix.size(), prefix) != 0)
    return false;
  *key = full_path.substr(prefix.size());  // the listing is UTF-8 already
  for (char& c : *key) {
    if (c == '\\')
      c = '/';
  }
  return RelativePath::IsSafe(*key);
}

std::vector<std::string> FontFileNames() {
  std::vector<std::string> names;
  // Order of the map's fixed part: Chinese regular and bold, then Thai.
  for (int index : {2, 3, 0, 1}) {
    std::string name;
    TextConvert::WideToUtf8(kFontFileNames[index], &name);
    names.push_back(name);
  }
  return names;
}

}  // namespace

bool MakeVersionMapFile(const std::vector<std::string>& names,
                        const std::vector<std::string>& folders,
                        const std::wstring& version,
                        const std::string& output_name) {
  std::string version_text = kDefaultVersion;
  // The default stands only when no version was given; a version that cannot be converted fails
  // instead of being written as "1.0.0".
  if (!version.empty() && !TextConvert::WideToUtf8(version, &version_text))
    return false;
  // The launcher form is needed because the default has dots: "1.0.0" is three runs joined by ".",
  // which the game form refuses.
  if (!VersionUtil::IsVersionText(version_text, VersionUtil::VersionForm::kLauncher))
    return false;

  std::vector<std::string> paths;
  for (const std::string& name : names)
    paths.push_back(UnderRoot(name));
  for (const std::string& folder : folders)
    FileUtil::ListFilesA(UnderRoot(folder), &paths, {});

  VersionMap files;
  for (const std::string& path : paths) {
    std::wstring wide_path;
    // The path is UTF-8, but a stream opened with a narrow name would read it in the process's
    // code page, so names outside ASCII need the wide form.
    if (!FileUtil::Utf8ToWidePath(path, &wide_path))
      return false;
    std::ifstream stream(wide_path.c_str(), std::ios::in | std::ios::binary);
    if (!stream.is_open())
      continue;  // the maps describe whatever is there
    VersionFileInfo info;
    std::string key;
    if (!FileUtil::StreamMd5(stream, &info.md5, &info.size) || !KeyOf(path, &key))
      return false;
    // A path gathered twice, by name and again through a folder, is hashed twice but keeps one
    // entry.
    files[key] = info;
  }
  std::wstring output;
  return FileUtil::Utf8ToWidePath(UnderRoot(output_name), &output) &&
         SaveToFile(output, files, version_text);
}

bool MakeLauncherVersionMap(const std::wstring& version) {
  std::vector<std::string> names = {"launcher.exe", "resources.zip"};
  for (const std::string& font : FontFileNames())
    names.push_back(font);
  return MakeVersionMapFile(names, {"cef"}, version, kLauncherVersionMapName);
}

bool MakeDependenceVersionMap(const std::wstring& version) {
  return MakeVersionMapFile({}, {"dependence"}, version, kDependenceVersionMapName);
}

}  // namespace VersionMapUtil
