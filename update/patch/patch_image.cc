/*
 * Turns a patch file into an inflated image in memory and hands out cursors over such an image.
 * ReadPatchFile first has ReadPatchSizes consume the two four-byte sizes, which leaves the file
 * positioned at the zlib stream that it then reads and inflates in one call. Cursors share the
 * borrowed image bytes but keep separate positions, so advancing one does not move another.
 */
#include "update/patch/patch_image.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "update/patch/patch_file_io.h"
#include "update/patch/patch_format.h"

namespace binpatch {

namespace {

class MemoryBlockReader : public BlockReader {
 public:
  MemoryBlockReader(const uint8_t* image, int64_t limit, int64_t position)
      : image_(image), limit_(limit), position_(position) {}

  int64_t Take(uint8_t* dest, int64_t count) override {
    // Clamps to what is left: with limit 100 and position 90, a request for 32 yields 10 and the
    // next yields 0. A negative count also yields 0, so the position never moves back.
    int64_t n = std::max<int64_t>(0, std::min(count, limit_ - position_));
    if (n > 0)
      std::memcpy(dest, image_ + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
  }

 private:
  const uint8_t* image_;
  int64_t limit_;
  int64_t position_;
};

// Widening to unsigned before the shifts keeps a high top byte from turning the size negative;
// bytes 00 01 00 00 give 256.
uint32_t LittleEndian32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

std::unique_ptr<BlockReader> MemoryPatchImage::OpenReader(int64_t offset) {
  // An offset equal to the length is accepted and gives a cursor whose Take() returns 0.
  if (offset < 0 || offset > length_)
    return nullptr;
  return std::make_unique<MemoryBlockReader>(image_, length_, offset);
}

// The outputs may already be written when a later check fails, so use them only on kReadOk.
int ReadPatchSizes(HANDLE file, int64_t* raw_size, int64_t* compressed_size) {
  uint8_t size_bytes[4];
  switch (ReadExact(file, size_bytes, 4)) {
    case IoStatus::kFailed:
      return kReadRawSizeFailed;
    case IoStatus::kShort:
      return kReadRawSizeShort;
    case IoStatus::kOk:
      break;
  }
  *raw_size = LittleEndian32(size_bytes);
  switch (ReadExact(file, size_bytes, 4)) {
    case IoStatus::kFailed:
      return kReadCompressedSizeFailed;
    case IoStatus::kShort:
      return kReadCompressedSizeShort;
    case IoStatus::kOk:
      break;
  }
  *compressed_size = LittleEndian32(size_bytes);

  // Both sizes come from the file: allocate only what the file can back.
  int64_t bytes_left = 0;
  if (!GetBytesLeft(file, &bytes_left))
    return kReadCompressedFailed;
  if (*compressed_size > bytes_left)
    return kReadCompressedShort;
  // Ten compressed bytes allow a raw size of at most 10320. The 64-bit product cannot overflow,
  // since both sizes are below 2^32.
  if (*raw_size > kMaxFileSize || *raw_size > *compressed_size * kMaxInflateRatio)
    return kReadInflateFailed;
  return kReadOk;
}

int ReadPatchFile(HANDLE file, std::unique_ptr<uint8_t[]>* image, int* image_length) {
  int64_t raw_size = 0;
  int64_t compressed_size = 0;
  const int sizes = ReadPatchSizes(file, &raw_size, &compressed_size);
  if (sizes != kReadOk)
    return sizes;

  std::unique_ptr<uint8_t[]> compressed(
      new (std::nothrow) uint8_t[static_cast<size_t>(std::max<int64_t>(compressed_size, 1))]);
  if (!compressed)
    return kReadCompressedFailed;
  switch (ReadExact(file, compressed.get(), compressed_size)) {
    case IoStatus::kFailed:
      return kReadCompressedFailed;
    case IoStatus::kShort:
      return kReadCompressedShort;
    case IoStatus::kOk:
      break;
  }

  std::unique_ptr<uint8_t[]> inflated(
      new (std::nothrow) uint8_t[static_cast<size_t>(std::max<int64_t>(raw_size, 1))]);
  if (!inflated)
    return kReadInflateFailed;
  // A capacity of exactly the raw size: a longer stream fails with
  // Z_BUF_ERROR, a shorter one comes back with fewer bytes. Either way the
  // image would not be what the header promised.
  uLongf inflated_length = static_cast<uLongf>(raw_size);
  int status = ::uncompress(inflated.get(), &inflated_length, compressed.get(),
                            static_cast<uLong>(compressed_size));
  if (status != Z_OK || static_cast<int64_t>(inflated_length) != raw_size)
    return kReadInflateFailed;

  *image = std::move(inflated);
  *image_length = static_cast<int>(raw_size);
  // The outputs are set only after all checks pass, and the kMaxFileSize limit makes the narrowing
  // to int lossless.
  return kReadOk;
}

}  // namespace binpatch
