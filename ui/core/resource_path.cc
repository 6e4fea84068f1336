#include "ui/core/resource_path.h"

#include "ui/core/string_util.h"

namespace ui {

std::wstring ResourcePath::Normalize(const std::wstring& path) {
  std::wstring result = path;
  for (wchar_t& c : result) {
    if (c == L'/')
      c = L'\\';
  }
  StringUtil::ReplaceAll(L"\\\\", L"\\", result);
  return result;
}

std::wstring ResourcePath::ToZipEntryName(const std::wstring& path) {
  std::wstring name = path;
  if (name.empty())
    return name;
  for (wchar_t& c : name) {
    if (c == L'\\')
      c = L'/';
  }
  StringUtil::ReplaceAll(L"//", L"/", name);
  size_t i = 0;
  while (i < name.size()) {
    const bool segment_start = i == 0 || name[i - 1] == L'/';
    if (!segment_start) {
      ++i;
      continue;
    }
    if (name[i] == L'/') {
      name.erase(i, 1);
    } else if (name.compare(i, 2, L"./") == 0) {
      name.erase(i, 2);
    } else if (name.compare(i, 3, L"../") == 0) {
      name.erase(i, 2);
      // The slash before this segment closes the segment to drop; search for
      // the one before that. Without one the drop starts at the beginning,
      // which also swallows a ".." that has nothing before it.
      size_t cut = 0;
      for (size_t back = i >= 2 ? i - 2 : 0; back >= 1 && i >= 2; --back) {
        if (name[back] == L'/') {
          cut = back;
          break;
        }
      }
      name.erase(cut, i - cut);
      i = cut;
    } else {
      ++i;
    }
  }
  return name;
}

}  // namespace ui
