// Paths of loaded modules and creation of folder chains.
//
// Both "\" and "/" count as separators on input; a separator this code adds is
// always "\". All functions are free of state and safe on any thread.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace pbase {

// Full file path of `module` (null: the executable). Empty when the system
// cannot report it. Long paths are returned whole, never cut.
std::wstring GetModuleFilePath(HMODULE module);

// Folder, with a trailing separator, of the module that contains this code
// (the executable, or the library it is linked into). ".\" when the module
// path has no separator.
std::wstring GetCurrentModuleDirectory();

// Directory part of `path`, up to and including its last separator. A path
// whose last character is a separator is a directory already. False for paths
// of fewer than two characters and when no separator follows the first
// character; `directory` is then left unchanged.
bool FilePathApartDirectory(const std::wstring& path, std::wstring* directory);

// Splits `path` at separators. Each component keeps one trailing "\" when a
// separator ended it; runs of separators count as one; a leading separator
// gives a first component of "\". "C:/a\\b/" -> "C:\", "a\", "b\".
bool SplitPathComponents(const wchar_t* path, std::vector<std::wstring>* components);

// Creates every missing folder of `full_path`. True when the whole chain
// exists as folders afterwards; false when a component exists as a file or
// cannot be created.
bool CreateDirectoryTree(const wchar_t* full_path);

}  // namespace pbase
