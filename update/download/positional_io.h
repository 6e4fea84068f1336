// Reads and writes at a file offset on a handle opened for synchronous I/O,
// without an OVERLAPPED structure. ReadFile and WriteFile with one pass the
// structure as the I/O's completion value, and Wine then asks its server,
// for every call, whether the handle has a completion port to post to: a
// round trip per block written and per block hashed, several per small file.
// The native calls below give no completion value, so the block costs the
// system call only. Any thread may call them; the handle stays the caller's.
#pragma once

#include <windows.h>

#include <stdint.h>

namespace positional_io {

// Writes `count` bytes at `offset`. False with the system error code in
// `error` when not all of them were written.
bool WriteAt(HANDLE file, int64_t offset, const void* bytes, DWORD count, DWORD* error);
// Reads up to `count` bytes at `offset` into `bytes`; `got` is 0 at the end
// of the file. False with the system error code in `error` on a failure.
bool ReadAt(HANDLE file, int64_t offset, void* bytes, DWORD count, DWORD* got, DWORD* error);

}  // namespace positional_io
