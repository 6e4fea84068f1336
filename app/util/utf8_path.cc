/*
 * Converts paths between UTF-8 and UTF-16 with the Windows calls, each in two passes: the first
 * measures, the second fills a buffer of that size. The output is cleared at the start and swapped
 * in at the end, so a failure leaves it empty.
 */
#include "app/util/utf8_path.h"

#include <windows.h>

#include <limits.h>

namespace FileUtil {

bool Utf8ToWidePath(const std::string& utf8, std::wstring* wide) {
  wide->clear();
  if (utf8.empty())
    return true;
  if (utf8.size() > INT_MAX)
    return false;
  const int length = static_cast<int>(utf8.size());
  // With an explicit length no terminating null is counted, so `needed` is exactly the size of the
  // string.
  const int needed =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
  if (needed <= 0)
    return false;
  std::wstring converted(static_cast<size_t>(needed), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, &converted[0],
                          needed) != needed) {
    return false;
  }
  wide->swap(converted);
  return true;
}

bool WideToUtf8Path(const std::wstring& wide, std::string* utf8) {
  utf8->clear();
  if (wide.empty())
    return true;
  // A UTF-16 unit takes at most 3 bytes in UTF-8, so this bound keeps `needed` within an int too.
  if (wide.size() > INT_MAX / 4)
    return false;
  const int length = static_cast<int>(wide.size());
  const int needed = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), length,
                                         nullptr, 0, nullptr, nullptr);
  if (needed <= 0)
    return false;
  std::string converted(static_cast<size_t>(needed), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), length, &converted[0], needed,
                          nullptr, nullptr) != needed) {
    return false;
  }
  utf8->swap(converted);
  return true;
}

}  // namespace FileUtil
