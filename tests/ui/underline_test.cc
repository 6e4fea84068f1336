// A font that asks for an underline gets it drawn under its text, in every
// script the launcher speaks and while the text fades (a link's hover): the
// links of the settings window's about page use the theme's bold underlined
// face at 18 px. An underline is a row of ink running under (nearly) the
// whole text; the same text in the same font without underline has none.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "tests/ui/code_points.h"
#include "tests/ui/render_test_support.h"
#include "ui/core/ui_globals.h"

namespace {

using render_test::PixelAt;
using render_test::RenderTest;
using ui::Rect;

const wchar_t kBoldFace[] = L"Tarnvale Sans CN Bold";
constexpr int kInk = 48;  // alpha that counts as ink

// The longest run of ink in one row, in pixels, and the ink's width.
struct RowInk {
  int longest_run = 0;
  int ink_width = 0;
};

RowInk LongestInkRow(ui::IRenderContext* context) {
  int left = context->GetWidth(), right = 0, longest = 0;
  for (int y = 0; y < context->GetHeight(); ++y) {
    int run = 0;
    for (int x = 0; x < context->GetWidth(); ++x) {
      if (PixelAt(context, x, y).a >= kInk) {
        left = std::min(left, x);
        right = std::max(right, x + 1);
        longest = std::max(longest, ++run);
      } else {
        run = 0;
      }
    }
  }
  return RowInk{longest, std::max(0, right - left)};
}

class UnderlineTest : public RenderTest {
 protected:
  static void SetUpTestSuite() {
    render_test::AddPrivateFonts(std::wstring(TVL_RESOURCE_FONT_DIR) + L"/");
  }

  void SetUp() override {
    RenderTest::SetUp();
    ASSERT_NE(nullptr, ui::UiGlobals::AddFont(L"link", kBoldFace, 18, true, true, false, false));
    ASSERT_NE(nullptr,
              ui::UiGlobals::AddFont(L"link-plain", kBoldFace, 18, true, false, false, false));
  }

  RowInk Draw(const std::wstring& text, const wchar_t* font, uint8_t fade) {
    std::unique_ptr<ui::IRenderContext> context = Context(400, 50);
    context->DrawText(Rect(10, 5, 390, 45), text, 0xFF2060E0, font,
                      DT_SINGLELINE | DT_VCENTER | DT_NOCLIP | DT_END_ELLIPSIS, fade, false);
    return LongestInkRow(context.get());
  }
};

TEST_F(UnderlineTest, UnderlinedFontDrawsItsLineUnderEveryScript) {
  const wchar_t* const texts[] = {
      L"User Agreement",
      L"Polityka prywatno\u015Bci",
      L"\u0E02\u0E49\u0E2D\u0E15\u0E01\u0E25\u0E07\u0E1C\u0E39\u0E49\u0E43\u0E0A\u0E49",
      L"\u7528\u6237\u534F\u8BAE",
      L"\u0627\u062A\u0641\u0627\u0642\u064A\u0629 \u0627\u0644\u0645\u0633\u062A\u062E\u062F\u0645",
  };
  for (const wchar_t* text : texts) {
    // Opaque, and half faded in as a hovered link's colour is.
    for (uint8_t fade : {uint8_t{255}, uint8_t{160}}) {
      SCOPED_TRACE(test::Codes(text) + " fade " + std::to_string(fade));
      const RowInk underlined = Draw(text, L"link", fade);
      const RowInk plain = Draw(text, L"link-plain", fade);
      ASSERT_GT(plain.ink_width, 20) << "no text drawn";
      EXPECT_LT(plain.longest_run * 10, plain.ink_width * 9) << "a row under the text already";
      EXPECT_GE(underlined.longest_run * 10, underlined.ink_width * 9)
          << "no row of ink under the text: longest " << underlined.longest_run << " of "
          << underlined.ink_width;
    }
  }
}

}  // namespace
