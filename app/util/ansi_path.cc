/*
 * Converts system code page text to UTF-16 in two calls, one to measure and one to fill.
 */
#include "app/util/ansi_path.h"

#include <windows.h>

#include <limits.h>

namespace FileUtil {

bool AnsiToWide(const std::string& narrow, std::wstring* wide) {
  wide->clear();
  if (narrow.empty())
    return true;
  if (narrow.size() > INT_MAX)
    return false;
  int length = static_cast<int>(narrow.size());
  // The explicit length keeps a terminator out of the count, so the string is sized exactly.
  int needed = MultiByteToWideChar(CP_ACP, 0, narrow.data(), length, nullptr, 0);
  if (needed <= 0)
    return false;
  wide->resize(static_cast<size_t>(needed));
  if (MultiByteToWideChar(CP_ACP, 0, narrow.data(), length, &(*wide)[0], needed) != needed) {
    wide->clear();
    return false;
  }
  return true;
}

}  // namespace FileUtil
