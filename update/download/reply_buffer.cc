/*
 * Holds one growing byte body in a single reserved address range. Append reserves it on the first
 * non-empty call, commits pages ahead of the copy and rewrites the closing zero; Clear decommits
 * but keeps the range for the next body.
 */
#include "update/download/reply_buffer.h"

#include <windows.h>
#include <string.h>

#include <algorithm>

namespace {

// Committed in steps of this many bytes: few system calls for a large body,
// little committed beyond a small one.
constexpr size_t kCommitStep = 256 * 1024;

}  // namespace

// The limit of INT32_MAX lets size() cast to int32_t without loss.
ReplyBuffer::ReplyBuffer(size_t cap) : cap_(std::min<size_t>(cap, INT32_MAX)) {}

ReplyBuffer::~ReplyBuffer() {
  if (base_)
    ::VirtualFree(base_, 0, MEM_RELEASE);
}

bool ReplyBuffer::Append(const char* bytes, size_t count) {
  // Written as a subtraction because size_ never exceeds cap_, whereas size_ + count could wrap.
  if (count > cap_ - size_)
    return false;
  if (count == 0)
    return true;
  const size_t needed = size_ + count + 1;
  if (!base_) {
    base_ = static_cast<char*>(::VirtualAlloc(nullptr, cap_ + 1, MEM_RESERVE, PAGE_NOACCESS));
    if (!base_)
      return false;
  }
  if (needed > committed_) {
    // 262,144 bytes into an empty buffer need 262,145, so 524,288 are committed. The min keeps the
    // last step inside the cap_ + 1 reserved bytes.
    const size_t target = std::min(cap_ + 1, (needed + kCommitStep - 1) / kCommitStep * kCommitStep);
    if (!::VirtualAlloc(base_ + committed_, target - committed_, MEM_COMMIT, PAGE_READWRITE))
      return false;
    committed_ = target;
  }
  memcpy(base_ + size_, bytes, count);
  size_ += count;
  base_[size_] = '\0';
  return true;
}

void ReplyBuffer::Clear() {
  size_ = 0;
  if (base_ && committed_ > 0) {
    ::VirtualFree(base_, committed_, MEM_DECOMMIT);
    committed_ = 0;
  }
}
