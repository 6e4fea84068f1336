// The body of a reply to a small request, collected by libcurl's write
// callback. The bytes are always followed by a zero byte, so text replies can
// be read as C strings.
//
// Bodies are capped (64 MiB by default): a server that sends more makes the
// transfer fail instead of making the launcher allocate without bound. The
// room for the cap is reserved as address space on the first byte and
// committed as the body grows, so the bytes never move: a body near the cap
// costs its own size, not the twice over that copying into a doubled block
// costs at the moment of the copy. One owner, one thread at a time.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

class ReplyBuffer {
 public:
  static constexpr size_t kDefaultCap = 64u * 1024 * 1024;

  explicit ReplyBuffer(size_t cap = kDefaultCap);
  ~ReplyBuffer();
  ReplyBuffer(const ReplyBuffer&) = delete;
  ReplyBuffer& operator=(const ReplyBuffer&) = delete;

  // Appends `count` bytes. False, with nothing appended, when the body would
  // pass the cap or memory runs out.
  bool Append(const char* bytes, size_t count);
  // Empties the body and gives its pages back to the system.
  void Clear();

  const char* data() const { return committed_ ? base_ : ""; }
  int32_t size() const { return static_cast<int32_t>(size_); }
  std::string ToString() const { return std::string(data(), size_); }

 private:
  char* base_ = nullptr;  // reserved: cap_ + 1 bytes; committed: committed_
  size_t committed_ = 0;
  size_t size_ = 0;
  size_t cap_;
};
