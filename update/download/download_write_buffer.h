// The bytes of one transfer that libcurl has handed over but that are not in
// the file yet. libcurl delivers a reply in pieces of at most 16 KiB; a write
// per piece costs a system call and, under Wine, a round trip to the server
// as well, so the pieces are gathered and written in large blocks.
//
// A full block is written by the manager's FileWriter while the next one
// fills, so that receiving never waits for the disk: at most one write per
// transfer is under way at a time, and its bytes count as written only once
// the manager has taken its result (TakeWrite).
//
// Owned by its DownloadTask. The memory is taken at the first byte and given
// back when the transfer closes, so only running transfers hold any; its
// blocks are pages of their own (transfer_memory.h), which go back to the
// system rather than stay with the process heap.
#pragma once

#include <windows.h>

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "update/download/file_writer.h"
#include "update/download/transfer_memory.h"

class DownloadWriteBuffer {
 public:
  // Each running transfer holds two blocks, one filling and one being
  // written; larger blocks were no faster.
  static constexpr size_t kCapacity = 256 * 1024;

  DownloadWriteBuffer() = default;
  // Waits for a write still under way.
  ~DownloadWriteBuffer();
  DownloadWriteBuffer(const DownloadWriteBuffer&) = delete;
  DownloadWriteBuffer& operator=(const DownloadWriteBuffer&) = delete;

  // Copies as many of `count` bytes as fit and returns that number: 0 when
  // the buffer is full or its memory could not be had.
  size_t Append(const char* bytes, size_t count);
  // Forgets the bytes and keeps the memory.
  void Clear() { size_ = 0; }
  // Waits for a write still under way, forgets its result and the bytes,
  // and gives the memory back.
  void Release();

  // Hands the gathered bytes to `writer` for `file` at `offset` and goes on
  // with empty memory. False, with nothing handed over, while a write is
  // under way or when no second block could be had.
  bool StartWrite(FileWriter* writer, HANDLE file, int64_t offset);
  // A write was handed over and its result not taken yet.
  bool writing() const { return writing_; }
  // The write handed over has ended (immediately false when none is).
  bool write_done() const { return writing_ && job_.done(); }
  // Takes the result of the write handed over, waiting for it to end: the
  // number of bytes it was to write, and whether it wrote them all (with the
  // system error code when not). 0 when none was handed over.
  size_t TakeWrite(bool* ok, DWORD* error);

  const char* data() const { return bytes_.get(); }
  size_t size() const { return size_; }
  // Bytes handed over and not taken yet.
  size_t writing_size() const { return writing_ ? job_.size : 0; }
  bool empty() const { return size_ == 0; }
  bool full() const { return size_ == kCapacity; }

 private:
  transfer_memory::PageBuffer bytes_;
  size_t size_ = 0;
  transfer_memory::PageBuffer spare_;  // the block being written, or free
  FileWriter::Job job_;
  FileWriter* writer_ = nullptr;
  bool writing_ = false;
};
