/*
 * Screens a digest and its byte count by form alone: uppercase hex digits fail, and a zero size
 * must come with the empty-data digest.
 */
#include "app/data/file_entry_rules.h"

namespace VersionMapUtil {

bool IsMd5Text(const std::string& text) {
  if (text.size() != 32)
    return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
      return false;
  }
  return true;
}

bool IsValidFileEntry(const std::string& md5, int64_t size) {
  if (!IsMd5Text(md5) || size < 0 || size > INT32_MAX)
    return false;
  return size != 0 || md5 == kEmptyMd5;
}

}  // namespace VersionMapUtil
