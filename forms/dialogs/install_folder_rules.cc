#include "forms/dialogs/install_folder_rules.h"

#include <windows.h>

#include "app/disk_check.h"

namespace InstallFolder {

std::wstring Complete(const std::wstring& picked) {
  // Joined with exactly one separator: the browser hands back a drive root
  // with its "\" and may hand back a folder with one too ("Documents\").
  if (!picked.empty() && (picked.back() == L'\\' || picked.back() == L'/'))
    return picked + kGameFolderName;
  return picked + L"\\" + kGameFolderName;
}

bool IsTooLong(const std::wstring& folder) {
  return folder.size() >= MAX_PATH;
}

const wchar_t* FreeSpaceColor(uint64_t free_bytes) {
  return DiskCheck::IsEnough(free_bytes) ? L"graya2" : L"red";
}

}  // namespace InstallFolder
