// MD5 digests of whole files, the check behind version maps, downloads and the
// game's start.
//
// Stateless; safe on any thread. Byte counts are signed 32-bit, so files of
// 2 GiB or more are refused rather than given a wrong count.
#pragma once

#include <stdint.h>

#include <fstream>
#include <string>

namespace FileUtil {

// Hashes everything from the current position of `stream` (opened in binary
// mode) to its end. True with the 32 lowercase hexadecimal characters in
// `md5` and the byte count in `size`; false, with `md5` empty and `size` 0,
// when the stream is not open, holds 2 GiB or more, or fails to read. The
// stream is closed in every case.
bool StreamMd5(std::ifstream& stream, std::string* md5, int32_t* size);

// Hashes the file at `path` (UTF-8) into `md5` and `size`.
// True when the file could be hashed and its digest text equals `expected`
// exactly (case-sensitive).
bool FileMd5Equals(const std::string& path,
                   const std::string& expected,
                   std::string* md5,
                   int32_t* size);

}  // namespace FileUtil
