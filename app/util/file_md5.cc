#include "app/util/file_md5.h"

#include <memory>
#include <new>

#include "app/util/md5.h"
#include "app/util/utf8_path.h"

namespace FileUtil {
namespace {

// Large reads keep the per-call cost of the file layers small next to the
// hashing; the digest is the same for any piece size.
constexpr std::streamsize kReadPiece = 256 * 1024;

// Bytes from the current position to the end, or -1 when the stream cannot
// tell. The position is restored.
int64_t RemainingBytes(std::ifstream& stream) {
  std::streampos start = stream.tellg();
  if (start == std::streampos(-1)) {
    stream.clear();
    return -1;
  }
  stream.seekg(0, std::ios::end);
  std::streampos end = stream.tellg();
  stream.clear();
  stream.seekg(start);
  if (end == std::streampos(-1) || !stream)
    return -1;
  return static_cast<int64_t>(end - start);
}

bool Hash(std::ifstream& stream, std::string* md5, int32_t* size) {
  if (!stream.is_open())
    return false;
  if (RemainingBytes(stream) > INT32_MAX)
    return false;  // refused before reading a single byte
  if (!stream)
    return false;
  std::unique_ptr<char[]> piece(new (std::nothrow) char[kReadPiece]);
  if (!piece)
    return false;
  MD5 digest;
  int64_t total = 0;
  for (;;) {
    stream.read(piece.get(), kReadPiece);
    std::streamsize got = stream.gcount();
    if (got > 0) {
      total += got;
      if (total > INT32_MAX)
        return false;  // the file grew past the limit while we read it
      digest.Update(piece.get(), static_cast<size_t>(got));
    }
    if (!stream)
      break;
  }
  if (stream.bad())
    return false;  // a read error: the digest would cover only part of the file
  *md5 = digest.HexDigest();
  *size = static_cast<int32_t>(total);
  return true;
}

}  // namespace

bool StreamMd5(std::ifstream& stream, std::string* md5, int32_t* size) {
  md5->clear();
  *size = 0;
  bool ok = Hash(stream, md5, size);
  stream.close();
  if (!ok) {
    md5->clear();
    *size = 0;
  }
  return ok;
}

bool FileMd5Equals(const std::string& path,
                   const std::string& expected,
                   std::string* md5,
                   int32_t* size) {
  md5->clear();
  *size = 0;
  std::wstring wide;
  if (!Utf8ToWidePath(path, &wide))
    return false;
  std::ifstream stream(wide.c_str(), std::ios::in | std::ios::binary);
  if (!stream.is_open())
    return false;
  return StreamMd5(stream, md5, size) && *md5 == expected;
}

}  // namespace FileUtil
