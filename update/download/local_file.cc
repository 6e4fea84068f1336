#include "update/download/local_file.h"

#include "app/util/file_util.h"

bool LocalFile::Open(const std::string& path, DWORD* error) {
  Close();
  handle_ =
      FileUtil::OpenFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  if (handle_ == INVALID_HANDLE_VALUE) {
    *error = ::GetLastError();
    return false;
  }
  return true;
}

bool LocalFile::WriteAt(int64_t offset, const char* bytes, DWORD count, DWORD* error) {
  OVERLAPPED where = {};
  where.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD written = 0;
  if (!::WriteFile(handle_, bytes, count, &written, &where)) {
    *error = ::GetLastError();
    return false;
  }
  if (written != count) {
    *error = ERROR_WRITE_FAULT;
    return false;
  }
  return true;
}

bool LocalFile::Flush() {
  return ::FlushFileBuffers(handle_) != FALSE;
}

void LocalFile::Close() {
  if (handle_ != INVALID_HANDLE_VALUE) {
    ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }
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
  if (!::SetFilePointerEx(handle_, end, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle_)) {
    *error = ::GetLastError();
    return false;
  }
  return true;
}
