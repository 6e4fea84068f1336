/*
 * Splits narrow and wide text with one shared template, which scans for the next delimiter and
 * copies the piece before it.
 */
#include "app/util/str_util.h"

namespace StrUtil {
namespace {

template <typename String>
int SplitAt(const String& text, const String& delimiters, std::vector<String>* parts) {
  // Cleared before `text` is read, so `text` must not be an element of `parts`.
  parts->clear();
  if (text.empty() || delimiters.empty())
    return 0;
  size_t start = 0;
  size_t found = text.find_first_of(delimiters, start);
  while (found != String::npos) {
    parts->push_back(text.substr(start, found - start));
    start = found + 1;
    found = text.find_first_of(delimiters, start);
  }
  // "a__b_" split at "_" gives "a", "" and "b": nothing follows the final "_", so nothing is
  // added.
  if (start < text.size())
    parts->push_back(text.substr(start));
  return static_cast<int>(parts->size());
}

}  // namespace

int SplitA(const std::string& text,
           const std::string& delimiters,
           std::vector<std::string>* parts) {
  return SplitAt(text, delimiters, parts);
}

int Split(const std::wstring& text,
          const std::wstring& delimiters,
          std::vector<std::wstring>* parts) {
  return SplitAt(text, delimiters, parts);
}

}  // namespace StrUtil
