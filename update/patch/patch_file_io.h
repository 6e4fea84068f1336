// Thin wrappers over the Win32 file calls the patch appliers use, and the two
// buffered views the streaming applier reads and writes through.
//
// `ScopedHandle` owns a file handle. `OldFileWindow` keeps a window of the old
// file in a caller-owned buffer, read ahead in large sequential requests.
// `NewFileWriter` collects produced bytes in a caller-owned buffer and writes
// them out in large requests, strictly in order.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace binpatch {

class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~ScopedHandle() { Close(); }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;

  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }
  void Close();

 private:
  HANDLE handle_;
};

// Existing file, read access, no sharing. Narrow paths are UTF-8 and opened
// through the wide API. Null paths and malformed UTF-8 fail.
HANDLE OpenForReading(const char* path);
HANDLE OpenForReading(const wchar_t* path);
// Always created (an existing file is truncated), read and write, no sharing.
HANDLE CreateForWriting(const char* path);
HANDLE CreateForWriting(const wchar_t* path);

// The path as printed in failure texts: UTF-8.
std::string PrintablePath(const char* path);
std::string PrintablePath(const wchar_t* path);

bool GetFileSize64(HANDLE file, int64_t* size);
// Bytes from the current position to the end of the file.
bool GetBytesLeft(HANDLE file, int64_t* left);

enum class IoStatus { kOk, kFailed, kShort };

// Reads `count` bytes at the current position, in as many requests as needed.
IoStatus ReadExact(HANDLE file, void* dest, int64_t count);
// Reads up to `count` bytes at `offset`; the count read, or -1 on failure.
int64_t ReadAt(HANDLE file, int64_t offset, void* dest, int64_t count);

class OldFileWindow {
 public:
  OldFileWindow(HANDLE file, int64_t file_size, uint8_t* buffer, int64_t capacity)
      : file_(file), file_size_(file_size), buffer_(buffer), capacity_(capacity) {}

  int64_t capacity() const { return capacity_; }
  // Points `*bytes` at the old bytes [position, position + count), which must
  // lie inside the file, with count at most capacity(). 0, or -2 when the read
  // fails and -3 when it comes back short.
  int Get(int64_t position, int64_t count, const uint8_t** bytes);

 private:
  HANDLE file_;
  int64_t file_size_;
  uint8_t* buffer_;
  int64_t capacity_;
  int64_t window_start_ = 0;
  int64_t window_length_ = 0;
};

class NewFileWriter {
 public:
  NewFileWriter(HANDLE file, uint8_t* buffer, int64_t capacity)
      : file_(file), buffer_(buffer), capacity_(capacity) {}

  // Moves to the start of the file; false when the system refuses.
  bool Rewind();
  // Free space for the next bytes; never empty after a successful Commit().
  uint8_t* space() { return buffer_ + filled_; }
  int64_t space_left() const { return capacity_ - filled_; }
  // Accepts `count` bytes written to space(); writes the buffer out when it is
  // full. 0, or -4 when a write fails and -5 when it comes back short.
  int Commit(int64_t count);
  // Writes out what was accepted so far. 0, -4 or -5.
  int Flush();

 private:
  HANDLE file_;
  uint8_t* buffer_;
  int64_t capacity_;
  int64_t filled_ = 0;
};

}  // namespace binpatch
