// What a file entry of a version map or patch list must look like before the
// launcher trusts it: the digest text and the byte count it will verify a
// download against.
//
// Stateless; safe on any thread.
#pragma once

#include <stdint.h>

#include <string>

namespace VersionMapUtil {

// The MD5 text of empty data, the only digest a file of 0 bytes can have.
constexpr char kEmptyMd5[] = "d41d8cd98f00b204e9800998ecf8427e";

// Exactly 32 lowercase hexadecimal characters.
bool IsMd5Text(const std::string& text);

// A digest text and a size from 0 to 2^31 - 1; size 0 only with kEmptyMd5.
bool IsValidFileEntry(const std::string& md5, int64_t size);

}  // namespace VersionMapUtil
