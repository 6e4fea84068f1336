#include "forms/dialogs/install_folder_rules.h"

#include <windows.h>

#include "app/disk_check.h"

namespace InstallFolder {

std::wstring Complete(const std::wstring& picked) {
  // Counted as StrUtil::Split counts: the non-final pieces between "\".
  int parts = 0;
  size_t start = 0;
  while (start < picked.size()) {
    const size_t end = picked.find(L'\\', start);
    ++parts;
    if (end == std::wstring::npos)
      break;
    start = end + 1;
  }
  if (parts == 1)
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
