// The body of a reply to a small request, collected by libcurl's write
// callback. The bytes are always followed by a zero byte, so text replies can
// be read as C strings.
//
// Bodies are capped (64 MiB by default): a server that sends more makes the
// transfer fail instead of making the launcher allocate without bound. The
// storage grows geometrically, so a large body costs few copies.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

class ReplyBuffer {
 public:
  static constexpr size_t kDefaultCap = 64u * 1024 * 1024;

  explicit ReplyBuffer(size_t cap = kDefaultCap);

  // Appends `count` bytes. False, with nothing appended, when the body would
  // pass the cap or memory runs out.
  bool Append(const char* bytes, size_t count);
  void Clear();

  const char* data() const { return bytes_.data(); }
  int32_t size() const { return static_cast<int32_t>(size_); }
  std::string ToString() const { return std::string(bytes_.data(), size_); }

 private:
  std::vector<char> bytes_;  // size_ bytes, a zero byte, then spare room
  size_t size_ = 0;
  size_t cap_;
};
