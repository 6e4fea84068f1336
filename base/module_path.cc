/*
 * Finds the folder of the running code and builds folder chains from path strings. A module handle
 * gives a file path, which is then cut after its last separator. Folder creation splits its path
 * into components and grows a prefix from them, one level at a time.
 */
#include "base/module_path.h"

namespace pbase {
namespace {

bool IsSeparator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

bool IsExistingDirectory(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::wstring GetModuleFilePath(HMODULE module) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(module, &buffer[0], static_cast<DWORD>(buffer.size()));
    if (length == 0)
      return std::wstring();
    // A full buffer means the path may have been cut: try again with more room.
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    // The size doubles from 260 up to 33280, more than the longest path Windows can return, so a
    // full buffer here ends the loop.
    if (buffer.size() >= 32768)
      return std::wstring();
    buffer.resize(buffer.size() * 2);
  }
}

std::wstring GetCurrentModuleDirectory() {
  MEMORY_BASIC_INFORMATION info = {};
  HMODULE module = nullptr;
  // The address of this very function lies inside the module, and the allocation base of a loaded
  // image is its module handle. If the query fails, the null handle selects the executable.
  if (VirtualQuery(reinterpret_cast<const void*>(&GetCurrentModuleDirectory), &info,
                   sizeof(info)) != 0) {
    module = static_cast<HMODULE>(info.AllocationBase);
  }
  std::wstring directory;
  if (!FilePathApartDirectory(GetModuleFilePath(module), &directory))
    return L".\\";
  return directory;
}

bool FilePathApartDirectory(const std::wstring& path, std::wstring* directory) {
  if (path.size() < 2)
    return false;
  // Index 0 is not examined, so "\a" fails while "C:\a\b.exe" gives "C:\a\"; the size check above
  // keeps size() - 1 from wrapping.
  for (size_t i = path.size() - 1; i >= 1; --i) {
    if (IsSeparator(path[i])) {
      *directory = path.substr(0, i + 1);
      return true;
    }
  }
  return false;
}

bool SplitPathComponents(const wchar_t* path, std::vector<std::wstring>* components) {
  components->clear();
  if (path == nullptr)
    return false;
  std::wstring current;
  for (const wchar_t* p = path; *p != L'\0'; ++p) {
    if (IsSeparator(*p)) {
      if (current.empty() && !components->empty())
        continue;  // a run of separators counts as one
      current.push_back(L'\\');
      components->push_back(current);
      current.clear();
    } else {
      current.push_back(*p);
    }
  }
  if (!current.empty())
    components->push_back(current);
  return true;
}

bool CreateDirectoryTree(const wchar_t* full_path) {
  if (full_path == nullptr)
    return false;
  if (IsExistingDirectory(full_path))
    return true;
  std::vector<std::wstring> components;
  if (!SplitPathComponents(full_path, &components) || components.empty())
    return false;
  std::wstring prefix;
  for (const std::wstring& component : components) {
    prefix += component;
    if (IsExistingDirectory(prefix))
      continue;
    if (!CreateDirectoryW(prefix.c_str(), nullptr)) {
      // Another thread or process may create the folder between check and call; the second check
      // tells that from a file of the same name.
      if (GetLastError() != ERROR_ALREADY_EXISTS || !IsExistingDirectory(prefix))
        return false;
    }
  }
  return true;
}

}  // namespace pbase
