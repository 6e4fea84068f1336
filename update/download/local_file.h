// The file a download writes into: a thin owner of the Win32 handle, opened
// shared for reading and writing, never truncated on open. The handle can be
// shared (the hashing of the file reads through the handle its transfer
// writes with, so that no file is opened twice); it is closed when its last
// holder lets go.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <memory>
#include <string>

class LocalFile {
 public:
  LocalFile() = default;
  ~LocalFile() { Close(); }
  LocalFile(const LocalFile&) = delete;
  LocalFile& operator=(const LocalFile&) = delete;

  // Opens an existing file or creates it, with its folders when they are
  // missing. False with the system error code in `error`.
  bool Open(const std::string& path, DWORD* error);
  bool is_open() const { return handle_ != nullptr; }
  HANDLE handle() const { return handle_ ? handle_.get() : INVALID_HANDLE_VALUE; }
  // The open handle for another holder (null when closed); it stays open
  // until every holder has let go.
  std::shared_ptr<void> Share() const { return handle_; }
  // Takes over `handle`, open as Open opens it (the file open before is
  // closed).
  void Adopt(std::shared_ptr<void> handle) { handle_ = std::move(handle); }

  // Writes `count` bytes at `offset` in one call. False with the system error
  // code when not all of them were written.
  bool WriteAt(int64_t offset, const char* bytes, DWORD count, DWORD* error);
  bool Flush();
  // Makes the open file exactly `size` bytes long.
  bool SetSize(int64_t size, DWORD* error);
  void Close();

  // Makes the file at `path` exactly `size` bytes long, creating it when
  // missing (the bytes kept are not touched).
  static bool SetLength(const std::string& path, int64_t size, DWORD* error);
  // Creates the file at `path` exactly `size` bytes long when it is missing;
  // an existing file is left as it is, with `created` false. One lookup of
  // the name either way (under Wine each lookup of a missing name reads the
  // whole folder).
  static bool CreateWithLength(const std::string& path, int64_t size, bool* created, DWORD* error);

 private:
  std::shared_ptr<void> handle_;
};
