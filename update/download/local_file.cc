#include "update/download/local_file.h"

#include "app/util/file_util.h"
#include "app/util/launcher_path.h"
#include "update/download/positional_io.h"

namespace {

HANDLE OpenForDownload(const std::string& path) {
  return FileUtil::OpenFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
}

void CloseFileHandle(void* handle) {
  ::CloseHandle(handle);
}

}  // namespace

bool LocalFile::Open(const std::string& path, DWORD* error) {
  Close();
  HANDLE handle = OpenForDownload(path);
  if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_PATH_NOT_FOUND) {
    // Its folder is made only now: looking for it before every open would
    // cost each of thousands of files a query of the system.
    std::string folder;
    std::string name;
    if (LauncherPath::SplitPathA(path, &folder, &name) && FileUtil::CreateDirectoriesA(folder))
      handle = OpenForDownload(path);
  }
  if (handle == INVALID_HANDLE_VALUE) {
    *error = ::GetLastError();
    return false;
  }
  // The last error (ERROR_ALREADY_EXISTS or not) is the open's for callers
  // that ask.
  const DWORD opened = ::GetLastError();
  try {
    handle_ = std::shared_ptr<void>(handle, &CloseFileHandle);
  } catch (...) {
    // No memory for the share: shared_ptr closed the handle already.
    *error = ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
  ::SetLastError(opened);
  return true;
}

bool LocalFile::WriteAt(int64_t offset, const char* bytes, DWORD count, DWORD* error) {
  return positional_io::WriteAt(handle(), offset, bytes, count, error);
}

bool LocalFile::Flush() {
  return ::FlushFileBuffers(handle()) != FALSE;
}

void LocalFile::Close() {
  handle_.reset();
}

bool LocalFile::SetLength(const std::string& path, int64_t size, DWORD* error) {
  LocalFile file;
  return file.Open(path, error) && file.SetSize(size, error);
}

bool LocalFile::CreateWithLength(const std::string& path,
                                 int64_t size,
                                 bool* created,
                                 DWORD* error) {
  LocalFile file;
  if (!file.Open(path, error))
    return false;
  // An open that found the file says so through the last error.
  *created = ::GetLastError() != ERROR_ALREADY_EXISTS;
  return !*created || file.SetSize(size, error);
}

bool LocalFile::SetSize(int64_t size, DWORD* error) {
  LARGE_INTEGER end;
  end.QuadPart = size;
  if (!::SetFilePointerEx(handle(), end, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle())) {
    *error = ::GetLastError();
    return false;
  }
  return true;
}
