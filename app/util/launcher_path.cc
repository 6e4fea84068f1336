/*
 * Builds the launcher's folder names and edits paths, with one template per operation serving
 * narrow and wide strings. Each folder getter builds its text once in a function-local static,
 * whose initialization C++ makes thread-safe. Normalizing and splitting first turn "/" into "\" on
 * a copy, so they need to look for one separator only.
 */
#include "app/util/launcher_path.h"

#include <windows.h>

#include "base/module_path.h"

namespace LauncherPath {
namespace {

const char kRootA[] = ".";
const wchar_t kRoot[] = L".";

// Adds the separator unconditionally, so `folder` must not already end in one.
template <typename String>
String Join(const String& folder, const typename String::value_type* name) {
  String joined = folder;
  joined.push_back('\\');
  joined += name;
  return joined;
}

template <typename String>
String WithBackslashes(const String& path) {
  String result = path;
  for (auto& c : result) {
    if (c == '/')
      c = '\\';
  }
  return result;
}

template <typename String>
String Normalize(const String& path, bool trailing_separator) {
  String result = WithBackslashes(path);
  // With the flag, "a/b//" becomes "a\b\\" and keeps both separators; without it the loop strips
  // them to "a\b", and a path of separators alone becomes empty.
  if (trailing_separator) {
    if (result.empty() || result.back() != '\\')
      result.push_back('\\');
  } else {
    while (!result.empty() && result.back() == '\\')
      result.pop_back();
  }
  return result;
}

template <typename String>
bool Split(const String& path, String* folder, String* name) {
  if (path.empty())
    return false;
  // Working on a copy lets `folder` or `name` be the same string as `path`. "a/b/c.txt" splits
  // into "a\b" and "c.txt"; "a/" gives "a" and an empty name.
  String copy = WithBackslashes(path);
  size_t last = copy.rfind('\\');
  if (last == String::npos || last == 0)
    return false;
  *folder = copy.substr(0, last);
  *name = copy.substr(last + 1);
  return true;
}

}  // namespace

const std::string& SaveDirA() {
  static const std::string dir = Join(std::string(kRootA), "save");
  return dir;
}

const std::wstring& SaveDir() {
  static const std::wstring dir = Join(std::wstring(kRoot), L"save");
  return dir;
}

const std::wstring& UpdateDir() {
  static const std::wstring dir = Join(std::wstring(kRoot), L"update");
  return dir;
}

const std::string& UpdateDirA() {
  static const std::string dir = Join(std::string(kRootA), "update");
  return dir;
}

const std::wstring& ExceptionDir() {
  static const std::wstring dir = Join(std::wstring(kRoot), L"exception");
  return dir;
}

const std::string& PreDownloadDir() {
  static const std::string dir = Join(UpdateDirA(), "predownload");
  return dir;
}

const std::wstring& DefaultGameDir() {
  // The module folder already ends with a separator.
  static const std::wstring dir = pbase::GetCurrentModuleDirectory() + L"Tarnvale Game";
  return dir;
}

std::string NormalizePathA(const std::string& path, bool trailing_separator) {
  return Normalize(path, trailing_separator);
}

std::wstring NormalizePath(const std::wstring& path, bool trailing_separator) {
  return Normalize(path, trailing_separator);
}

bool SplitPathA(const std::string& path, std::string* folder, std::string* name) {
  return Split(path, folder, name);
}

bool SplitPath(const std::wstring& path, std::wstring* folder, std::wstring* name) {
  return Split(path, folder, name);
}

std::wstring CurrentDirectory() {
  // Without a buffer the call returns the size including the terminating null, 9 for "C:\Games";
  // the second call returns the length without it, 8, and the resize drops the extra character. If
  // the second call fails, its 0 makes the result empty.
  DWORD length = ::GetCurrentDirectoryW(0, nullptr);
  if (length == 0)
    return std::wstring();
  std::wstring directory(length, L'\0');
  length = ::GetCurrentDirectoryW(length, &directory[0]);
  directory.resize(length);
  return directory;
}

}  // namespace LauncherPath
