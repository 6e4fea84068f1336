/*
 * Lists where a paragraph may wrap: ICU's line iterator walks the text, the boundaries inside it
 * are collected in ascending order, and MendThaiWordBreaks turns that list into the result.
 */
#include "ui/render/line_breaks.h"

#include <unicode/ubrk.h>

#include <limits>
#include <memory>

#include "ui/render/thai_word_mends.h"

namespace ui {
namespace {

struct BreakIteratorCloser {
  void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};

}  // namespace

std::vector<size_t> LineBreakOpportunities(const std::wstring& paragraph) {
  static_assert(sizeof(wchar_t) == sizeof(UChar), "UTF-16 text is handed to ICU as it is");
  std::vector<size_t> breaks;
  // Text under two units has no inner offset, and ICU takes its length as int32_t.
  if (paragraph.size() < 2 ||
      paragraph.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    return breaks;
  UErrorCode status = U_ZERO_ERROR;
  // The root rules: the launcher's texts break alike in every language.
  std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator(
      ubrk_open(UBRK_LINE, "root", reinterpret_cast<const UChar*>(paragraph.data()),
                static_cast<int32_t>(paragraph.size()), &status));
  if (!iterator || U_FAILURE(status))
    return breaks;
  for (int32_t at = ubrk_next(iterator.get()); at != UBRK_DONE; at = ubrk_next(iterator.get())) {
    // ICU also reports the text's end: "a b" gives 2 and 3, and only 2 is kept.
    if (at > 0 && static_cast<size_t>(at) < paragraph.size())
      breaks.push_back(static_cast<size_t>(at));
  }
  return MendThaiWordBreaks(paragraph, breaks);
}

}  // namespace ui
