/*
 * Reads and writes at a given offset through ntdll and turns failures into Win32 error codes. Both
 * calls pass no event, callback or context, and take the transferred size from the status block,
 * so the handle must be synchronous for that size to be final on return. `error` is set only when
 * the result is false.
 */
#include "update/download/positional_io.h"

#include <winternl.h>

// ntdll's file calls, which MinGW's user-mode headers leave out: both take
// the same arguments.
extern "C" {
typedef NTSTATUS NTAPI NtFileCall(HANDLE file,
                                  HANDLE event,
                                  PIO_APC_ROUTINE apc,
                                  PVOID apc_context,
                                  PIO_STATUS_BLOCK io,
                                  PVOID buffer,
                                  ULONG length,
                                  PLARGE_INTEGER offset,
                                  PULONG key);
NtFileCall NtWriteFile;
NtFileCall NtReadFile;
}

namespace positional_io {

namespace {

constexpr NTSTATUS kEndOfFile = static_cast<NTSTATUS>(0xC0000011L);

}  // namespace

bool WriteAt(HANDLE file, int64_t offset, const void* bytes, DWORD count, DWORD* error) {
  IO_STATUS_BLOCK io = {};
  LARGE_INTEGER where;
  where.QuadPart = offset;
  NTSTATUS status = NtWriteFile(file, nullptr, nullptr, nullptr, &io, const_cast<void*>(bytes),
                                count, &where, nullptr);
  // Negative NTSTATUS values are warnings and errors; success and informational codes are not
  // negative.
  if (status < 0) {
    *error = RtlNtStatusToDosError(status);
    return false;
  }
  // The call can succeed with fewer bytes written, and a short block must not pass as complete.
  if (io.Information != count) {
    *error = ERROR_WRITE_FAULT;
    return false;
  }
  return true;
}

bool ReadAt(HANDLE file, int64_t offset, void* bytes, DWORD count, DWORD* got, DWORD* error) {
  IO_STATUS_BLOCK io = {};
  LARGE_INTEGER where;
  where.QuadPart = offset;
  *got = 0;
  NTSTATUS status = NtReadFile(file, nullptr, nullptr, nullptr, &io, bytes, count, &where, nullptr);
  // Reading at or past the end is a success with `got` still 0, so callers must test `got` as
  // well.
  if (status == kEndOfFile)
    return true;
  if (status < 0) {
    *error = RtlNtStatusToDosError(status);
    return false;
  }
  *got = static_cast<DWORD>(io.Information);
  // `got` may be less than `count` near the end of the file.
  return true;
}

}  // namespace positional_io
