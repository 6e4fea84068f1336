// tvl_demo_maps.exe: writes the version maps of the demo game's served content
// with the launcher's own map maker, so the maps on the development CDN are
// exactly what the release tooling would publish.
//
//   tvl_demo_maps game FOLDER VERSION
//       FOLDER\version_map.txt: every file below FOLDER (its subfolders in
//       full), under VERSION.
//   tvl_demo_maps patch_list FOLDER VERSION SUFFIX
//       FOLDER\patch_list.txt: one entry per patch file below FOLDER whose name
//       ends in SUFFIX, keyed by the path of the file it patches (the name
//       without SUFFIX), with the patch file's digest and size.
// Exit codes: 0 written, 1 failed, 2 usage.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/data/version_map.h"
#include "app/data/version_map_maker.h"
#include "app/util/file_util.h"
#include "app/util/utf8_path.h"

namespace {

constexpr char kGameMapName[] = "version_map.txt";
constexpr char kPatchListName[] = "patch_list.txt";
constexpr char kScratchName[] = "patch_list.made.txt";

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text)
    out += static_cast<char>(c < 128 ? c : '?');
  return out;
}

// The top-level files of the current folder (less `skipped`) and its folders.
bool ListTop(const std::vector<std::string>& skipped,
             std::vector<std::string>* names,
             std::vector<std::string>* folders) {
  WIN32_FIND_DATAW entry;
  HANDLE find = ::FindFirstFileW(L".\\*", &entry);
  if (find == INVALID_HANDLE_VALUE)
    return false;
  do {
    // The map maker takes UTF-8 names, the form the map keys have.
    std::string name;
    if (!FileUtil::WideToUtf8Path(entry.cFileName, &name) || name == "." || name == "..")
      continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      folders->push_back(name);
    } else {
      bool skip = false;
      for (const std::string& other : skipped)
        skip = skip || other == name;
      if (!skip)
        names->push_back(name);
    }
  } while (::FindNextFileW(find, &entry));
  ::FindClose(find);
  return true;
}

bool MakeGameMap(const std::wstring& version) {
  std::vector<std::string> names, folders;
  return ListTop({kGameMapName}, &names, &folders) &&
         VersionMapUtil::MakeVersionMapFile(names, folders, version, kGameMapName);
}

bool MakePatchList(const std::wstring& version, const std::string& suffix) {
  std::vector<std::string> names, folders;
  if (!ListTop({kPatchListName, kScratchName}, &names, &folders) ||
      !VersionMapUtil::MakeVersionMapFile(names, folders, version, kScratchName)) {
    return false;
  }
  VersionMap made;
  std::string error;
  const std::wstring scratch = L".\\patch_list.made.txt";
  const bool loaded = VersionMapUtil::LoadFromFile(scratch, &made, &error);
  ::DeleteFileW(scratch.c_str());
  if (!loaded) {
    std::fprintf(stderr, "tvl_demo_maps: %s\n", error.c_str());
    return false;
  }
  VersionMap patches;
  for (const auto& entry : made) {
    const std::string& name = entry.first;
    if (name.size() <= suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    patches[name.substr(0, name.size() - suffix.size())] = entry.second;
  }
  return !patches.empty() &&
         VersionMapUtil::SaveToFile(L".\\patch_list.txt", patches, Narrow(version));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring command = argc > 1 ? argv[1] : L"";
  const bool game = command == L"game" && argc == 4;
  const bool patch_list = command == L"patch_list" && argc == 5;
  if (!game && !patch_list) {
    std::fprintf(stderr,
                 "usage: tvl_demo_maps game FOLDER VERSION\n"
                 "       tvl_demo_maps patch_list FOLDER VERSION SUFFIX\n");
    return 2;
  }
  if (!::SetCurrentDirectoryW(argv[2])) {
    std::fprintf(stderr, "tvl_demo_maps: cannot enter %s\n", Narrow(argv[2]).c_str());
    return 1;
  }
  const bool done = game ? MakeGameMap(argv[3]) : MakePatchList(argv[3], Narrow(argv[4]));
  if (!done)
    std::fprintf(stderr, "tvl_demo_maps: no map written in %s\n", Narrow(argv[2]).c_str());
  return done ? 0 : 1;
}
