/*
 * Joins a base and a path with a slash where the base lacks one, and percent-encodes file paths
 * byte by byte. JoinFileUrl encodes only the relative path.
 */
#include "update/download/join_url.h"

namespace {

bool IsKeptAsIs(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '/';
}

}  // namespace

std::string JoinUrl(const std::string& base, const std::string& path) {
  if (base.empty())
    return path;
  if (base.back() == '/')
    return base + path;
  return base + "/" + path;
}

std::string PercentEncodePath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(path.size());
  for (char byte : path) {
    // Unsigned, so that the shift below gives 0 to 15 for bytes above 0x7F too.
    const unsigned char c = static_cast<unsigned char>(byte);
    if (IsKeptAsIs(c)) {
      encoded.push_back(byte);
    } else {
      // A blank (0x20) becomes "%20" and the UTF-8 bytes C3 A9 become "%C3%A9". An already encoded
      // path must not come here: its "%" would turn into "%25".
      encoded.push_back('%');
      encoded.push_back(kHex[c >> 4]);
      encoded.push_back(kHex[c & 0x0F]);
    }
  }
  return encoded;
}

std::string JoinFileUrl(const std::string& base, const std::string& relative_path) {
  return JoinUrl(base, PercentEncodePath(relative_path));
}
