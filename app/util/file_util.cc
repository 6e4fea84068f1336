/*
 * Implements file operations on wide paths, with narrow entry points that convert from UTF-8 first
 * and refuse text that does not convert. Saves go through ReplaceFileContents, while reads collect
 * into a local string that is handed over only on success. Folder walks share ScopedFind,
 * IsDotEntry and IsLink, which close the search and keep recursion from going upwards or through
 * links. Drive queries first make the path absolute, so relative paths work too.
 */
#include "app/util/file_util.h"

#include <wchar.h>

#include <algorithm>
#include <new>

#include "app/util/file_replace.h"
#include "app/util/launcher_path.h"
#include "app/util/utf8_path.h"
#include "base/scoped_win_handle.h"

namespace FileUtil {
namespace {

// Largest single ReadFile/WriteFile request; keeps every count inside a DWORD.
constexpr DWORD kIoPiece = 1u << 20;

// Owns a search handle, which must be closed with FindClose rather than CloseHandle. Copying is
// disabled because two owners would close the same handle twice.
class ScopedFind {
 public:
  explicit ScopedFind(HANDLE find) : find_(find) {}
  ~ScopedFind() {
    if (IsValid())
      FindClose(find_);
  }
  ScopedFind(const ScopedFind&) = delete;
  ScopedFind& operator=(const ScopedFind&) = delete;
  bool IsValid() const { return find_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return find_; }

