// Where a paragraph may wrap, by the Unicode line breaking algorithm
// (UAX #14) as ICU's line break iterator implements it: after spaces, after
// hyphens, between Chinese and Japanese characters (never before closing
// punctuation or small kana), and inside Thai, which writes no spaces
// between words, only between the words ICU's Thai dictionary finds (the
// few words it cuts inside a syllable mended by thai_word_mends.h).
// Plain function over UTF-16 text; any thread.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

namespace ui {

// The offsets at which a new line may begin in `paragraph` (no line feed in
// it), ascending, each above 0 and below the paragraph's length. Empty when
// ICU cannot break the text (it is then one unbreakable piece).
std::vector<size_t> LineBreakOpportunities(const std::wstring& paragraph);

}  // namespace ui
