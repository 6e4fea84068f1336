/*
 * Gathers bytes in one block taken on first use; Append clips at the room left, so a 16-byte piece
 * with 10 free stores 10.
 */
#include "update/download_write_buffer.h"

#include <string.h>

#include <algorithm>
#include <new>

size_t DownloadWriteBuffer::Append(const char* bytes, size_t count) {
  if (!bytes_) {
    bytes_.reset(new (std::nothrow) char[kCapacity]);
    if (!bytes_)
      return 0;
  }
  size_t n = std::min(count, kCapacity - size_);
  memcpy(bytes_.get() + size_, bytes, n);
  size_ += n;
  return n;
}

void DownloadWriteBuffer::Release() {
  bytes_.reset();
  size_ = 0;
}