 private:
  HANDLE find_;
};

// Listings include the folder itself and its parent; recursing into either would never end or
// would leave the tree.
bool IsDotEntry(const wchar_t* name) {
  return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0;
}

// Tests for any reparse point, so junctions and symbolic links are both covered.
bool IsLink(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The absolute form of `path`, sized from the length the system reports.
bool FullPath(const std::wstring& path, std::wstring* full) {
  if (path.empty())
    return false;
  // With no buffer the call returns the size including the terminator, for example 6 for C:\ab.
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  for (int attempt = 0; size != 0 && attempt < 3; ++attempt) {
    std::wstring buffer(size, L'\0');
    DWORD length = GetFullPathNameW(path.c_str(), size, &buffer[0], nullptr);
    if (length == 0)
      return false;
    // On success the length excludes the terminator, so it is below the size (5 against 6). A
    // buffer that is too small yields the required size instead, which is never below the one
    // passed.
    if (length < size) {
      buffer.resize(length);
      *full = std::move(buffer);
      return true;
    }
    size = length;  // the current directory changed in between: ask again
  }
  return false;
}

bool ReadWholeFile(const std::wstring& path, std::string* data, uint64_t max_bytes) {
  if (path.empty())
    return false;
  // Shared for deletion too, so a concurrent save can still move its new file
  // over this one while we read.
  pbase::ScopedWinHandle file(CreateFileW(
      path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.IsValid())
    return false;
  std::string content;
  try {
    LARGE_INTEGER size;
    // The size serves only for an early refusal and to reserve memory. If it cannot be read, the
    // loop below still enforces the limit.
    if (GetFileSizeEx(file.Get(), &size) && size.QuadPart > 0) {
      if (static_cast<uint64_t>(size.QuadPart) > max_bytes)
        return false;
      content.reserve(static_cast<size_t>(size.QuadPart));
    }
    std::unique_ptr<char[]> piece(new char[kIoPiece]);
    for (;;) {
      DWORD got = 0;
      // An error midway drops what was collected, so the caller never receives part of a file.
      if (!ReadFile(file.Get(), piece.get(), kIoPiece, &got, nullptr))
        return false;
      // A successful read of zero bytes marks the end of the file.
      if (got == 0)
        break;
      // A file that grows while it is read is bounded all the same.
      if (got > max_bytes - content.size())
        return false;
      content.append(piece.get(), got);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The only place the caller's string changes, which keeps it intact on every failure above.
  data->swap(content);
  return true;
}

// Appends files while scanning and keeps subfolders for afterwards, which puts a folder's own
// files ahead of deeper ones. Returns false only when this folder cannot be converted or opened.
bool ListInto(const std::string& folder,
              std::vector<std::string>* listing,
              const std::vector<std::string>& excluded) {
  if (folder.empty())
    return false;
  const std::string prefix = LauncherPath::NormalizePathA(folder, true);
  std::wstring wide_prefix;
  if (!Utf8ToWidePath(prefix, &wide_prefix))
    return false;
  WIN32_FIND_DATAW entry;
  ScopedFind find(FindFirstFileW((wide_prefix + L"*").c_str(), &entry));
  if (!find.IsValid())
    return false;
  std::vector<std::string> subfolders;
  std::string name;
  do {
    // Every name the system hands back has a UTF-8 form unless it holds an
    // unpaired surrogate, which no map key can name: such an entry is skipped.
    if (IsDotEntry(entry.cFileName) || !WideToUtf8Path(entry.cFileName, &name))
      continue;
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      // This test comes before the link check, so a symbolic link to a file is listed like a file.
      listing->push_back(prefix + name);
      continue;
    }
    if (IsLink(entry.dwFileAttributes))
      continue;
    if (std::find(excluded.begin(), excluded.end(), name) != excluded.end())
      continue;
    subfolders.push_back(prefix + name);
  } while (FindNextFileW(find.Get(), &entry));
  // The result is ignored on purpose of the contract: an unreadable subfolder adds nothing and
  // does not fail the whole listing.
  for (const std::string& subfolder : subfolders)
    ListInto(subfolder, listing, excluded);
  return true;
}

// `folder` ends with a separator and is not a link itself.
void RemoveTree(const std::wstring& folder) {
  // Set when the scan reached its end, not when each deletion worked. If something stayed behind,
  // RemoveDirectoryW refuses the non-empty folder.
  bool emptied = false;
  {
    WIN32_FIND_DATAW entry;
    ScopedFind find(FindFirstFileW((folder + L"*").c_str(), &entry));
    if (!find.IsValid())
      return;
    do {
      if (IsDotEntry(entry.cFileName))
        continue;
      const std::wstring path = folder + entry.cFileName;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (IsLink(entry.dwFileAttributes))
          RemoveDirectoryW(path.c_str());  // removes the junction, not its target
        else
          RemoveTree(path + L"\\");
      } else if (IsLink(entry.dwFileAttributes)) {
        // Attributes set through a link could land on its target: leave them.
        DeleteFileW(path.c_str());
      } else if (SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL)) {
        // DeleteFileW refuses read-only files, so the attributes are reset first.
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(find.Get(), &entry));
    // Must directly follow the loop, since another system call could replace the error left by
    // FindNextFileW.
    emptied = GetLastError() == ERROR_NO_MORE_FILES;
  }
  if (emptied)
    RemoveDirectoryW(folder.c_str());
}

// Keeps everything up to the first colon of the absolute path: D:\games\x gives D:\. A network
// path such as \\server\share has no colon and fails.
bool DriveRoot(const std::wstring& path, std::wstring* root) {
  std::wstring full;
  if (!FullPath(path, &full))
    return false;
  size_t colon = full.find(L':');
  if (colon == std::wstring::npos || colon == 0)
    return false;
  *root = full.substr(0, colon + 1) + L"\\";
  return true;
}

}  // namespace

bool ReadTextFileA(const std::string& path, std::string* data, uint64_t max_bytes) {
  std::wstring wide;
  return Utf8ToWidePath(path, &wide) && ReadWholeFile(wide, data, max_bytes);
}

bool ReadTextFile(const std::wstring& path, std::string* data, uint64_t max_bytes) {
  return ReadWholeFile(path, data, max_bytes);
}

bool WriteTextFileA(const std::string& path, std::string_view data) {
  std::wstring wide;
  return Utf8ToWidePath(path, &wide) && ReplaceFileContents(wide, data);
}

bool WriteTextFile(const std::wstring& path, std::string_view data) {
  return ReplaceFileContents(path, data);
}

HANDLE OpenFileA(const std::string& path,
                 DWORD access,
                 DWORD sharing,
                 DWORD disposition,
                 DWORD flags) {
  std::wstring wide;
  // An empty path is refused here as well. The error is set explicitly so that a caller asking for
  // the last error does not see an older one.
  if (path.empty() || !Utf8ToWidePath(path, &wide)) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileW(wide.c_str(), access, sharing, nullptr, disposition, flags, nullptr);
}

bool RemoveFileA(const std::string& path) {
  std::wstring wide;
  return Utf8ToWidePath(path, &wide) && !wide.empty() && DeleteFileW(wide.c_str());
}

DWORD GetAttributesA(const std::string& path) {
  std::wstring wide;
  if (!Utf8ToWidePath(path, &wide) || wide.empty())
    return INVALID_FILE_ATTRIBUTES;
  return GetFileAttributesW(wide.c_str());
}

bool GetFileSizeA(const std::string& path, int64_t* size) {
  std::wstring wide;
  return Utf8ToWidePath(path, &wide) && GetFileSize(wide, size);
}

// The system reports the size in two unsigned 32-bit halves: high 1 and low 5 give 4294967301.
bool GetFileSize(const std::wstring& path, int64_t* size) {
  WIN32_FILE_ATTRIBUTE_DATA attributes;
  if (path.empty() || !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes) ||
      (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return false;
  }
  *size = (static_cast<int64_t>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
  return true;
}

std::unique_ptr<char[]> ReadAllFromHandle(HANDLE file, uint64_t count, uint64_t* length) {
  // Takes ownership before any check, so even the early returns close the handle.
  pbase::ScopedWinHandle owner(file);
  // The limit keeps count + 1 within 32 bits, so the allocation size cannot wrap even where size_t
  // is that narrow.
  if (!owner.IsValid() || count >= UINT32_MAX)
    return nullptr;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[count + 1]);
  if (!buffer)
    return nullptr;
  uint64_t done = 0;
  // A count of zero skips the loop and returns a one-byte buffer, not null.
  while (done < count) {
    DWORD piece = static_cast<DWORD>(std::min<uint64_t>(count - done, kIoPiece));
    DWORD got = 0;
    // Reaching the end of the file before count bytes is a failure, and the partial buffer is
    // freed.
    if (!ReadFile(owner.Get(), buffer.get() + done, piece, &got, nullptr) || got == 0)
      return nullptr;
    done += got;
  }
  if (length)
    *length = count;
  return buffer;
}

int ListFilesA(const std::string& folder,
               std::vector<std::string>* listing,
               const std::vector<std::string>& excluded) {
  if (!ListInto(folder, listing, excluded))
    return -1;
  // Entries already in the listing are counted too: 3 before and 2 found gives 5.
  return static_cast<int>(listing->size());
}

int ListSubdirectoriesA(const std::string& folder, std::vector<std::string>* names) {
  names->clear();
  std::wstring wide;
  if (folder.empty() || !Utf8ToWidePath(LauncherPath::NormalizePathA(folder, true), &wide))
    return -1;
  WIN32_FIND_DATAW entry;
  ScopedFind find(FindFirstFileW((wide + L"*").c_str(), &entry));
  if (!find.IsValid())
    return -1;
  std::string name;
  do {
    // Unlike the recursive listing, this one includes junctions and directory links, as it never
    // descends into them.
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !IsDotEntry(entry.cFileName) &&
        WideToUtf8Path(entry.cFileName, &name)) {
      names->push_back(name);
    }
  } while (FindNextFileW(find.Get(), &entry));
  return static_cast<int>(names->size());
}

bool CreateDirectoriesA(const std::string& path) {
  if (path.empty())
    return false;
  std::wstring wide;
  if (!Utf8ToWidePath(path, &wide))
    return true;  // nothing could be created; the caller's folder test says so
  return CreateDirectories(wide);
}

bool CreateDirectories(const std::wstring& path) {
  if (path.empty())
    return false;
  const std::wstring normalized = LauncherPath::NormalizePath(path, true);
  for (size_t i = 1; i < normalized.size(); ++i) {
    if (normalized[i] != L'\\')
      continue;
    const std::wstring prefix = normalized.substr(0, i + 1);
    if (prefix == L".\\")
      continue;
    CreateDirectoryW(prefix.c_str(), nullptr);  // existing folders and drive roots fail: fine
  }
  return true;
}

// The absolute form is used only to recognise a drive root, so a relative path that resolves to
// one is refused too. The deletion itself works on the path as given.
void RemoveDirectoryTreeA(const std::string& folder) {
  std::wstring wide;
  std::wstring full;
  if (!Utf8ToWidePath(folder, &wide) || !FullPath(wide, &full))
    return;
  // Never the whole drive, whatever the caller's path turned out to be.
  if (LauncherPath::NormalizePath(full, false).size() <= 2)
    return;
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return;
  // RemoveTree expects a real folder, so a link is handled here: only the link goes, and the
  // contents of its target stay.
  if (IsLink(attributes)) {
    RemoveDirectoryW(LauncherPath::NormalizePath(wide, false).c_str());
    return;
  }
  RemoveTree(LauncherPath::NormalizePath(wide, true));
}

bool IsDirectoryA(const std::string& path) {
  std::wstring wide;
  return Utf8ToWidePath(path, &wide) && IsDirectory(wide);
}

bool IsDirectory(const std::wstring& path) {
  std::wstring full;
  if (!FullPath(path, &full))
    return false;
  DWORD attributes = GetFileAttributesW(full.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool GetFreeDiskSpaceA(const std::string& path, uint64_t* total_bytes, uint64_t* free_bytes) {
  std::wstring wide;
  return Utf8ToWidePath(path, &wide) && GetFreeDiskSpace(wide, total_bytes, free_bytes);
}

bool GetFreeDiskSpace(const std::wstring& path, uint64_t* total_bytes, uint64_t* free_bytes) {
  std::wstring root;
  if (!DriveRoot(path, &root))
    return false;
  ULARGE_INTEGER available, total;
  if (!GetDiskFreeSpaceExW(root.c_str(), &available, &total, nullptr))
    return false;
  *total_bytes = total.QuadPart;
  *free_bytes = available.QuadPart;
  return true;
}

std::wstring GetDriveName(const std::wstring& path) {
  std::wstring root;
  if (!DriveRoot(path, &root))
    return std::wstring();
  return root.substr(0, root.size() - 2);  // without ":\"
}

}  // namespace FileUtil
