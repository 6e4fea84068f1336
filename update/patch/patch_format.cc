#include "update/patch/patch_format.h"

#include <algorithm>
#include <cstring>

namespace binpatch {

const char kImageMagic[8] = {'B', 'S', 'D', 'I', 'F', 'N', '4', '0'};

bool DecodeNumber(const uint8_t* bytes, int64_t* value) {
  // Older readers looked only at the low four bytes, so a number such as
  // 2^32 + 5 read as 5. Refusing it keeps a hostile patch from steering
  // positions with bits that would otherwise be dropped.
  if (bytes[4] != 0 || bytes[5] != 0 || bytes[6] != 0 || (bytes[7] & 0x7F) != 0 ||
      (bytes[3] & 0x80) != 0) {
    return false;
  }
  int64_t magnitude = static_cast<int64_t>(bytes[0]) | static_cast<int64_t>(bytes[1]) << 8 |
                      static_cast<int64_t>(bytes[2]) << 16 | static_cast<int64_t>(bytes[3]) << 24;
  *value = (bytes[7] & 0x80) ? -magnitude : magnitude;
  return true;
}

HeaderStatus ParseImageHeader(const uint8_t* bytes, int64_t image_length, ImageHeader* header) {
  if (image_length < kHeaderSize)
    return HeaderStatus::kTooShort;
  if (std::memcmp(bytes, kImageMagic, sizeof(kImageMagic)) != 0)
    return HeaderStatus::kBadMagic;
  ImageHeader parsed;
  if (!DecodeNumber(bytes + 8, &parsed.control_length) ||
      !DecodeNumber(bytes + 16, &parsed.diff_length) ||
      !DecodeNumber(bytes + 24, &parsed.new_size) || parsed.control_length < 0 ||
      parsed.diff_length < 0 || parsed.new_size < 0) {
    return HeaderStatus::kBadNumber;
  }
  *header = parsed;
  return HeaderStatus::kOk;
}

bool DecodeTriple(const uint8_t* bytes, Triple* triple) {
  return DecodeNumber(bytes, &triple->diff_length) &&
         DecodeNumber(bytes + kNumberSize, &triple->extra_length) &&
         DecodeNumber(bytes + 2 * kNumberSize, &triple->old_seek);
}

int64_t MaxSuppliedNewSize(const ImageHeader& header, int64_t image_length) {
  if (header.diff_start() > image_length || header.extra_start() > image_length)
    return 0;
  return (image_length - header.diff_start()) + (image_length - header.extra_start());
}

void AddOldBytes(uint8_t* dest, const uint8_t* old_bytes, size_t count) {
  // Bytewise addition without carries between lanes: add the low seven bits
  // of each byte, then fix the top bit with an exclusive or.
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    uint64_t a[4], b[4];
    std::memcpy(a, dest + i, sizeof(a));
    std::memcpy(b, old_bytes + i, sizeof(b));
    for (int k = 0; k < 4; ++k)
      a[k] = ((a[k] & ~kHigh) + (b[k] & ~kHigh)) ^ ((a[k] ^ b[k]) & kHigh);
    std::memcpy(dest + i, a, sizeof(a));
  }
  for (; i + 8 <= count; i += 8) {
    uint64_t a, b;
    std::memcpy(&a, dest + i, 8);
    std::memcpy(&b, old_bytes + i, 8);
    a = ((a & ~kHigh) + (b & ~kHigh)) ^ ((a ^ b) & kHigh);
    std::memcpy(dest + i, &a, 8);
  }
  for (; i < count; ++i)
    dest[i] = static_cast<uint8_t>(dest[i] + old_bytes[i]);
}

}  // namespace binpatch
