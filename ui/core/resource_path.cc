#include "ui/core/resource_path.h"

#include <cwctype>
#include <vector>

#include "ui/core/string_util.h"

namespace ui {

namespace {

bool IsSeparator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

bool IsDriveLetter(wchar_t c) {
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

std::wstring Upper(std::wstring text) {
  for (wchar_t& c : text)
    c = static_cast<wchar_t>(std::towupper(c));
  return text;
}

// "CON", "nul.txt", "COM1 .xml": the system opens a device for these in any
// folder.
bool IsDeviceName(const std::wstring& segment) {
  std::wstring base = Upper(segment.substr(0, segment.find(L'.')));
  while (!base.empty() && base.back() == L' ')
    base.pop_back();
  static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (const wchar_t* device : kDevices) {
    if (base == device)
      return true;
  }
  return base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0) &&
         base[3] >= L'0' && base[3] <= L'9';
}

// "...", "a." and "a ": the system drops trailing dots and blanks before it
// opens a name, so "...\" becomes ".." there and climbs where the text did
// not; "a." would name "a". Only "." and ".." keep their dots.
bool IsTrimmedBySystem(const std::wstring& segment) {
  if (segment.empty() || segment == L"." || segment == L"..")
    return false;
  return segment.back() == L'.' || segment.back() == L' ';
}

std::vector<std::wstring> Segments(const std::wstring& path) {
  std::vector<std::wstring> segments;
  std::wstring current;
  for (wchar_t c : path) {
    if (IsSeparator(c)) {
      segments.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  segments.push_back(current);
  return segments;
}

// An absolute "X:\..." path with "." and ".." resolved and empty segments
// dropped, upper-cased, ending in a separator.
std::wstring Resolved(const std::wstring& path) {
  std::vector<std::wstring> kept;
  for (const std::wstring& segment : Segments(path)) {
    if (segment.empty() || segment == L".")
      continue;
    if (segment == L"..") {
      if (kept.size() > 1)
        kept.pop_back();
      continue;
    }
    kept.push_back(segment);
  }
  std::wstring result;
  for (const std::wstring& segment : kept)
    result += segment + L"\\";
  return Upper(result);
}

// Whether a relative path, its "." and ".." segments resolved by the text
// alone, stays below the folder it is taken in: no ".." may climb above it.
bool StaysBelowRoot(const std::wstring& relative) {
  size_t depth = 0;
  for (const std::wstring& segment : Segments(relative)) {
    if (segment.empty() || segment == L".")
      continue;
    if (segment == L"..") {
      if (depth == 0)
        return false;
      --depth;
      continue;
    }
    ++depth;
  }
  return true;
}

}  // namespace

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

bool ResourcePath::IsAllowedSkinFile(const std::wstring& name,
                                     const std::wstring& root,
                                     const std::wstring& folder) {
  if (name.empty())
    return false;
  if (IsSeparator(name[0]))
    return false;
  const bool drive_absolute =
      name.size() >= 3 && IsDriveLetter(name[0]) && name[1] == L':' && IsSeparator(name[2]);
  if (name.find(L':', drive_absolute ? 2 : 0) != std::wstring::npos)
    return false;
  for (const std::wstring& segment : Segments(name)) {
    if (IsDeviceName(segment) || IsTrimmedBySystem(segment))
      return false;
  }
  if (!drive_absolute)
    return StaysBelowRoot(folder) && StaysBelowRoot(folder + L"\\" + name);
  if (root.empty())
    return true;
  const std::wstring base = Resolved(root);
  return Resolved(name).compare(0, base.size(), base) == 0;
}

}  // namespace ui
