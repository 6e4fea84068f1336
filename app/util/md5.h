// MD5 message digest (RFC 1321), the integrity check behind every version map,
// download verification and resume file of the launcher.
//
// A plain value object: feed bytes with Update, then Finalize (or HexDigest,
// which finalizes on demand). It owns no resources and is not shared between
// threads; each hashing job makes its own.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

class MD5 {
 public:
  MD5();

  // Adds `count` bytes to the message. After Finalize, the next Update starts a
  // new message, so a reused object never mixes a finished digest into a new one.
  void Update(const void* bytes, size_t count);

  // Pads the message, appends its length and stores the digest. A second call
  // does nothing until the next Update.
  void Finalize();

  // The compression function: folds one 64-byte block into the running state.
  void Transform(const uint8_t block[64]);

  // The digest as 32 lowercase hexadecimal characters; finalizes first when
  // needed.
  std::string HexDigest();

  // The 16 digest bytes; valid once finalized.
  const uint8_t* digest() const { return digest_; }
  bool finalized() const { return finalized_; }

 private:
  void Reset();

  uint32_t state_[4];
  uint32_t count_[2];  // message length in bits: low word, high word
  uint8_t buffer_[64];
  uint8_t digest_[16];
  bool finalized_;
};
