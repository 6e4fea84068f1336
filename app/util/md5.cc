/*
 * Computes MD5 over a message that arrives in pieces of any size. Update counts the bits and folds
 * full 64-byte blocks into state_, keeping an incomplete block in buffer_ until later bytes fill
 * it. Finalize sends the padding and the length through Update as well, then writes state_ out as
 * digest_, which HexDigest prints. The finalized_ flag separates messages: once it is set, the
 * next Update starts from a fresh state.
 */
#include "app/util/md5.h"

#include <string.h>

namespace {

// `n` must be 1 to 31, because a shift by 32 is undefined in C++; the steps below use 4 to 23.
inline uint32_t RotateLeft(uint32_t x, int n) {
  return (x << n) | (x >> (32 - n));
}

inline uint32_t LoadLittleEndian(const uint8_t* p) {
  // Byte-wise so the result does not depend on the host's byte order; compilers
  // turn this into a single load on little-endian machines.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Low byte first, whatever the host: 0x67452301 is stored as 01 23 45 67.
inline void StoreLittleEndian(uint32_t v, uint8_t* p) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// The round functions in forms that need the fewest operations: F as a select
// written with XOR/AND, I with one OR.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

// Expands to two statements, so it cannot be the body of an unbraced if or loop. The first
// variable is both input and result; the other three are only read.
#define MD5_STEP(f, a, b, c, d, x, t, s) \
  (a) += f((b), (c), (d)) + (x) + (t);   \
  (a) = RotateLeft((a), (s)) + (b)

// G(b, c, d) = (b & d) | (c & ~d). The two terms share no bits, so the OR is an
// addition, and the term without b (the word computed last) can be added while
// b is still being computed.
#define MD5_STEP_G(a, b, c, d, x, t, s) \
  (a) += (x) + (t) + ((c) & ~(d));      \
  (a) += (b) & (d);                     \
  (a) = RotateLeft((a), (s)) + (b)

// Folds `blocks` consecutive 64-byte blocks into `state`, keeping the four
// words in registers across blocks.
void TransformBlocks(uint32_t state[4], const uint8_t* data, size_t blocks) {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (; blocks > 0; --blocks, data += 64) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
      x[i] = LoadLittleEndian(data + 4 * i);
    const uint32_t aa = a, bb = b, cc = c, dd = d;

    // The variables swap roles from step to step instead of being moved: the one updated is a, d,
    // c, b, then a again. Each step uses the word computed just before it, so the steps cannot be
    // reordered. This round takes the message words in order.
    MD5_STEP(MD5_F, a, b, c, d, x[0], 0xd76aa478, 7);
    MD5_STEP(MD5_F, d, a, b, c, x[1], 0xe8c7b756, 12);
    MD5_STEP(MD5_F, c, d, a, b, x[2], 0x242070db, 17);
    MD5_STEP(MD5_F, b, c, d, a, x[3], 0xc1bdceee, 22);
    MD5_STEP(MD5_F, a, b, c, d, x[4], 0xf57c0faf, 7);
    MD5_STEP(MD5_F, d, a, b, c, x[5], 0x4787c62a, 12);
    MD5_STEP(MD5_F, c, d, a, b, x[6], 0xa8304613, 17);
    MD5_STEP(MD5_F, b, c, d, a, x[7], 0xfd469501, 22);
    MD5_STEP(MD5_F, a, b, c, d, x[8], 0x698098d8, 7);
    MD5_STEP(MD5_F, d, a, b, c, x[9], 0x8b44f7af, 12);
    MD5_STEP(MD5_F, c, d, a, b, x[10], 0xffff5bb1, 17);
    MD5_STEP(MD5_F, b, c, d, a, x[11], 0x895cd7be, 22);
    MD5_STEP(MD5_F, a, b, c, d, x[12], 0x6b901122, 7);
    MD5_STEP(MD5_F, d, a, b, c, x[13], 0xfd987193, 12);
    MD5_STEP(MD5_F, c, d, a, b, x[14], 0xa679438e, 17);
    MD5_STEP(MD5_F, b, c, d, a, x[15], 0x49b40821, 22);

    // The message index goes up by 5 from 1, modulo 16: 1, 6, 11, then 16 wraps to 0.
    MD5_STEP_G(a, b, c, d, x[1], 0xf61e2562, 5);
    MD5_STEP_G(d, a, b, c, x[6], 0xc040b340, 9);
    MD5_STEP_G(c, d, a, b, x[11], 0x265e5a51, 14);
    MD5_STEP_G(b, c, d, a, x[0], 0xe9b6c7aa, 20);
    MD5_STEP_G(a, b, c, d, x[5], 0xd62f105d, 5);
    MD5_STEP_G(d, a, b, c, x[10], 0x02441453, 9);
    MD5_STEP_G(c, d, a, b, x[15], 0xd8a1e681, 14);
    MD5_STEP_G(b, c, d, a, x[4], 0xe7d3fbc8, 20);
    MD5_STEP_G(a, b, c, d, x[9], 0x21e1cde6, 5);
    MD5_STEP_G(d, a, b, c, x[14], 0xc33707d6, 9);
    MD5_STEP_G(c, d, a, b, x[3], 0xf4d50d87, 14);
    MD5_STEP_G(b, c, d, a, x[8], 0x455a14ed, 20);
    MD5_STEP_G(a, b, c, d, x[13], 0xa9e3e905, 5);
    MD5_STEP_G(d, a, b, c, x[2], 0xfcefa3f8, 9);
    MD5_STEP_G(c, d, a, b, x[7], 0x676f02d9, 14);
    MD5_STEP_G(b, c, d, a, x[12], 0x8d2a4c8a, 20);

    // Up by 3 from 5, modulo 16: 5, 8, 11, 14, then 17 wraps to 1.
    MD5_STEP(MD5_H, a, b, c, d, x[5], 0xfffa3942, 4);
    MD5_STEP(MD5_H, d, a, b, c, x[8], 0x8771f681, 11);
    MD5_STEP(MD5_H, c, d, a, b, x[11], 0x6d9d6122, 16);
    MD5_STEP(MD5_H, b, c, d, a, x[14], 0xfde5380c, 23);
    MD5_STEP(MD5_H, a, b, c, d, x[1], 0xa4beea44, 4);
    MD5_STEP(MD5_H, d, a, b, c, x[4], 0x4bdecfa9, 11);
    MD5_STEP(MD5_H, c, d, a, b, x[7], 0xf6bb4b60, 16);
    MD5_STEP(MD5_H, b, c, d, a, x[10], 0xbebfbc70, 23);
    MD5_STEP(MD5_H, a, b, c, d, x[13], 0x289b7ec6, 4);
    MD5_STEP(MD5_H, d, a, b, c, x[0], 0xeaa127fa, 11);
    MD5_STEP(MD5_H, c, d, a, b, x[3], 0xd4ef3085, 16);
    MD5_STEP(MD5_H, b, c, d, a, x[6], 0x04881d05, 23);
    MD5_STEP(MD5_H, a, b, c, d, x[9], 0xd9d4d039, 4);
    MD5_STEP(MD5_H, d, a, b, c, x[12], 0xe6db99e5, 11);
    MD5_STEP(MD5_H, c, d, a, b, x[15], 0x1fa27cf8, 16);
    MD5_STEP(MD5_H, b, c, d, a, x[2], 0xc4ac5665, 23);

    // Up by 7 from 0, modulo 16: 0, 7, 14, then 21 wraps to 5.
    MD5_STEP(MD5_I, a, b, c, d, x[0], 0xf4292244, 6);
    MD5_STEP(MD5_I, d, a, b, c, x[7], 0x432aff97, 10);
    MD5_STEP(MD5_I, c, d, a, b, x[14], 0xab9423a7, 15);
    MD5_STEP(MD5_I, b, c, d, a, x[5], 0xfc93a039, 21);
    MD5_STEP(MD5_I, a, b, c, d, x[12], 0x655b59c3, 6);
    MD5_STEP(MD5_I, d, a, b, c, x[3], 0x8f0ccc92, 10);
    MD5_STEP(MD5_I, c, d, a, b, x[10], 0xffeff47d, 15);
    MD5_STEP(MD5_I, b, c, d, a, x[1], 0x85845dd1, 21);
    MD5_STEP(MD5_I, a, b, c, d, x[8], 0x6fa87e4f, 6);
    MD5_STEP(MD5_I, d, a, b, c, x[15], 0xfe2ce6e0, 10);
    MD5_STEP(MD5_I, c, d, a, b, x[6], 0xa3014314, 15);
    MD5_STEP(MD5_I, b, c, d, a, x[13], 0x4e0811a1, 21);
    MD5_STEP(MD5_I, a, b, c, d, x[4], 0xf7537e82, 6);
    MD5_STEP(MD5_I, d, a, b, c, x[11], 0xbd3af235, 10);
    MD5_STEP(MD5_I, c, d, a, b, x[2], 0x2ad7d2bb, 15);
    MD5_STEP(MD5_I, b, c, d, a, x[9], 0xeb86d391, 21);

    // Without adding the values from before the block, the steps could be run backwards to recover
    // the earlier state.
    a += aa;
    b += bb;
    c += cc;
    d += dd;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
}

#undef MD5_STEP
#undef MD5_I
#undef MD5_H
#undef MD5_STEP_G
#undef MD5_F

}  // namespace

MD5::MD5() {
  Reset();
}

void MD5::Reset() {
  state_[0] = 0x67452301;
  state_[1] = 0xefcdab89;
  state_[2] = 0x98badcfe;
  state_[3] = 0x10325476;
  count_[0] = count_[1] = 0;
  memset(buffer_, 0, sizeof(buffer_));
  memset(digest_, 0, sizeof(digest_));
  finalized_ = false;
}

void MD5::Update(const void* bytes, size_t count) {
  if (finalized_)
    Reset();
  const uint8_t* input = static_cast<const uint8_t*>(bytes);
  size_t index = (count_[0] >> 3) & 63;  // bytes already waiting in the buffer

  // Both halves are joined so that a carry out of the low word reaches the high one. `index` has
  // to come from the old count: after 3 bytes that is 24 bits, and 24 >> 3 gives 3.
  uint64_t bits =
      (static_cast<uint64_t>(count_[1]) << 32 | count_[0]) + (static_cast<uint64_t>(count) << 3);
  count_[0] = static_cast<uint32_t>(bits);
  count_[1] = static_cast<uint32_t>(bits >> 32);

  if (index != 0) {
    size_t room = 64 - index;
    // When `count` equals `room` the block is complete and must be folded now; the next call would
    // compute index 0 and overwrite it.
    if (count < room) {
      memcpy(buffer_ + index, input, count);
      return;
    }
    memcpy(buffer_ + index, input, room);
    TransformBlocks(state_, buffer_, 1);
    input += room;
    count -= room;
  }
  size_t whole = count / 64;
  if (whole != 0) {
    TransformBlocks(state_, input, whole);
    input += whole * 64;
    count -= whole * 64;
  }
  // The buffer holds nothing pending here, so the tail of at most 63 bytes goes to its start.
  if (count != 0)
    memcpy(buffer_, input, count);
}

void MD5::Finalize() {
  if (finalized_)
    return;
  // The length is saved before padding because Update adds the padding to count_ too.
  uint8_t length[8];
  StoreLittleEndian(count_[0], length);
  StoreLittleEndian(count_[1], length + 4);

  static const uint8_t kPadding[64] = {0x80};
  size_t index = (count_[0] >> 3) & 63;
  // Fills up to 56 bytes modulo 64, leaving 8 for the length. With 3 bytes waiting, `pad` is 53;
  // with 56 waiting the marker byte no longer fits before the length, so `pad` is 64 and a second
  // block follows. The result stays within 1 to 64, so the 0x80 is included and kPadding is long
  // enough.
  size_t pad = index < 56 ? 56 - index : 120 - index;
  Update(kPadding, pad);
  Update(length, 8);

  for (int i = 0; i < 4; ++i)
    StoreLittleEndian(state_[i], digest_ + 4 * i);
  // Set last: with the flag already set, the Update calls above would reset the state.
  finalized_ = true;
}

void MD5::Transform(const uint8_t block[64]) {
  // Changes state_ alone; the block is not added to the length that Finalize appends.
  TransformBlocks(state_, block, 1);
}

std::string MD5::HexDigest() {
  Finalize();
  static const char kHex[] = "0123456789abcdef";
  std::string text(32, '0');
  // High four bits first: a byte 0x4f prints as "4f".
  for (int i = 0; i < 16; ++i) {
    text[2 * i] = kHex[digest_[i] >> 4];
    text[2 * i + 1] = kHex[digest_[i] & 15];
  }
  return text;
}
