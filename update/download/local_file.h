// The file a download writes into: a thin owner of the Win32 handle, opened
// shared for reading and writing, never truncated on open.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <string>

class LocalFile {
 public:
  LocalFile() = default;
  ~LocalFile() { Close(); }
  LocalFile(const LocalFile&) = delete;
  LocalFile& operator=(const LocalFile&) = delete;

  // Opens an existing file or creates it. False with the system error code
  // in `error`.
  bool Open(const std::string& path, DWORD* error);
  bool is_open() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE handle() const { return handle_; }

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
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};
