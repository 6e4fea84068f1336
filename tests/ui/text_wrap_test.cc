// Wrapping on real fonts: the lines found are those a walk measuring every
// place a line may end, in turn, finds (each line the longest that fits,
// measured as it is drawn), for the texts of the language files in Latin,
// Cyrillic, Arabic, Thai, Chinese and Japanese at the widths of the windows'
// labels; and finding them costs the shaper a paragraph and a few lines a
// line, not a line for every place a line may end: a 1 px font puts a
// thousand such places on a line.
#include <windows.h>

#include <stddef.h>
#include <stdint.h>

#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "json/json.h"
#include "tests/support/json_file.h"
#include "tests/support/short_words.h"
#include "tests/ui/code_points.h"
#include "tests/ui/render_test_support.h"
#include "ui/core/string_util.h"
#include "ui/core/ui_globals.h"
#include "ui/render/cluster_breaks.h"
#include "ui/render/gdi_text.h"
#include "ui/render/line_breaks.h"
#include "ui/render/scoped_gdi.h"
#include "ui/render/shaped_text.h"
#include "ui/render/unicode_bidi.h"

namespace {

using render_test::RenderTest;
using render_test::Wide;
using test::Codes;
using ui::Rect;

const wchar_t kRegularFace[] = L"Tarnvale Sans CN Regular";

class TextWrapTest : public RenderTest {
 protected:
  static void SetUpTestSuite() {
    ::AddFontResourceExW((std::wstring(TVL_RESOURCE_FONT_DIR) + L"/SourceHanSansCNRegular.ttf").c_str(),
                         FR_PRIVATE, nullptr);
  }

