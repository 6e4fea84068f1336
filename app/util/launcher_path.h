// Names of the launcher's own folders and the small path operations the file
// code builds on.
//
// The launcher runs with its executable's folder as the current directory, so
// its folders are relative paths from ".". The folder names are built once, on
// first use from any thread, and live for the whole process; callers get a
// reference to the shared text and only read it. Nothing here creates a folder.
// "\" is the canonical separator; "/" is accepted on input.
#pragma once

#include <string>

namespace LauncherPath {

// .\save (narrow and wide).
const std::string& SaveDirA();
const std::wstring& SaveDir();
// .\update
const std::wstring& UpdateDir();
// .\update, narrow; the update lists live there too.
const std::string& UpdateDirA();
// .\exception
const std::wstring& ExceptionDir();
// .\update\predownload
const std::string& PreDownloadDir();
// The folder proposed for the game at the first start: "Tarnvale Game" in the
// executable's folder.
const std::wstring& DefaultGameDir();

// Turns every "/" into "\". With `trailing_separator`, makes the path end in
// exactly the separator it had or one appended "\" (an empty path becomes
// "\"); without, removes every trailing separator.
std::string NormalizePathA(const std::string& path, bool trailing_separator);
std::wstring NormalizePath(const std::wstring& path, bool trailing_separator);

// Splits at the last separator into the folder part (without the separator)
// and the name part. False, with the outs untouched, for an empty path, a path
// without a separator and a path whose only separator is its first character.
bool SplitPathA(const std::string& path, std::string* folder, std::string* name);
bool SplitPath(const std::wstring& path, std::wstring* folder, std::wstring* name);

// The process's current directory as the system gives it; empty when it
// cannot be read.
std::wstring CurrentDirectory();

}  // namespace LauncherPath
