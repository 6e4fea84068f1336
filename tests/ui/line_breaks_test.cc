// Where lines may break: ICU's line break iterator with the launcher's
// mends for the Thai words ICU's dictionary cuts inside a syllable. Plain
// functions, no device context.

#include <stddef.h>

#include <algorithm>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/ui/code_points.h"
#include "ui/render/line_breaks.h"
#include "ui/render/thai_word_mends.h"

namespace {

using Breaks = std::vector<size_t>;
using test::Codes;

// ถัดไปล่วงหน้า: ถัด ไป ล่วง หน้า ("next, in advance"), its words at 3, 5, 9.
const wchar_t kNextInAdvance[] = L"\u0E16\u0E31\u0E14\u0E44\u0E1B\u0E25\u0E48\u0E27\u0E07\u0E2B\u0E19\u0E49\u0E32";
const wchar_t kInAdvance[] = L"\u0E44\u0E1B\u0E25\u0E48\u0E27\u0E07\u0E2B\u0E19\u0E49\u0E32";

struct MendCase {
  const char* name;
  std::wstring text;
  Breaks found;   // as a dictionary found them
  Breaks mended;  // after the mend
};

TEST(ThaiWordMendsTest, OnlyTheListedWordsOwnBreaksStayInsideIt) {
  const MendCase cases[] = {
      // The cut after the tone mark (7) goes, the word's own place (5) comes.
      {"cut inside a syllable", kNextInAdvance, {3, 7, 9}, {3, 5, 9}},
      // Each occurrence, the space between them and the break after it kept.
      {"twice", std::wstring(kInAdvance) + L" " + kInAdvance, {4, 6, 11, 15, 17}, {2, 6, 11, 13, 17}},
      // At the paragraph's end and start, nothing found inside.
      {"alone", kInAdvance, {}, {2, 6}},
      // การอัปเดต and Latin text: nothing listed, nothing changed.
      {"other Thai", L"\u0E01\u0E32\u0E23\u0E2D\u0E31\u0E1B\u0E40\u0E14\u0E15", {3}, {3}},
      {"Latin", L"go in advance", {3, 6}, {3, 6}},
      // A part of the word only is not the word.
      {"part of the word", L"\u0E44\u0E1B\u0E25\u0E48\u0E27", {2, 4}, {2, 4}},
  };
  for (const MendCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.mended, ui::MendThaiWordBreaks(c.text, c.found)) << Codes(c.text);
  }
}

// Every mended word is Thai with its words marked, and ICU's own iterator,
// mended, breaks the launcher's text only where its words meet: the
// pre-download window's title "ดาวน์โหลดอัปเดตถัดไปล่วงหน้า" never between
// ล่ and วง.
TEST(ThaiWordMendsTest, TheLineBreakerNoLongerCutsAListedWord) {
  for (const std::wstring& word : ui::ThaiWordsMended()) {
    std::wstring plain;
    Breaks inner;
    for (wchar_t c : word) {
      if (c == L'|') {
        inner.push_back(plain.size());
        continue;
      }
      EXPECT_TRUE(c >= 0x0E00 && c <= 0x0E7F) << Codes(word);
      plain.push_back(c);
    }
    ASSERT_FALSE(inner.empty()) << Codes(word);
    const std::wstring text = L"\u0E14\u0E32\u0E27\u0E19\u0E4C" + plain + L"\u0E14\u0E32\u0E27";
    for (size_t at : ui::LineBreakOpportunities(text)) {
      if (at > 5 && at < 5 + plain.size()) {
        EXPECT_NE(inner.end(), std::find(inner.begin(), inner.end(), at - 5))
            << "a break inside " << Codes(plain) << " at " << at - 5;
      }
    }
  }
  const std::wstring title =
      L"\u0E14\u0E32\u0E27\u0E19\u0E4C\u0E42\u0E2B\u0E25\u0E14\u0E2D\u0E31\u0E1B\u0E40\u0E14\u0E15" +
      std::wstring(kNextInAdvance);
  const Breaks breaks = ui::LineBreakOpportunities(title);
  EXPECT_EQ(breaks.end(), std::find(breaks.begin(), breaks.end(), 22u)) << "ล่|วง";
  EXPECT_NE(breaks.end(), std::find(breaks.begin(), breaks.end(), 24u)) << "ล่วง|หน้า";
  EXPECT_NE(breaks.end(), std::find(breaks.begin(), breaks.end(), 9u)) << "ดาวน์โหลด|อัปเดต";
}

}  // namespace