  // The named font `id` of `pixels` in the bundled face, as text is drawn
  // with it (SmoothFont).
  static HFONT Smooth(const wchar_t* id, int pixels) {
    HFONT font = ui::UiGlobals::AddFont(id, kRegularFace, pixels, false, false, false, false);
    return font ? ui::SmoothFont(font) : nullptr;
  }
};

// The lines of `paragraph` (no line feed) at `width` as a walk measuring
// every place a line may end, in turn, finds them: a line ends at the last
// place before the first whose line, its hanging spaces left out, measures
// wider, shaped in `dc` with the runs of the whole paragraph as it is
// drawn. False when a piece between two places is too wide for a line of
// its own (cut between clusters, which this walk leaves out).
bool LinesMeasuringEveryPlace(HDC dc,
                              const std::wstring& paragraph,
                              int32_t width,
                              std::vector<std::wstring>* lines) {
  const ui::BidiParagraph bidi(paragraph, ui::FirstStrongIsRightToLeft(paragraph)
                                              ? ui::ParagraphDirection::kRightToLeftFallback
                                              : ui::ParagraphDirection::kLeftToRightFallback);
  std::vector<size_t> ends;
  for (size_t at : ui::LineBreakOpportunities(paragraph)) {
    if (ui::IsClusterBoundary(paragraph, at) && !ui::ClosesLineBefore(paragraph[at]))
      ends.push_back(at);
  }
  ends.push_back(paragraph.size());
  auto visible = [&](size_t start, size_t end) {
    if (end == paragraph.size())
      return end;
    while (end > start && paragraph[end - 1] == L' ')
      --end;
    return end;
  };
  auto fits = [&](size_t start, size_t end) {
    const ui::BidiLine line = bidi.Line(start, end);
    return ui::ShapeLine(dc, line.text, line.runs, 0)->width <= width;
  };
  size_t start = 0;
  while (start < paragraph.size()) {
    size_t fitted = start;
    for (size_t end : ends) {
      if (end <= start)
        continue;
      if (!fits(start, visible(start, end)))
        break;
      fitted = end;
    }
    if (fitted == start)
      return false;
    lines->push_back(paragraph.substr(start, visible(start, fitted) - start));
    start = fitted;
  }
  return true;
}

TEST_F(TextWrapTest, LinesAreTheLongestThatFitAsEveryPlaceMeasuredInTurnFindsThem) {
  Json::Value fixture;
  std::string errors;
  ASSERT_TRUE(test::ReadJsonFile(TVL_SHAPE_FIXTURE, &fixture, &errors)) << errors;
  ui::ScopedMemoryDc dc(::CreateCompatibleDC(nullptr));
  ASSERT_TRUE(dc);
  const std::set<std::string> languages = {"en", "ru", "ar", "th", "zh_CN", "ja"};
  std::set<std::string> compared_languages;
  int compared = 0;
  for (int pixels : {12, 16}) {
    const std::wstring id = L"wrap" + std::to_wstring(pixels);
    HFONT smooth = Smooth(id.c_str(), pixels);
    ASSERT_NE(nullptr, smooth);
    ::SelectObject(dc.get(), smooth);
    for (const Json::Value& entry : fixture["texts"]) {
      const std::string lang = entry["lang"].asString();
      if (languages.count(lang) == 0)
        continue;
      const std::wstring text = Wide(entry["text"].asString());
      if (text.size() < 20 || text.find_first_of(L"\r\n\t") != std::wstring::npos)
        continue;
      // The widths of the windows' notes and labels.
      for (int32_t width : {70, 120, 200, 330}) {
        std::vector<std::wstring> expected;
        if (!LinesMeasuringEveryPlace(dc.get(), text, width, &expected))
          continue;
        int32_t line_height = 0;
        std::vector<std::wstring> found;
        for (const ui::PlacedLine& line : ui::LayoutShapedText(
                 text, smooth, Rect(0, 0, width, 100000), 0, false, 0, &line_height))
          found.push_back(line.text);
        ++compared;
        compared_languages.insert(lang);
        EXPECT_EQ(expected, found) << lang << " " << entry["id"].asString() << " at " << pixels
                                   << " px in " << width << " px: " << Codes(text);
      }
    }
  }
  EXPECT_EQ(languages, compared_languages);
  EXPECT_GT(compared, 200);
}

// A label's text of short words in a 1 px font, measured for its height
// and laid out to be drawn: the shaper shapes the paragraph once and a few
// lines for each line it finds, so twice the text costs about twice the
// shapes, however many places a line may end at.
TEST_F(TextWrapTest, AParagraphCostsTheShaperAFewLinesALine) {
  HFONT smooth = Smooth(L"one_pixel", 1);
  ASSERT_NE(nullptr, smooth);
  HFONT font = ui::UiGlobals::GetFont(L"one_pixel")->font;
  uint32_t salt = 0;
  for (int32_t width : {30, 200, 400}) {
    uint64_t half_cost = 0;
    for (size_t bytes : {2048u, 4096u}) {
      const std::string words = test::ShortWords(bytes, ++salt);
      const std::wstring text(words.begin(), words.end());
      const uint64_t before = ui::ShapedLineCount();
      const Rect measured = ui::MeasureGdiText(text, font, 0, width);
      int32_t line_height = 0;
      const std::vector<ui::PlacedLine> lines = ui::LayoutShapedText(
          text, smooth, Rect(0, 0, width, measured.Height()), 0, false, 0, &line_height);
      const uint64_t cost = ui::ShapedLineCount() - before;
      std::cout << bytes << " bytes in " << width << " px: " << lines.size() << " lines, "
                << cost << " lines shaped\n";
      ASSERT_GE(lines.size(), 2u) << "the text wraps at " << width << " px";
      EXPECT_GE(measured.Height() - 1, static_cast<int32_t>(lines.size()) * line_height);
      EXPECT_LE(cost, 3 * lines.size() + 1) << bytes << " bytes in " << width << " px";
      if (half_cost > 0)
        EXPECT_LE(cost, 2 * half_cost + 2) << bytes << " bytes in " << width << " px";
      half_cost = cost;
    }
  }
}

}  // namespace
