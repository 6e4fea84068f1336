// The update lists of browser-runtime files and fonts, applied by the
// replacement run (and, for fonts, at every start).
#include <windows.h>

#include <string>
#include <vector>

#include "app/data/relative_path.h"
#include "app/font_util.h"
#include "app/self_update/self_update.h"
#include "app/util/file_util.h"
#include "app/util/json_util.h"
#include "app/util/launcher_path.h"
#include "app/util/utf8_path.h"

namespace UpdateUtil {
namespace {

std::string ListPath(const char* name) {
  return LauncherPath::NormalizePathA(LauncherPath::UpdateDirA(), true) + name;
}

// The list's entries when it can be read and every entry is a safe relative
// path (with `single_name`, a bare file name); false for no list.
bool ReadSafeList(const char* name, bool single_name, std::vector<std::string>* entries) {
  std::vector<std::string> read;
  if (!JsonUtil::ReadStringListFile(ListPath(name), &read))
    return false;
  for (const std::string& entry : read) {
    if (!RelativePath::IsSafe(entry))
      return false;
    if (single_name && entry.find_first_of("/\\") != std::string::npos)
      return false;
  }
  entries->swap(read);
  return true;
}

bool CopyOver(const std::string& from, const std::wstring& to, const CopyFunction& copy) {
  std::wstring wide_from;
  if (!FileUtil::Utf8ToWidePath(from, &wide_from))
    return false;
  if (copy)
    return copy(wide_from, to);
  return ::CopyFileW(wide_from.c_str(), to.c_str(), FALSE) != FALSE;
}

}  // namespace

void ApplyCefUpdateList(const CopyFunction& copy) {
  std::vector<std::string> entries;
  if (!ReadSafeList(kCefUpdateListName, false, &entries))
    return;
  bool all_placed = true;
  for (const std::string& entry : entries) {
    std::string source;
    std::string destination;
    std::wstring wide_destination;
    if (!RelativePath::JoinUnderRootA(LauncherPath::UpdateDirA(), entry, &source) ||
        !RelativePath::JoinUnderRootA(".", entry, &destination) ||
        !FileUtil::Utf8ToWidePath(destination, &wide_destination)) {
      all_placed = false;
      continue;
    }
    std::string folder;
    std::string file_name;
    if (LauncherPath::SplitPathA(destination, &folder, &file_name))
      FileUtil::CreateDirectoriesA(folder);
    if (CopyOver(source, wide_destination, copy))
      FileUtil::RemoveFileA(source);
    else
      all_placed = false;
  }
  if (all_placed)
    FileUtil::RemoveFileA(ListPath(kCefUpdateListName));
}

void ApplyFontUpdateList(const CopyFunction& copy) {
  std::vector<std::string> entries;
  if (!ReadSafeList(kFontUpdateListName, true, &entries))
    return;
  const std::wstring fonts_folder = FontUtil::FontsFolder();
  bool all_installed = !fonts_folder.empty();
  std::vector<std::wstring> placed;
  for (const std::string& entry : entries) {
    std::wstring name;
    std::string source;
    if (fonts_folder.empty() || !FileUtil::Utf8ToWidePath(entry, &name) ||
        !RelativePath::JoinUnderRootA(LauncherPath::UpdateDirA(), entry, &source)) {
      all_installed = false;
      continue;
    }
    const std::wstring installed = fonts_folder + L"\\" + name;
    if (!CopyOver(source, installed, copy)) {
      all_installed = false;
      continue;
    }
    placed.push_back(installed);
    // The copy beside the launcher is a spare; the source stays until it is
    // there too, but the list does not wait for it.
    if (CopyOver(source, L".\\" + name, copy))
      FileUtil::RemoveFileA(source);
  }
  // The new files replace fonts that were removed from the session before
  // the update; they are usable at once, not only after the next boot.
  FontUtil::MakeFontsAvailable(placed);
  if (all_installed)
    FileUtil::RemoveFileA(ListPath(kFontUpdateListName));
}

bool WriteCefUpdateList(const std::vector<std::string>& entries) {
  return JsonUtil::WriteStringListFile(ListPath(kCefUpdateListName), entries);
}

bool WriteFontUpdateList(const std::vector<std::string>& entries) {
  return JsonUtil::WriteStringListFile(ListPath(kFontUpdateListName), entries);
}

}  // namespace UpdateUtil
