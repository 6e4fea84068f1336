#include "update/download/reply_buffer.h"

#include <string.h>

#include <algorithm>
#include <new>

ReplyBuffer::ReplyBuffer(size_t cap) : bytes_(1, '\0'), cap_(std::min<size_t>(cap, INT32_MAX)) {}

bool ReplyBuffer::Append(const char* bytes, size_t count) {
  if (count > cap_ - size_)
    return false;
  size_t needed = size_ + count + 1;
  if (needed > bytes_.size()) {
    size_t grown = std::max(needed, bytes_.size() * 2);
    try {
      bytes_.resize(std::min(grown, cap_ + 1));
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  if (count)
    memcpy(bytes_.data() + size_, bytes, count);
  size_ += count;
  bytes_[size_] = '\0';
  return true;
}

void ReplyBuffer::Clear() {
  size_ = 0;
  bytes_.assign(1, '\0');
}
