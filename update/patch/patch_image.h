// Access to the inflated image of a patch file.
//
// `PatchImage` gives the image's length, its header bytes and independent
// cursors (`BlockReader`) over it. `MemoryPatchImage` serves an image held in
// memory (not owned); `StreamedPatchImage` (streamed_patch_image.h) inflates
// the image from the patch file as the cursors advance. `ReadPatchFile` reads
// and inflates a whole patch file into memory for the in-memory applier.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

namespace binpatch {

// A cursor over the image, bounded by the image end.
class BlockReader {
 public:
  virtual ~BlockReader() = default;
  // Copies min(count, bytes left before the image end) bytes to `dest` and
  // advances by that much. Fewer bytes also come back when the source fails.
  virtual int64_t Take(uint8_t* dest, int64_t count) = 0;
};

class PatchImage {
 public:
  virtual ~PatchImage() = default;
  virtual int64_t length() const = 0;
  // The first min(32, length()) bytes.
  virtual const uint8_t* header() const = 0;
  // A new cursor at `offset` (0 to length()); null when it cannot be made.
  virtual std::unique_ptr<BlockReader> OpenReader(int64_t offset) = 0;
};

class MemoryPatchImage : public PatchImage {
 public:
  MemoryPatchImage(const uint8_t* image, int64_t length) : image_(image), length_(length) {}

  int64_t length() const override { return length_; }
  const uint8_t* header() const override { return image_; }
  std::unique_ptr<BlockReader> OpenReader(int64_t offset) override;

 private:
  const uint8_t* image_;
  int64_t length_;
};

// Results of reading a patch file.
enum ReadPatchResult {
  kReadOk = 1,
  kReadRawSizeFailed = -1,
  kReadRawSizeShort = -2,
  kReadCompressedSizeFailed = -3,
  kReadCompressedSizeShort = -4,
  kReadCompressedFailed = -5,  // also: no memory for the compressed bytes
  kReadCompressedShort = -6,   // the file holds fewer bytes than declared
  kReadInflateFailed = -7,     // bad stream, length differs from the raw size, or no memory
};

// The declared raw size can be at most this many times the compressed size:
// deflate cannot expand one input byte to more than 1032 output bytes.
constexpr int64_t kMaxInflateRatio = 1032;

// Reads the two sizes that open a patch file from `file`'s current position
// and checks them against what the rest of the file can hold: kReadOk, or the
// code of the first check that failed.
int ReadPatchSizes(HANDLE file, int64_t* raw_size, int64_t* compressed_size);

// Reads the patch file from `file`'s current position. On kReadOk `*image`
// holds exactly `*image_length` inflated bytes, the declared raw size; on
// failure nothing is returned. Allocations never exceed what the file's real
// size can justify.
int ReadPatchFile(HANDLE file, std::unique_ptr<uint8_t[]>* image, int* image_length);

}  // namespace binpatch
