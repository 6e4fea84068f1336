/*
 * Collects a file through a Win32 handle in pieces of up to 64 KB, appended to one string.
 */
#include "tests/support/file_content.h"

namespace test {

std::string ReadFileContent(const std::wstring& path, DWORD share) {
  std::string data;
  HANDLE file =
      ::CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return data;
  char buffer[65536];
  DWORD read = 0;
  // A successful read of zero bytes marks the end.
  while (::ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
    data.append(buffer, read);
  ::CloseHandle(file);
  return data;
}

}  // namespace test
