// The face a text is drawn in, chosen over a made-up glyph table: the own
// face while it has every glyph, the first complete fallback, the fullest
// one when none is complete, and the characters that need no glyph.
#include "ui/render/font_face_choice.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

struct Range {
  const wchar_t* face;
  wchar_t first, last;
};

// "Own" has ASCII and CJK, "Tahoma" ASCII, Latin Extended-A and Arabic,
// "Loma" ASCII and Thai; "Empty" nothing.
const Range kGlyphs[] = {
    {L"Own", 0x20, 0x7E},      {L"Own", 0x4E00, 0x9FFF},  {L"Tahoma", 0x20, 0x7E},
    {L"Tahoma", 0x100, 0x17F}, {L"Tahoma", 0x600, 0x6FF}, {L"Loma", 0x20, 0x7E},
    {L"Loma", 0xE00, 0xE7F},
};

bool TableHasGlyph(const std::wstring& face, wchar_t c) {
  for (const Range& r : kGlyphs) {
    if (face == r.face && c >= r.first && c <= r.last)
      return true;
  }
  return false;
}

TEST(FontFaceChoiceTest, PicksTheFirstFaceWithEveryGlyphElseTheFullest) {
  const std::vector<std::wstring> faces = {L"Own", L"Empty", L"Tahoma", L"Loma"};
  struct Case {
    const wchar_t* text;
    const wchar_t* face;
    const char* why;
  } cases[] = {
      {L"", L"Own", "nothing to draw"},
      {L"Play now", L"Own", "ASCII"},
      {L"\u6d4b\u8bd5 OK", L"Own", "CJK and Latin in the own face"},
      {L"\u6d4b\r\n\t\u8bd5\u200f\u200d\ufeff", L"Own", "breaks and marks need no glyph"},
      {L"\u0639\u0627\u0645 2024", L"Tahoma", "Arabic with digits"},
      {L"\u0179d\u017ab\u0142o", L"Tahoma", "Polish"},
      {L"\u0e44\u0e17\u0e22", L"Loma", "Thai skips the faces before"},
      // None has all: Tahoma has the three Arabic letters and the space,
      // Loma two Thai letters and the space.
      {L"\u0639\u0627\u0645 \u0e44\u0e17", L"Tahoma", "the fullest"},
      {L"\u0639\u0627 \u0e44\u0e17", L"Tahoma", "a tie goes to the earlier"},
      {L"\u0e44\u0e17\u0e22 \u0639", L"Loma", "the fullest, later in the list"},
      {L"\U0001F600\u0639", L"Tahoma", "no face is asked about a surrogate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.face, ui::ChooseTextFace(c.text, faces, TableHasGlyph));
  }
  EXPECT_EQ(L"", ui::ChooseTextFace(L"abc", {}, TableHasGlyph));
}

TEST(FontFaceChoiceTest, OnlyTextBeyondAsciiIsLookedAtAndListsStartWithTheOwnFace) {
  EXPECT_FALSE(ui::MayNeedFallback(L""));
  EXPECT_FALSE(ui::MayNeedFallback(L"C:\\Games\\Tarnvale 1.2 (x64)\r\n"));
  EXPECT_TRUE(ui::MayNeedFallback(L"caf\u00e9"));
  EXPECT_TRUE(ui::MayNeedFallback(L"\u6d4b"));

  const std::vector<std::wstring> cn = ui::FallbackFaces(L"Tarnvale Sans CN Regular");
  ASSERT_GE(cn.size(), 3u);
  EXPECT_EQ(L"Tarnvale Sans CN Regular", cn[0]);
  EXPECT_EQ(L"Tahoma", cn[1]);
  EXPECT_EQ(L"Loma", cn[2]);
  EXPECT_EQ(1, std::count(cn.begin(), cn.end(), L"Tarnvale Sans CN Regular"));
  // The own face is never tried twice, whatever its case.
  const std::vector<std::wstring> tahoma = ui::FallbackFaces(L"tahoma");
  EXPECT_EQ(L"tahoma", tahoma[0]);
  EXPECT_EQ(0, std::count(tahoma.begin(), tahoma.end(), L"Tahoma"));
  EXPECT_EQ(L"Loma", tahoma[1]);
}

}  // namespace
