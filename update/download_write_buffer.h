// The bytes of one transfer that libcurl has handed over but that are not in
// the file yet. libcurl delivers a reply in pieces of at most 16 KiB; a write
// per piece costs a system call and, under Wine, a round trip to the server
// as well, so the pieces are gathered and written in large blocks.
//
// Owned by its DownloadTask. The memory is taken at the first byte and given
// back when the transfer closes, so only running transfers hold any.
#pragma once

#include <stddef.h>

#include <memory>

class DownloadWriteBuffer {
 public:
  static constexpr size_t kCapacity = 512 * 1024;

  DownloadWriteBuffer() = default;
  DownloadWriteBuffer(const DownloadWriteBuffer&) = delete;
  DownloadWriteBuffer& operator=(const DownloadWriteBuffer&) = delete;

  // Copies as many of `count` bytes as fit and returns that number: 0 when
  // the buffer is full or its memory could not be had.
  size_t Append(const char* bytes, size_t count);
  // Forgets the bytes and keeps the memory.
  void Clear() { size_ = 0; }
  // Forgets the bytes and gives the memory back.
  void Release();

  const char* data() const { return bytes_.get(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  bool full() const { return size_ == kCapacity; }

 private:
  std::unique_ptr<char[]> bytes_;
  size_t size_ = 0;
};
