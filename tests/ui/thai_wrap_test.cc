// Thai lines break between words. Thai writes no spaces between words, so
// a line may end only where a word ends; the reference is libthai's word
// breaker, run at build time over every paragraph of the Thai language file
// (tools/thaibreaks). Every text is laid out in the bundled face at the
// sizes and widths the windows give from 75 to 200 %, and every line end
// between two Thai characters must be one of libthai's breaks, or fall
// inside a word of libthai's that splits there into words of its own
// dictionary on both sides (a compound such as "ล่วง|หน้า", which ICU's
// dictionary breaks): those are listed, never a line end inside a word.
#include <windows.h>

#include <stdio.h>

#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "json/json.h"
#include "tests/support/json_file.h"
#include "tests/ui/code_points.h"
#include "tests/ui/render_test_support.h"
#include "ui/core/string_util.h"
#include "ui/core/ui_globals.h"
#include "ui/render/gdi_text.h"

namespace {

using render_test::RenderTest;
using render_test::Wide;
using test::Codes;
using ui::Rect;

bool IsThai(wchar_t c) {
  return c >= 0x0E00 && c <= 0x0E7F;
}

class ThaiWrapTest : public RenderTest {
 protected:
  static void SetUpTestSuite() {
    ::AddFontResourceExW((std::wstring(TVL_RESOURCE_FONT_DIR) + L"/SourceHanSansCNRegular.ttf").c_str(),
                         FR_PRIVATE, nullptr);
  }
};

TEST_F(ThaiWrapTest, EveryWrappedThaiLineEndsBetweenWords) {
  Json::Value fixture;
  std::string errors;
  ASSERT_TRUE(test::ReadJsonFile(TVL_THAI_BREAKS, &fixture, &errors)) << errors;
  const Json::Value& texts = fixture["texts"];
  ASSERT_GT(texts.size(), 50u);

  int wrapped = 0;
  std::vector<std::string> faults;
  std::vector<std::string> compounds;
  std::set<std::string> seen;
  for (int scale : {75, 95, 100, 125, 150, 175, 200}) {
    for (int size : {12, 14}) {
      const int pixels = (size * scale + 50) / 100;
      const std::wstring id = L"thai" + std::to_wstring(scale) + L"_" + std::to_wstring(size);
      ASSERT_NE(nullptr, ui::UiGlobals::AddFont(id, L"Tarnvale Sans CN Regular", pixels, false,
                                                false, false, false));
      HFONT smooth = ui::SmoothFont(ui::UiGlobals::GetFont(id)->font);
      ASSERT_NE(nullptr, smooth);
      // The widths of the windows' labels, notes and buttons at 100 %.
      for (int width : {90, 120, 160, 200, 230, 262, 320, 400}) {
        const int scaled = (width * scale + 50) / 100;
        for (const Json::Value& entry : texts) {
          for (const Json::Value& paragraph : entry["paragraphs"]) {
            const std::wstring text = Wide(paragraph["text"].asString());
            std::set<size_t> breaks;
            for (const Json::Value& at : paragraph["breaks"])
              breaks.insert(at.asUInt());
            std::set<size_t> splits;
            for (const Json::Value& at : paragraph["splits"])
              splits.insert(at.asUInt());
            int32_t line_height = 0;
            const std::vector<ui::PlacedLine> lines = ui::LayoutShapedText(
                text, smooth, Rect(0, 0, scaled, 10000), 0, false, 0, &line_height);
            // Where each line ends in the paragraph: the lines are its
            // pieces in order, the spaces at a wrap left out.
            size_t at = 0;
            for (size_t k = 0; k + 1 < lines.size(); ++k) {
              const size_t found = text.find(lines[k].text, at);
              ASSERT_NE(std::wstring::npos, found) << Codes(text);
              at = found + lines[k].text.size();
              ++wrapped;
              if (at > 0 && at < text.size() && IsThai(text[at - 1]) && IsThai(text[at]) &&
                  breaks.count(at) == 0) {
                std::string place = entry["id"].asString() + " at " + std::to_string(at);
                if (!seen.insert(place).second)
                  continue;
                if (splits.count(at)) {
                  compounds.push_back(place + ": [" + Codes(lines[k].text) + "] | [" +
                                      Codes(lines[k + 1].text) + "]");
                } else {
                  faults.push_back(place + " (" + std::to_string(scale) + " %, " +
                                   std::to_string(pixels) + " px, " + std::to_string(scaled) +
                                   " px wide): [" + Codes(lines[k].text) + "] | [" +
                                   Codes(lines[k + 1].text) + "]");
                }
              }
            }
          }
        }
      }
    }
  }
  EXPECT_GT(wrapped, 500);
  printf("%d wrapped lines; %d line ends where libthai does not break:\n", wrapped,
         static_cast<int>(compounds.size()));
  for (const std::string& compound : compounds)
    printf("  %s\n", compound.c_str());
  for (size_t i = 0; i < faults.size() && i < 30; ++i)
    ADD_FAILURE() << faults[i];
  EXPECT_EQ(0u, faults.size());
}

}  // namespace
