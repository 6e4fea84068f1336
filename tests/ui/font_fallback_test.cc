// Font fallback on real fonts: the launcher's Thai face ("Loma", loaded
// privately from resources/fonts) has no Arabic, so Arabic named in it must
// draw and measure as in Tahoma, not as empty boxes; the fallback font keeps
// the named font's look; text a face covers stays in it (the launcher's
// CJK face covers every language the launcher speaks).
// Ink boxes are compared within a few pixels, never glyph by glyph.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "tests/ui/render_test_support.h"
#include "ui/core/named_fonts.h"
#include "ui/core/ui_globals.h"
#include "ui/render/font_fallback.h"
#include "ui/render/text_effect.h"

namespace {

using render_test::PixelAt;
using render_test::RenderTest;
using ui::Rect;

const wchar_t kCnFace[] = L"Tarnvale Sans CN Regular";
// A face without Arabic.
const wchar_t kThaiFace[] = L"Loma";

// The box of the pixels with ink; empty without any.
Rect InkBox(ui::IRenderContext* context) {
  Rect box(context->GetWidth(), context->GetHeight(), 0, 0);
  for (int y = 0; y < context->GetHeight(); ++y) {
    for (int x = 0; x < context->GetWidth(); ++x) {
      if (PixelAt(context, x, y).a >= 48) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
    }
  }
  return box.IsEmpty() ? Rect() : box;
}

std::wstring FaceOf(HFONT font) {
  LOGFONTW logfont = {};
  ::GetObjectW(font, sizeof(logfont), &logfont);
  return logfont.lfFaceName;
}

class FontFallbackTest : public RenderTest {
 protected:
  static void SetUpTestSuite() {
    render_test::AddPrivateFonts(std::wstring(TVL_RESOURCE_FONT_DIR) + L"/");
  }

  void SetUp() override {
    RenderTest::SetUp();
    // "mid" is Tahoma 20 px; "cn" the same size in the CJK face, "th" in
    // the Thai face; "th-bold" and "mid-bold" the bold twins.
    ASSERT_NE(nullptr, ui::UiGlobals::AddFont(L"cn", kCnFace, 20, false, false, false, false));
    ASSERT_EQ(kCnFace, FaceOf(Named(L"cn").font));
    ASSERT_NE(nullptr, ui::UiGlobals::AddFont(L"th", kThaiFace, 20, false, false, false, false));
    ASSERT_EQ(kThaiFace, FaceOf(Named(L"th").font));
    ASSERT_NE(nullptr,
              ui::UiGlobals::AddFont(L"th-bold", kThaiFace, 20, true, false, false, false));
    ASSERT_NE(nullptr,
              ui::UiGlobals::AddFont(L"mid-bold", L"Tahoma", 20, true, false, false, false));
  }

