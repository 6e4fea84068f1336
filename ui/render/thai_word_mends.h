// Thai words the dictionary of ICU's line break iterator cuts where no word
// ends, and the breaks that mend them. ICU finds Thai words by a word list
// of its own; a few words the launcher's texts use are read as other words
// that cut a syllable (ICU reads "ไปล่วงหน้า" as ไปล่|วง|หน้า). The launcher
// keeps a short list of such words, each written with the places where its
// own words meet; inside every occurrence of one, only those places stay
// break opportunities. Plain function over UTF-16 text; any thread.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

namespace ui {

// `breaks` (ascending offsets in `paragraph` where a line may begin) with
// the opportunities strictly inside each listed word that occurs in
// `paragraph` replaced by that word's own; every other break kept as it is.
std::vector<size_t> MendThaiWordBreaks(const std::wstring& paragraph,
                                       const std::vector<size_t>& breaks);

// The mended words, each with '|' where its own words meet.
const std::vector<std::wstring>& ThaiWordsMended();

}  // namespace ui
