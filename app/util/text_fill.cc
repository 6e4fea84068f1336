/*
 * Replaces placeholders in one pass from left to right, copying into a new string, so inserted
 * text is not scanned for further placeholders.
 */
#include "app/util/text_fill.h"

namespace TextFill {

std::wstring ReplaceAll(const std::wstring& text,
                        const std::wstring& from,
                        const std::wstring& to) {
  // An empty `from` would match at `start` without advancing it, and the loop would not end.
  if (from.empty())
    return text;
  std::wstring result;
  size_t start = 0;
  for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, start)) {
    result.append(text, start, at - start);
    result += to;
    start = at + from.size();
  }
  result.append(text, start, std::wstring::npos);
  return result;
}

std::wstring FillOne(const std::wstring& text, const std::wstring& value) {
  std::wstring result;
  bool filled = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'%') {
      result += text[i];
      continue;
    }
    // Tested first so that "%%s" yields a literal "%s" and uses up no value. The compare calls
    // clamp at the end of the text, so a final lone "%" falls through to the plain copy.
    if (text.compare(i, 2, L"%%") == 0) {
      result += L'%';
      ++i;
    } else if (!filled && text.compare(i, 3, L"%ls") == 0) {
      result += value;
      filled = true;
      i += 2;
    } else if (!filled && text.compare(i, 2, L"%s") == 0) {
      result += value;
      filled = true;
      ++i;
    } else {
      result += text[i];
    }
  }
  return result;
}

}  // namespace TextFill
