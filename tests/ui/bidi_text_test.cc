// Right-to-left text without a device context: the direction of a
// paragraph, the embedding level of every character, and the arithmetic of
// the GDI text path (wrapping, placing lines in their rectangle with the ink
// reaching beyond them, coverage mask to premultiplied ink).
#include <windows.h>

#include <wchar.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/ui/code_points.h"
#include "ui/render/gdi_text.h"
#include "ui/render/unicode_bidi.h"

namespace {

using ui::Rect;

using test::Codes;

TEST(BidiText, DirectionOfCharactersAndParagraphs) {
  struct Case {
    const wchar_t* text;
    bool rtl;
  } cases[] = {
      {L"\u0639\u0627\u0645", true},
      {L"42 % \u0639\u0627\u0645 abc", true},  // digits and signs are not letters
      {L"\u064E\u0639", true},                 // a mark is not a letter either
      {L"abc \u0639\u0627\u0645", false},
      {L"\u4E2D \u0639", false},
      {L"", false},
      {L"12 (%)", false},
      {L"\u05E9\u05DC\u05D5\u05DD", true},  // Hebrew
      {L"\uFEFB", true},                    // lam-alef form
      {L"\uFEFF\u0E01\u4E2D", false},       // BOM, Thai, Chinese
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.rtl, ui::FirstStrongIsRightToLeft(c.text)) << Codes(c.text);
}

TEST(BidiText, EveryCharacterGetsItsEmbeddingLevel) {
  struct Case {
    const wchar_t* text;
    std::vector<int> levels;
  } cases[] = {
      {L"Tarnvale 2", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {L"\u0627\u0628", {1, 1}},
      // right-to-left paragraph: numbers one level up, spaces between
      // right-to-left letters with them
      {L"\u0627 \u0628 12", {1, 1, 1, 1, 2, 2}},
      // a space between left-to-right words inside it stays with them, one
      // between the two directions takes the paragraph's
      {L"\u0627 ab cd \u0628", {1, 1, 2, 2, 2, 2, 2, 1, 1}},
      // left-to-right paragraph: only the Arabic run reads right to left
      {L"ab \u0627\u0628 cd", {0, 0, 0, 1, 1, 0, 0, 0}},
      // a mark takes its letter's level
      {L"\u0628\u064E\u0627", {1, 1, 1}},
      {L"a\u064E", {0, 0}},
      // trailing space takes the paragraph's
      {L"\u0627\u0628 ", {1, 1, 1}},
      {L"", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.levels, ui::BidiParagraph(c.text, ui::ParagraphDirection::kLeftToRightFallback)
                            .LineLevels(0, wcslen(c.text)))
        << Codes(c.text);
}

// An Arabic word of ten letters and one of two, and the two in a paragraph
// that wraps in a line of 100 px at ten pixels a character.
const wchar_t kArabicTen[] =
    L"\u0627\u0628\u062A\u062B\u062C\u062D\u062E\u062F\u0630\u0631";
const wchar_t kArabicTwo[] = L"\u0632\u0633";
const wchar_t kArabicTenAndTwo[] =
    L"\u0627\u0628\u062A\u062B\u062C\u062D\u062E\u062F\u0630\u0631 \u0632\u0633";

// Ten pixels a character: wrapping and placing without a font. The line's
// advances in 1/64 pixel, as a shaper gives them, match.
int32_t TenPerChar(const ui::BidiLine& line) {
  return static_cast<int32_t>(line.text.size()) * 10;
}
std::shared_ptr<const std::vector<int32_t>> TenPerCharAdvances(const ui::BidiLine& line) {
  return std::make_shared<const std::vector<int32_t>>(line.text.size(), 10 * 64);
}

TEST(GdiText, LinesWrapAtSpacesAndCutWordsTooWide) {
  using Lines = std::vector<std::wstring>;
  struct Case {
    const wchar_t* text;
    int32_t width;
    bool single_line;
    Lines lines;
  } cases[] = {
      {L"ab cd ef", 50, false, {L"ab cd", L"ef"}},
      {L"ab cd ef", -1, false, {L"ab cd ef"}},
      {L"ab cd ef", 30, true, {L"ab cd ef"}},
      // a word wider than the line is cut, then wrapping goes on
      {L"abcdefgh ij", 30, false, {L"abc", L"def", L"gh", L"ij"}},
      // line feeds always break, also in a single line; "\r" before one goes
      {L"a\r\nb", 100, true, {L"a", L"b"}},
      {L"a\n\nb", 100, false, {L"a", L"", L"b"}},
      {L"", 100, false, {L""}},
      // not even one character fits: one a line all the same
      {L"abc", 5, false, {L"a", L"b", L"c"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.lines,
              ui::WrapTextLines(c.text, c.width, c.single_line, TenPerChar, TenPerCharAdvances))
        << Codes(c.text) << " in " << c.width;
  }
}

// A text given at run time may be megabytes in one paragraph (a server's
// reply in an error's detail): no piece longer than the bound of the skin's
// texts (4096 UTF-8 bytes) is ever shaped as a paragraph, nothing is lost
// when the text wraps, and a single line shows only its first piece. Pieces
// end after a space when one is within the bound, else between clusters.
TEST(GdiText, LongParagraphsAreShapedInBoundedPieces) {
  const std::wstring words = [] {
    std::wstring text;
    while (text.size() < 20000)
      text += L"word ";
    return text;
  }();
  std::wstring accented;  // an accent on each letter: no cut between them
  while (accented.size() < 9000)
    accented += L"e\u0301";
  std::wstring greek(5000, L'\u03B1');  // two UTF-8 bytes a letter
  struct Case {
    const char* name;
    std::wstring text;
    bool single_line;
  } cases[] = {
      {"words", words, false},
      {"one word", std::wstring(10000, L'x'), false},
      {"accented", accented, false},
      {"two-byte letters", greek, false},
      {"single line", words, true},
  };
  for (const Case& c : cases) {
    size_t longest = 0;
    auto advances = [&](const ui::BidiLine& line) {
      size_t bytes = 0;
      for (wchar_t ch : line.text)
        bytes += ch < 0x80 ? 1 : ch < 0x800 ? 2 : 3;
      longest = std::max(longest, bytes);
      return TenPerCharAdvances(line);
    };
    const std::vector<std::wstring> lines =
        ui::WrapTextLines(c.text, 200000, c.single_line, TenPerChar, advances);
    const std::vector<ui::PlacedLine> placed =
        ui::LayoutTextLines(c.text, Rect(0, 0, 200000, 1000000), c.single_line ? DT_SINGLELINE : 0,
                            false, 10, TenPerChar, advances);
    EXPECT_LE(longest, 4096u) << c.name;
    ASSERT_FALSE(lines.empty()) << c.name;
    EXPECT_EQ(lines.size(), placed.size()) << c.name;
    std::wstring joined;
    for (const std::wstring& line : lines) {
      EXPECT_LE(line.size(), 4096u) << c.name;
      // A cut never leaves an accent without its letter.
      EXPECT_NE(L'\u0301', line[0]) << c.name;
      joined += line;
    }
    if (c.single_line) {
      EXPECT_EQ(1u, lines.size()) << c.name;
      EXPECT_EQ(0u, c.text.find(lines[0])) << c.name;
    } else {
      EXPECT_EQ(c.text, joined) << c.name;
    }
  }
}

TEST(GdiText, ClosingPunctuationNeverBeginsALine) {
  using Lines = std::vector<std::wstring>;
  struct Case {
    const wchar_t* text;
    int32_t width;
    Lines lines;
  } cases[] = {
      // the character before the stop goes down with it
      {L"\u6B63\u5728\u4E0B\u8F7D\u3002", 40, {L"\u6B63\u5728\u4E0B", L"\u8F7D\u3002"}},
      // a run of closing marks stays together behind its character
      {L"\u6B63\u5728\u4E0B\u8F7D\u3002\u300D",
       40,
       {L"\u6B63\u5728\u4E0B", L"\u8F7D\u3002\u300D"}},
      // a comma mid-paragraph; the next cut falls before an ideographic comma
      {L"\u4E2D\u6587\uFF0C\u65E5\u672C\u8A9E\u3001\u30C6\u30B9\u30C8",
       30,
       {L"\u4E2D\u6587\uFF0C", L"\u65E5\u672C", L"\u8A9E\u3001\u30C6", L"\u30B9\u30C8"}},
      // the prolonged sound mark and small kana follow their syllable
      {L"\u30B3\u30FC\u30D2\u30FC", 30, {L"\u30B3\u30FC", L"\u30D2\u30FC"}},
      {L"\u304D\u3063\u3077\u3063", 30, {L"\u304D\u3063", L"\u3077\u3063"}},
      // the line's only character keeps its mark, which overhangs
      {L"\u8F7D\u3002\u6B63", 10, {L"\u8F7D\u3002", L"\u6B63"}},
      // opening brackets may begin a line
      {L"\u6B63\u5728\u300C\u4E0B\u8F7D", 20, {L"\u6B63\u5728", L"\u300C\u4E0B", L"\u8F7D"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.lines,
              ui::WrapTextLines(c.text, c.width, false, TenPerChar, TenPerCharAdvances))
        << Codes(c.text) << " in " << c.width;
  }

  // Every closing mark a Chinese or Japanese text uses, after the same word.
  const std::wstring word = L"\u6B63\u5728\u4E0B\u8F7D";
  for (const wchar_t* mark : {L"\u3002", L"\uFF0C", L"\u3001", L"\u300D", L"\u300F", L"\uFF09",
                              L"\uFF01", L"\uFF1F", L"\uFF1A", L"\uFF1B", L"\u3011", L"\u300B",
                              L"\u3009", L"\u201D", L"\u2019", L"\u2026", L"\u30FB", L"\u3005"}) {
    EXPECT_EQ((Lines{L"\u6B63\u5728\u4E0B", L"\u8F7D" + std::wstring(mark)}),
              ui::WrapTextLines(word + mark, 40, false, TenPerChar, TenPerCharAdvances))
        << Codes(mark);
    EXPECT_TRUE(ui::ClosesLineBefore(mark[0])) << Codes(mark);
  }
  for (wchar_t c : {L'\u6B63', L'\u300C', L'\uFF08', L'\u201C', L'a', L'(', L' '})
    EXPECT_FALSE(ui::ClosesLineBefore(c)) << Codes(std::wstring(1, c));
}

TEST(GdiText, LinesArePlacedAsTheGdiplusFormatPlacesThem) {
  const Rect rect(10, 20, 110, 120);  // 100 x 100
  struct Placed {
    std::wstring text;
    int32_t x, y, width;
    bool rtl = false;
  };
  struct Case {
    const char* name;
    const wchar_t* text;
    uint32_t flags;
    bool line_limit;
    Rect rect;
    std::vector<Placed> lines;
  } cases[] = {
      {"right", L"ab cd ef", DT_RIGHT, false, rect, {{L"ab cd ef", 30, 20, 80}}},
      {"centred block, each line centred",
       L"abcdefghij kl mn",
       DT_CENTER | DT_VCENTER,
       false,
       rect,
       {{L"abcdefghij", 10, 50, 100}, {L"kl mn", 35, 70, 50}}},
      {"single line centred vertically",
       L"ab",
       DT_SINGLELINE | DT_VCENTER,
       false,
       rect,
       {{L"ab", 10, 60, 20}}},
      {"end ellipsis",
       L"abcdefghijkl",
       DT_SINGLELINE | DT_END_ELLIPSIS,
       false,
       rect,
       {{L"abcdefghi\u2026", 10, 20, 100}}},
      {"too wide without ellipsis stays whole",
       L"abcdefghijkl",
       DT_SINGLELINE | DT_RIGHT,
       false,
       rect,
       {{L"abcdefghijkl", -10, 20, 120}}},
      {"line limit keeps whole lines, at the bottom",
       L"ab\ncd\nef",
       DT_BOTTOM,
       true,
       Rect(0, 0, 100, 50),
       {{L"ab", 0, 10, 20}, {L"cd", 0, 30, 20}}},
      {"without line limit all lines",
       L"ab\ncd\nef",
       0,
       false,
       Rect(0, 0, 100, 50),
       {{L"ab", 0, 0, 20}, {L"cd", 0, 20, 20}, {L"ef", 0, 40, 20}}},
      // A right-to-left paragraph aligned left: its block at the left edge,
      // every line ending where its widest does.
      {"right-to-left paragraph aligned left",
       kArabicTenAndTwo,
       0,
       false,
       rect,
       {{kArabicTen, 10, 20, 100, true}, {kArabicTwo, 90, 40, 20, true}}},
      {"right-to-left paragraph aligned right",
       kArabicTenAndTwo,
       DT_RIGHT,
       false,
       rect,
       {{kArabicTen, 10, 20, 100, true}, {kArabicTwo, 90, 40, 20, true}}},
      {"right-to-left paragraph centred",
       kArabicTenAndTwo,
       DT_CENTER,
       false,
       rect,
       {{kArabicTen, 10, 20, 100, true}, {kArabicTwo, 50, 40, 20, true}}},
      {"a narrow block of right-to-left lines stays at the left",
       L"\u0627\u0628\u062A \u062B",
       0,
       false,
       Rect(0, 0, 40, 100),
       {{L"\u0627\u0628\u062A", 0, 0, 30, true}, {L"\u062B", 20, 20, 10, true}}},
      // Each paragraph reads its own way; one without letters as the text.
      {"paragraphs of both directions",
       L"ab cd\n\u0627\u0628 \u062A\u062B\u062C\u062D\u062E\u062F\u0630\u0631\n12",
       0,
       false,
       Rect(0, 0, 80, 100),
       {{L"ab cd", 0, 0, 50, false},
        {L"\u0627\u0628", 60, 20, 20, true},
        {L"\u062A\u062B\u062C\u062D\u062E\u062F\u0630\u0631", 0, 40, 80, true},
        {L"12", 0, 60, 20, false}}},
      {"a paragraph without letters reads as the text's first letter",
       L"\u0627\u0628\n12",
       DT_RIGHT,
       false,
       rect,
       {{L"\u0627\u0628", 90, 20, 20, true}, {L"12", 90, 40, 20, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ui::PlacedLine> placed =
        ui::LayoutTextLines(c.text, c.rect, c.flags, c.line_limit, 20, TenPerChar,
                            TenPerCharAdvances);
    ASSERT_EQ(c.lines.size(), placed.size());
    for (size_t i = 0; i < placed.size(); ++i) {
      EXPECT_EQ(Codes(c.lines[i].text), Codes(placed[i].text)) << "line " << i;
      EXPECT_EQ(c.lines[i].x, placed[i].x) << "line " << i;
      EXPECT_EQ(c.lines[i].y, placed[i].y) << "line " << i;
      EXPECT_EQ(c.lines[i].width, placed[i].width) << "line " << i;
      EXPECT_EQ(c.lines[i].rtl, placed[i].rtl) << "line " << i;
    }
  }
}

TEST(GdiText, InkBeyondTheLinesBelongsToTheAlignedBlock) {
  // A stand-in for the faces' ink: "j" hangs 4 px below its line, "t" rises
  // 3 px above it, other letters stay inside. Lines are 20 px apart, so the
  // overhang of a line with a neighbour on that side reaches into the
  // neighbour's box and counts no more.
  const ui::LineInk ink = [](const ui::BidiLine& line) {
    ui::InkOverhang overhang;
    if (line.text.find(L'j') != std::wstring::npos)
      overhang.below = 4;
    if (line.text.find(L't') != std::wstring::npos)
      overhang.above = 3;
    return overhang;
  };
  struct Block {
    std::vector<std::wstring> lines;
    int32_t above, below;
  } blocks[] = {
      {{L"ab"}, 0, 0},
      {{L"aj"}, 0, 4},
      {{L"at", L"aj"}, 3, 4},
      {{L"aj", L"ab"}, 0, 0},
      {{L"ab", L"at"}, 0, 0},
  };
  for (const Block& b : blocks) {
    std::vector<ui::BidiLine> lines;
    for (const std::wstring& text : b.lines)
      lines.push_back({text, {}});
    const ui::InkOverhang overhang = ui::BlockInkOverhang(lines, 20, ink);
    EXPECT_EQ(b.above, overhang.above) << Codes(b.lines[0]);
    EXPECT_EQ(b.below, overhang.below) << Codes(b.lines[0]);
  }
  EXPECT_EQ(0, ui::BlockInkOverhang({ui::BidiLine{L"aj", {}}}, 20, nullptr).below) << "no ink measure";

  // Placed in a 30 px box: the block with its ink is aligned, the lines
  // inside it; a text whose ink stays inside sits where it always did.
  const Rect box(0, 10, 100, 40);
  struct Case {
    const wchar_t* text;
    uint32_t flags;
    int32_t y;
  } cases[] = {
      {L"ab", DT_SINGLELINE, 10},
      {L"ab", DT_SINGLELINE | DT_VCENTER, 15},
      {L"ab", DT_SINGLELINE | DT_BOTTOM, 20},
      {L"aj", DT_SINGLELINE, 10},
      {L"aj", DT_SINGLELINE | DT_VCENTER, 13},
      {L"aj", DT_SINGLELINE | DT_BOTTOM, 16},
      {L"at", DT_SINGLELINE, 13},
      {L"at", DT_SINGLELINE | DT_VCENTER, 16},
      {L"at", DT_SINGLELINE | DT_BOTTOM, 20},
  };
  for (const Case& c : cases) {
    const std::vector<ui::PlacedLine> placed =
        ui::LayoutTextLines(c.text, box, c.flags, false, 20, TenPerChar, TenPerCharAdvances,
                            ink);
    ASSERT_EQ(1u, placed.size());
    EXPECT_EQ(c.y, placed[0].y) << Codes(c.text) << " flags " << c.flags;
  }
}

TEST(GdiText, BlocksAlignVertically) {
  const Rect rect(0, 10, 100, 110);
  EXPECT_EQ(10, ui::AlignedTextTop(rect, 30, 0));
  EXPECT_EQ(45, ui::AlignedTextTop(rect, 30, DT_VCENTER));
  EXPECT_EQ(44, ui::AlignedTextTop(rect, 31, DT_VCENTER | DT_BOTTOM));
  EXPECT_EQ(80, ui::AlignedTextTop(rect, 30, DT_BOTTOM));
  EXPECT_EQ(-10, ui::AlignedTextTop(rect, 140, DT_VCENTER));  // taller text overhangs both ways
}

TEST(GdiText, CoverageBecomesPremultipliedInk) {
  EXPECT_EQ(0, ui::MaskCoverage(0, 0, 0));
  EXPECT_EQ(200, ui::MaskCoverage(200, 200, 200));
  EXPECT_EQ(180, ui::MaskCoverage(10, 180, 40));  // the brightest channel
  struct Case {
    uint8_t coverage;
    uint32_t argb;
    uint32_t ink;
  } cases[] = {
      {255, 0xFF3366CC, 0xFF3366CC},  // full cover of an opaque colour is the colour
      {0, 0xFF3366CC, 0x00000000},
      {128, 0xFFFFFFFF, 0x80808080},
      // alpha = round(255 * 128 / 255) = 128; red 0x33 * 128 / 255 = 25.6 -> 26
      {128, 0xFF336699, 0x801A334D},
      // a faded colour: alpha 0x80 at full cover, colour premultiplied by it
      {255, 0x80FF0000, 0x80800000},
      // half cover of half alpha: 128 * 128 / 255 = 64.25 -> 64, red 255 * 64 / 255
      {128, 0x80FF0000, 0x40400000},
      {255, 0x00FFFFFF, 0x00000000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.ink, ui::TextInkPixel(c.coverage, c.argb))
        << std::hex << c.argb << " at " << std::dec << int{c.coverage};
  }
}

}  // namespace
