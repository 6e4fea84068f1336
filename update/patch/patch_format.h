// Layout of a patch image ("BSDIFN40") and the checked decoding of its parts.
//
// Image: magic (8 bytes), control length, diff length and new size (8-byte
// numbers), then the control block (triples of numbers), the diff block (bytes
// added to old bytes) and the extra block (bytes copied as they are). Triples
// are read from offset 32 onward and the diff and extra cursors run to the end
// of the image, whatever the declared block lengths say.
//
// A number is 8 bytes of sign and magnitude: the magnitude little-endian in the
// low 63 bits, the sign in the top bit. Only magnitudes below 2^31 are
// supported; a number with any higher bit set is refused, never truncated.
// Everything here is plain data and arithmetic, free of state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace binpatch {

constexpr int64_t kHeaderSize = 32;
constexpr int64_t kNumberSize = 8;
constexpr int64_t kTripleSize = 3 * kNumberSize;
// Sizes and positions of old file, new file and image stay below 2 GiB.
constexpr int64_t kMaxFileSize = 0x7FFFFFFF;
// Unit of a long run: the abort flag is tested after each full chunk.
constexpr int64_t kChunkSize = 52428800;
extern const char kImageMagic[8];

// False when the number has any bit of bytes 4 to 6 or the low 7 bits of
// byte 7 set, or a magnitude of 2^31 or more.
bool DecodeNumber(const uint8_t* bytes, int64_t* value);

struct ImageHeader {
  int64_t control_length = 0;
  int64_t diff_length = 0;
  int64_t new_size = 0;

  int64_t diff_start() const { return kHeaderSize + control_length; }
  int64_t extra_start() const { return kHeaderSize + control_length + diff_length; }
};

enum class HeaderStatus {
  kOk,
  kTooShort,  // image shorter than the header
  kBadMagic,
  kBadNumber,  // a header number that is negative or not supported
};

// Checks the first 32 bytes of an image of `image_length` bytes; `bytes` must
// hold min(32, image_length) bytes. `header` is filled only on kOk.
HeaderStatus ParseImageHeader(const uint8_t* bytes, int64_t image_length, ImageHeader* header);

struct Triple {
  int64_t diff_length = 0;   // x: bytes of the diff run
  int64_t extra_length = 0;  // y: bytes of the extra run
  int64_t old_seek = 0;      // z: move of the old position after the diff run
};

// Decodes 24 bytes; false when a number is not supported (lengths may still
// come out negative; the caller refuses those).
bool DecodeTriple(const uint8_t* bytes, Triple* triple);

// The most new bytes an image can supply: every new byte comes from the diff
// or the extra cursor, each bounded by the image end. Used to refuse a new
// size before allocating for it. 0 when a block starts beyond the image.
int64_t MaxSuppliedNewSize(const ImageHeader& header, int64_t image_length);

// dest[i] += old_bytes[i] modulo 256, a machine word at a time.
void AddOldBytes(uint8_t* dest, const uint8_t* old_bytes, size_t count);

}  // namespace binpatch
