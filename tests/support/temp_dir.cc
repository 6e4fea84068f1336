/*
 * Each TempDir makes its folder on construction and removes the tree on destruction. The member
 * functions take paths relative to that folder and go through Join. Failing to make the folder or
 * to write a file throws, while a failed read gives an empty string.
 */
#include "tests/support/temp_dir.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace test {
namespace {

// CreateDirectoryW fails on a name that exists, so success means the folder is new. After a
// failure the counter has moved on, and the next attempt tries another name.
std::wstring MakeUniqueFolder() {
  static std::atomic<int> counter{0};
  wchar_t base[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, base);
  // A result above MAX_PATH is the buffer size needed, not the length of a path.
  if (n == 0 || n > MAX_PATH)
    throw std::runtime_error("no temporary folder");
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::wstring path = std::wstring(base) + L"tvl-test-" + std::to_wstring(GetCurrentProcessId()) +
                        L"-" + std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(counter++);
    if (CreateDirectoryW(path.c_str(), nullptr))
      return path;
  }
  throw std::runtime_error("cannot make a temporary folder");
}

// Starts at 3 to pass over a drive root: for C:\t\a\b.txt it makes C:\t, then C:\t\a. Failures are
// ignored because folders that already exist fail too.
void MakeParents(const std::wstring& file) {
  for (size_t i = 3; i < file.size(); ++i) {
    if (file[i] == L'\\' || file[i] == L'/')
      CreateDirectoryW(file.substr(0, i).c_str(), nullptr);
  }
}

}  // namespace

TempDir::TempDir() : path_(MakeUniqueFolder()) {}

TempDir::~TempDir() {
  RemoveTree(path_);
}

bool TempDir::Exists(const std::wstring& relative) const {
  return GetFileAttributesW(Join(relative).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool TempDir::IsDirectory(const std::wstring& relative) const {
  DWORD a = GetFileAttributesW(Join(relative).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

void TempDir::WriteFile(const std::wstring& relative, const std::string& bytes) const {
  std::wstring full = Join(relative);
  MakeParents(full);
  std::ofstream out(full.c_str(), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out)
    throw std::runtime_error("cannot write a test file");
}

std::string TempDir::ReadFile(const std::wstring& relative) const {
  std::ifstream in(Join(relative).c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void RemoveTree(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return;
  // Windows refuses to delete read-only entries. The tests below still use the attributes read
  // before this reset.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        std::wstring name = data.cFileName;
        // Following these two would recurse into the folder itself and its parent.
        if (name != L"." && name != L"..")
          RemoveTree(path + L"\\" + name);
      } while (FindNextFileW(find, &data));
      // Closed before the removal, since an open search handle can keep the folder in place.
      FindClose(find);
    }
    RemoveDirectoryW(path.c_str());
  } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    RemoveDirectoryW(path.c_str());  // a junction: remove the link, not its target
  } else {
    DeleteFileW(path.c_str());
  }
}

}  // namespace test
