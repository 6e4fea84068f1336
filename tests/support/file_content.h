// The whole content of a file as bytes, for tests that compare what a run
// left on disk. Reads through a plain Win32 handle so that the share mode is
// the caller's choice: a reader that must not see a file still being written
// keeps the default, which fails to open while a writer holds it.
#pragma once

#include <windows.h>

#include <string>

namespace test {

// Empty when the file cannot be opened with `share`.
std::string ReadFileContent(const std::wstring& path, DWORD share = FILE_SHARE_READ);

}  // namespace test
