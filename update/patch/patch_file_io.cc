#include "update/patch/patch_file_io.h"

#include <algorithm>
#include <cstring>

namespace binpatch {

namespace {

// Largest single read or write request; larger transfers are split.
constexpr int64_t kMaxRequest = 64 * 1024 * 1024;
// An old-file refill reads at least this much, so that a run of small diff
// runs moving forward through the old file costs few requests, while a jump
// across the file does not drag a whole buffer in.
constexpr int64_t kOldReadAhead = 4 * 1024 * 1024;

constexpr DWORD kOpenFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN;
// Inputs may be read by others at the same time (two appliers on one old
// file, a scanner), but nobody may change them while they are read.
constexpr DWORD kReadSharing = FILE_SHARE_READ;

// The applier's narrow paths are UTF-8, as every path of the launcher; they
// reach the system only in their wide form. False for malformed UTF-8.
bool WidenPath(const char* path, std::wstring* wide) {
  const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
  if (length <= 0)
    return false;
  wide->assign(static_cast<size_t>(length), L'\0');
  if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, &(*wide)[0], length) !=
      length) {
    return false;
  }
  wide->resize(static_cast<size_t>(length) - 1);
  return true;
}

}  // namespace

void ScopedHandle::Close() {
  if (valid())
    ::CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

HANDLE OpenForReading(const char* path) {
  std::wstring wide;
  if (!path || !WidenPath(path, &wide)) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return OpenForReading(wide.c_str());
}

HANDLE OpenForReading(const wchar_t* path) {
  if (!path) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return ::CreateFileW(path, GENERIC_READ, kReadSharing, nullptr, OPEN_EXISTING, kOpenFlags,
                       nullptr);
}

HANDLE CreateForWriting(const char* path) {
  std::wstring wide;
  if (!path || !WidenPath(path, &wide)) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return CreateForWriting(wide.c_str());
}

HANDLE CreateForWriting(const wchar_t* path) {
  if (!path) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return ::CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string PrintablePath(const char* path) {
  return path ? std::string(path) : std::string();
}

std::string PrintablePath(const wchar_t* path) {
  if (!path || !*path)
    return std::string();
  int length = ::WideCharToMultiByte(CP_UTF8, 0, path, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 0)
    return std::string();
  std::string result(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, path, -1, &result[0], length, nullptr, nullptr);
  result.resize(static_cast<size_t>(length) - 1);
  return result;
}

bool GetFileSize64(HANDLE file, int64_t* size) {
  LARGE_INTEGER value;
  if (!::GetFileSizeEx(file, &value))
    return false;
  *size = value.QuadPart;
  return true;
}

bool GetBytesLeft(HANDLE file, int64_t* left) {
  LARGE_INTEGER zero = {}, position;
  int64_t size = 0;
  if (!GetFileSize64(file, &size) || !::SetFilePointerEx(file, zero, &position, FILE_CURRENT))
    return false;
  *left = std::max<int64_t>(0, size - position.QuadPart);
  return true;
}

IoStatus ReadExact(HANDLE file, void* dest, int64_t count) {
  auto* out = static_cast<uint8_t*>(dest);
  while (count > 0) {
    DWORD request = static_cast<DWORD>(std::min(count, kMaxRequest));
    DWORD got = 0;
    if (!::ReadFile(file, out, request, &got, nullptr))
      return IoStatus::kFailed;
    if (got == 0)
      return IoStatus::kShort;
    out += got;
    count -= got;
  }
  return IoStatus::kOk;
}

int64_t ReadAt(HANDLE file, int64_t offset, void* dest, int64_t count) {
  auto* out = static_cast<uint8_t*>(dest);
  int64_t total = 0;
  while (total < count) {
    // A positioned read on a synchronous handle: several cursors share the
    // patch file without moving each other.
    OVERLAPPED where = {};
    uint64_t at = static_cast<uint64_t>(offset + total);
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD request = static_cast<DWORD>(std::min(count - total, kMaxRequest));
    DWORD got = 0;
    if (!::ReadFile(file, out + total, request, &got, &where))
      return ::GetLastError() == ERROR_HANDLE_EOF ? total : -1;
    if (got == 0)
      break;
    total += got;
  }
  return total;
}

int OldFileWindow::Get(int64_t position, int64_t count, const uint8_t** bytes) {
  if (position >= window_start_ && position + count <= window_start_ + window_length_) {
    *bytes = buffer_ + (position - window_start_);
    return 0;
  }
  if (count > capacity_ || position < 0 || position + count > file_size_)
    return -2;
  int64_t length = std::min({capacity_, file_size_ - position, std::max(count, kOldReadAhead)});
  window_length_ = 0;
  LARGE_INTEGER to;
  to.QuadPart = position;
  if (!::SetFilePointerEx(file_, to, nullptr, FILE_BEGIN))
    return -2;
  switch (ReadExact(file_, buffer_, length)) {
    case IoStatus::kFailed:
      return -2;
    case IoStatus::kShort:
      return -3;
    case IoStatus::kOk:
      break;
  }
  window_start_ = position;
  window_length_ = length;
  *bytes = buffer_;
  return 0;
}

bool NewFileWriter::Rewind() {
  LARGE_INTEGER zero = {};
  filled_ = 0;
  return ::SetFilePointerEx(file_, zero, nullptr, FILE_BEGIN) != 0;
}

int NewFileWriter::Commit(int64_t count) {
  filled_ += count;
  return filled_ == capacity_ ? Flush() : 0;
}

int NewFileWriter::Flush() {
  int64_t done = 0;
  while (done < filled_) {
    DWORD request = static_cast<DWORD>(std::min(filled_ - done, kMaxRequest));
    DWORD wrote = 0;
    if (!::WriteFile(file_, buffer_ + done, request, &wrote, nullptr)) {
      filled_ = 0;
      return -4;
    }
    if (wrote != request) {
      filled_ = 0;
      return -5;
    }
    done += wrote;
  }
  filled_ = 0;
  return 0;
}

}  // namespace binpatch