  static ui::TextFonts Named(const wchar_t* id) {
    const ui::FontEntry* entry = ui::UiGlobals::GetFont(id);
    return ui::TextFonts{entry->font};
  }
};

TEST_F(FontFallbackTest, TextTheFaceLacksDrawsAndMeasuresAsInTahoma) {
  struct Case {
    const wchar_t* text;
    uint32_t flags;
    const char* what;
    const wchar_t* named = L"th";
    const wchar_t* tahoma = L"mid";
  } cases[] = {
      {L"\u0639\u0627\u0645", DT_SINGLELINE | DT_VCENTER | DT_CENTER, "an Arabic word"},
      {L"\u0628 \u0645\u0645\u0645\u0645\u0645\u0645\u0645 2026", DT_SINGLELINE | DT_VCENTER,
       "Arabic with digits"},
      {L"\u0645\u0631\u062d\u0628\u0627 \u0628\u0643 \u0641\u064a \u0627\u0644\u0644\u0639\u0628"
       L"\u0629 \u0627\u0644\u062c\u062f\u064a\u062f\u0629",
       DT_RIGHT | DT_WORDBREAK, "wrapped Arabic"},
      {L"\u0645\u0631\u062d\u0628\u0627", 0, "Arabic, decorated"},
      {L"\u062a\u0623\u0643\u064a\u062f", DT_SINGLELINE | DT_CENTER, "bold Arabic", L"th-bold",
       L"mid-bold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool decorated = c.flags == 0;
    Rect ink[2];
    Rect measured[2];
    const wchar_t* ids[2] = {c.named, c.tahoma};
    for (int i = 0; i < 2; ++i) {
      std::unique_ptr<ui::IRenderContext> context = Context(240, 90);
      if (decorated) {
        ui::TextEffect_GdiPlus effect;
        effect.AddOutline(0xFF000000, 0xFF000000, 2, false);
        context->DrawTextWithEffect(Rect(10, 10, 230, 80), c.text, 0xFFFFFFFF, ids[i],
                                    DT_SINGLELINE, &effect, false);
      } else {
        context->DrawText(Rect(10, 10, 230, 80), c.text, 0xFF3366CC, ids[i], c.flags, 255, false);
      }
      ink[i] = InkBox(context.get());
      measured[i] = context->MeasureText(c.text, ids[i], c.flags, decorated ? -1 : 220);
    }
    ASSERT_FALSE(ink[1].IsEmpty());
    EXPECT_NEAR(ink[1].left, ink[0].left, 3);
    EXPECT_NEAR(ink[1].right, ink[0].right, 3);
    EXPECT_NEAR(ink[1].top, ink[0].top, 3);
    EXPECT_NEAR(ink[1].bottom, ink[0].bottom, 3);
    EXPECT_EQ(measured[1], measured[0]);
  }

  // Polish letters: measured like Tahoma when the face lacks them, else
  // drawn in the face itself; either way every letter has a glyph.
  std::unique_ptr<ui::IRenderContext> context = Context(10, 10);
  const wchar_t kPolish[] = L"\u0179d\u017ab\u0142o \u0142\u0105ki";
  const ui::TextFonts polish = ui::FontsForText(Named(L"cn"), kPolish);
  if (polish.font != Named(L"cn").font) {
    EXPECT_EQ(context->MeasureText(kPolish, L"mid", DT_SINGLELINE, -1),
              context->MeasureText(kPolish, L"cn", DT_SINGLELINE, -1));
  }
  for (wchar_t c : std::wstring(kPolish))
    EXPECT_TRUE(ui::FaceHasGlyph(FaceOf(polish.font), c)) << std::hex << int{c};
}

TEST_F(FontFallbackTest, FallbackKeepsTheLookAndTheOwnFaceStaysWhenItCovers) {
  ASSERT_NE(nullptr,
            ui::UiGlobals::AddFont(L"th-styled", kThaiFace, 17, true, true, true, false));
  const ui::TextFonts named = Named(L"th-styled");

  // Thai, Latin and nothing but marks stay in the named fonts.
  for (const wchar_t* text : {L"\u0e44\u0e17\u0e22", L"Play", L"\u0e44\r\n\u200f"}) {
    const ui::TextFonts same = ui::FontsForText(named, text);
    EXPECT_EQ(named.font, same.font);
  }

  const ui::TextFonts arabic = ui::FontsForText(named, L"\u0639\u0627\u0645");
  ASSERT_NE(nullptr, arabic.font);
  ASSERT_NE(named.font, arabic.font);
  LOGFONTW was = {}, now = {};
  ::GetObjectW(named.font, sizeof(was), &was);
  ::GetObjectW(arabic.font, sizeof(now), &now);
  EXPECT_STREQ(L"Tahoma", now.lfFaceName);
  EXPECT_EQ(was.lfHeight, now.lfHeight);
  EXPECT_EQ(was.lfWeight, now.lfWeight);
  EXPECT_EQ(was.lfItalic, now.lfItalic);
  EXPECT_EQ(was.lfUnderline, now.lfUnderline);

  // Made once: the next text that needs it finds the same fonts.
  const ui::TextFonts again = ui::FontsForText(named, L"\u0645\u0631\u062d\u0628\u0627");
  EXPECT_EQ(arabic.font, again.font);

  // CJK goes to the bundled CJK face.
  EXPECT_EQ(kCnFace, FaceOf(ui::FontsForText(named, L"\u6d4b\u8bd5\u6587\u5b57").font));
}

// Labels of a stretched width measure with a width of 0, which GDI+ takes as
// no bound; right-to-left text (measured through GDI) must take it alike, or
// a centred Arabic title shrinks to one pixel.
TEST_F(FontFallbackTest, ZeroWidthMeasuresUnboundedOnEitherPath) {
  std::unique_ptr<ui::IRenderContext> context = Context(10, 10);
  for (const wchar_t* text :
       {L"\u0625\u0634\u0639\u0627\u0631 \u0627\u0644\u062a\u062d\u062f\u064a\u062b",
        L"UPDATE NOTICE", L"\u6d4b\u8bd5\u6587\u5b57"}) {
    for (uint32_t flags : {static_cast<uint32_t>(DT_SINGLELINE | DT_CENTER), 0u}) {
      const Rect unbounded = context->MeasureText(text, L"cn", flags, -1);
      EXPECT_GT(unbounded.Width(), 40);
      EXPECT_EQ(unbounded, context->MeasureText(text, L"cn", flags, 0)) << flags;
    }
  }
}

}  // namespace
