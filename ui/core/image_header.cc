#include "ui/core/image_header.h"

#include <algorithm>
#include <cstring>

#include "ui/core/skin_limits.h"

namespace ui {

namespace {

uint32_t Big16(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 8) | p[1];
}

uint32_t Big32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

uint32_t Little16(const uint8_t* p) {
  return p[0] | (static_cast<uint32_t>(p[1]) << 8);
}

uint32_t Little32(const uint8_t* p) {
  return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

bool ReadPng(const uint8_t* data, size_t size, ImageHeader* header) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < 24 || std::memcmp(data, kSignature, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0)
    return false;
  header->width = Big32(data + 16);
  header->height = Big32(data + 20);
  header->frames = 1;
  return true;
}

// Walks the GIF's blocks: extensions are skipped, each image descriptor is a
// frame. A file cut short keeps the frames seen so far.
bool ReadGif(const uint8_t* data, size_t size, ImageHeader* header) {
  if (size < 13 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0))
    return false;
  uint32_t width = Little16(data + 6);
  uint32_t height = Little16(data + 8);
  size_t at = 13;
  if (data[10] & 0x80)
    at += 3u * (2u << (data[10] & 7));
  uint32_t frames = 0;
  // Skips data sub-blocks from `at`; false when the file ends first.
  auto skip_sub_blocks = [&]() {
    while (at < size) {
      const uint8_t length = data[at++];
      if (length == 0)
        return true;
      at += length;
    }
    return false;
  };
  while (at < size && frames <= kMaxImageFrames) {
    const uint8_t block = data[at++];
    if (block == 0x3B)
      break;
    if (block == 0x21) {
      if (at >= size)
        break;
      ++at;  // the extension's label
      if (!skip_sub_blocks())
        break;
    } else if (block == 0x2C) {
      if (size - at < 9)
        break;
      const uint8_t* descriptor = data + at;
      width = std::max(width, Little16(descriptor) + Little16(descriptor + 4));
      height = std::max(height, Little16(descriptor + 2) + Little16(descriptor + 6));
      ++frames;
      at += 9;
      if (descriptor[8] & 0x80)
        at += 3u * (2u << (descriptor[8] & 7));
      ++at;  // the LZW code size
      if (!skip_sub_blocks())
        break;
    } else {
      break;
    }
  }
  header->width = width;
  header->height = height;
  header->frames = std::max<uint32_t>(frames, 1);
  return true;
}

bool ReadBmp(const uint8_t* data, size_t size, ImageHeader* header) {
  if (size < 26 || data[0] != 'B' || data[1] != 'M')
    return false;
  const uint32_t info_size = Little32(data + 14);
  if (info_size == 12) {
    header->width = Little16(data + 18);
    header->height = Little16(data + 20);
  } else {
    const int32_t width = static_cast<int32_t>(Little32(data + 18));
    const int32_t height = static_cast<int32_t>(Little32(data + 22));
    // A negative height is a top-down bitmap.
    header->width = width < 0 ? 0 : static_cast<uint32_t>(width);
    header->height =
        height < 0 ? static_cast<uint32_t>(-static_cast<int64_t>(height)) : static_cast<uint32_t>(height);
  }
  header->frames = 1;
  return true;
}

// The first start-of-frame segment gives the size, found by walking the
// markers as a decoder does: fill bytes (0xFF) are skipped, the markers
// that stand alone (TEM, RST0-7, SOI) carry no length, an end of image
// before any frame ends the walk, and every other marker is followed by its
// segment's length. Reading a length after a lone marker would skip the
// frame a decoder reads and find a later, smaller one.
bool ReadJpeg(const uint8_t* data, size_t size, ImageHeader* header) {
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
    return false;
  size_t at = 2;
  while (at + 2 <= size) {
    if (data[at] != 0xFF)
      return false;
    const uint8_t marker = data[at + 1];
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    if (marker == 0xD9)
      return false;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
      at += 2;
      continue;
    }
    if (at + 4 > size)
      return false;
    const uint32_t length = Big16(data + at + 2);
    const bool start_of_frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 &&
                                marker != 0xC8 && marker != 0xCC;
    if (start_of_frame) {
      if (at + 9 > size)
        return false;
      header->height = Big16(data + at + 5);
      header->width = Big16(data + at + 7);
      header->frames = 1;
      return true;
    }
    if (length < 2)
      return false;
    at += 2 + length;
  }
  return false;
}

}  // namespace

bool ReadImageHeader(const uint8_t* data, size_t size, ImageHeader* header) {
  if (data == nullptr || header == nullptr)
    return false;
  *header = ImageHeader();
  return ReadPng(data, size, header) || ReadGif(data, size, header) ||
         ReadBmp(data, size, header) || ReadJpeg(data, size, header);
}

bool ImageWithinLimits(uint32_t width, uint32_t height, uint32_t frames) {
  if (width == 0 || height == 0 || frames == 0)
    return false;
  if (width > kMaxImageSide || height > kMaxImageSide || frames > kMaxImageFrames)
    return false;
  return static_cast<uint64_t>(width) * height * frames <= kMaxImagePixels;
}

}  // namespace ui
