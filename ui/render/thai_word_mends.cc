#include "ui/render/thai_word_mends.h"

#include <algorithm>
#include <set>

namespace ui {

const std::vector<std::wstring>& ThaiWordsMended() {
  static const std::vector<std::wstring> words = {
      // "ไป ล่วงหน้า" (go ahead, in advance): ICU takes ไปล่ for a word and
      // cuts the syllable ล่วง after its tone mark.
      L"\u0E44\u0E1B|\u0E25\u0E48\u0E27\u0E07|\u0E2B\u0E19\u0E49\u0E32",
  };
  return words;
}

std::vector<size_t> MendThaiWordBreaks(const std::wstring& paragraph,
                                       const std::vector<size_t>& breaks) {
  std::set<size_t> mended(breaks.begin(), breaks.end());
  for (const std::wstring& listed : ThaiWordsMended()) {
    std::wstring word;
    std::vector<size_t> inner;  // where the word's own words meet, in it
    for (wchar_t c : listed) {
      if (c == L'|')
        inner.push_back(word.size());
      else
        word.push_back(c);
    }
    for (size_t at = paragraph.find(word); at != std::wstring::npos;
         at = paragraph.find(word, at + word.size())) {
      mended.erase(mended.upper_bound(at), mended.lower_bound(at + word.size()));
      for (size_t offset : inner)
        mended.insert(at + offset);
    }
  }
  return std::vector<size_t>(mended.begin(), mended.end());
}

}  // namespace ui
