// The GDI/GDI+ render context on real memory DCs and DIBs: sizes, the alpha
// passes around GDI drawing, fills with fade, window origin and clips, text
// measuring and drawing with the faces of Wine's prefix, and nine-grid
// images through both GDI and GDI+. Pixels are probed with ±2 per channel;
// glyph pixels are never compared.
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/gdi_objects.h"
#include "tests/support/process_memory.h"
#include "tests/ui/render_test_support.h"
#include "ui/core/dpi_manager.h"
#include "ui/core/image_info.h"
#include "ui/core/ui_globals.h"
#include "ui/render/resized_pieces.h"
#include "ui/render/text_effect.h"

namespace {

using render_test::Bgra;
using render_test::FixtureDib;
using render_test::Near;
using render_test::PixelAt;
using render_test::RenderTest;
using ui::Rect;

namespace G = Gdiplus::DllExports;

// Whether any pixel of `area` has a non-zero byte.
bool AnyInk(ui::IRenderContext* context, const Rect& area) {
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const Bgra p = PixelAt(context, x, y);
      if (p.a || p.r || p.g || p.b)
        return true;
    }
  }
  return false;
}

class RenderContextTest : public RenderTest {};

TEST_F(RenderContextTest, ResizeCloneAndDetach) {
  std::unique_ptr<ui::IRenderContext> context = factory_.CreateRenderContext();
  EXPECT_EQ(nullptr, context->GetBits());
  EXPECT_EQ(nullptr, context->DetachBitmap());  // nothing was ever selected
  EXPECT_TRUE(context->Resize(8, 4));
  EXPECT_EQ(8, context->GetWidth());
  EXPECT_EQ(4, context->GetHeight());
  context->Clear();
  context->DrawColor(Rect(0, 0, 8, 4), 0xFF102030u, 255);
  EXPECT_TRUE(Near(PixelAt(context.get(), 7, 3), {0x30, 0x20, 0x10, 0xFF}));

  // The same size: false, and the pixels stay.
  EXPECT_FALSE(context->Resize(8, 4));
  EXPECT_TRUE(Near(PixelAt(context.get(), 7, 3), {0x30, 0x20, 0x10, 0xFF}));

  std::unique_ptr<ui::IRenderContext> copy = context->Clone();
  EXPECT_EQ(8, copy->GetWidth());
  EXPECT_TRUE(Near(PixelAt(copy.get(), 0, 0), {0x30, 0x20, 0x10, 0xFF}));

  // A new size gives a new DIB; a non-positive one leaves none.
  EXPECT_TRUE(context->Resize(3, 3));
  EXPECT_EQ(3, context->GetWidth());
  EXPECT_FALSE(context->Resize(0, 5));
  EXPECT_EQ(nullptr, context->GetBits());
  EXPECT_EQ(0, context->GetWidth());
  EXPECT_FALSE(context->Resize(-4, 5));

  HBITMAP detached = copy->DetachBitmap();
  ASSERT_NE(nullptr, detached);
  EXPECT_EQ(0, copy->GetWidth());
  EXPECT_EQ(nullptr, copy->GetBits());
  BITMAP described = {};
  ASSERT_EQ(static_cast<int>(sizeof(described)),
            GetObjectW(detached, sizeof(described), &described));
  EXPECT_EQ(8, described.bmWidth);
  DeleteObject(detached);
  EXPECT_TRUE(copy->Resize(2, 2));  // usable again after the detach
}

TEST_F(RenderContextTest, ClearAlphaAndRestoreAlphaLeaveTheExactBytes) {
  std::unique_ptr<ui::IRenderContext> context = Context(6, 6);
  uint8_t* bits = context->GetBits();
  for (int i = 0; i < 6 * 6; ++i) {
    bits[i * 4 + 0] = 1;
    bits[i * 4 + 1] = 2;
    bits[i * 4 + 2] = 3;
    bits[i * 4 + 3] = 77;
  }
  // Partly outside: only the inside part, all four bytes.
  context->ClearAlpha(Rect(-3, -3, 2, 2), 0);
  EXPECT_TRUE(Near(PixelAt(context.get(), 1, 1), {0, 0, 0, 0}, 0));
  EXPECT_TRUE(Near(PixelAt(context.get(), 2, 1), {1, 2, 3, 77}, 0));
  context->ClearAlpha(Rect(4, 4, 99, 99), 10);
  EXPECT_TRUE(Near(PixelAt(context.get(), 5, 5), {10, 10, 10, 10}, 0));
  context->ClearAlpha(Rect(3, 3, 3, 9), 55);  // empty
  EXPECT_TRUE(Near(PixelAt(context.get(), 3, 3), {1, 2, 3, 77}, 0));

  // Padding 2 on every side: the cross is x in [2, 4) or y in [2, 4); the four
  // 2 x 2 corners keep their alpha. Marker 10: alpha 10 -> 0, the rest 255.
  context->RestoreAlpha(Rect(0, 0, 6, 6), Rect(2, 2, 2, 2), 10);
  struct Probe {
    int x, y;
    Bgra expected;
  } probes[] = {
      {0, 0, {0, 0, 0, 0}},     {1, 1, {0, 0, 0, 0}},      // corner: untouched
      {5, 5, {10, 10, 10, 10}}, {4, 4, {10, 10, 10, 10}},  // corner: untouched
      {0, 2, {1, 2, 3, 255}},   {2, 0, {1, 2, 3, 255}},    // cross: opaque
      {3, 3, {1, 2, 3, 255}},   {5, 3, {1, 2, 3, 255}},   {5, 0, {1, 2, 3, 77}},  // corner
  };
  for (const Probe& p : probes) {
    EXPECT_TRUE(Near(PixelAt(context.get(), p.x, p.y), p.expected, 0)) << p.x << "," << p.y;
  }
  // In the cross, a surviving marker becomes transparent; colour stays.
  context->ClearAlpha(Rect(2, 4, 4, 6), 10);
  context->RestoreAlpha(Rect(0, 0, 6, 6), Rect(2, 2, 2, 2), 10);
  EXPECT_TRUE(Near(PixelAt(context.get(), 3, 5), {10, 10, 10, 0}, 0));
  // Marker 0: every pixel of the cross opaque, even one whose alpha is 0.
  context->RestoreAlpha(Rect(0, 0, 6, 6), Rect(2, 2, 2, 2), 0);
  EXPECT_TRUE(Near(PixelAt(context.get(), 3, 5), {10, 10, 10, 255}, 0));
  EXPECT_TRUE(Near(PixelAt(context.get(), 0, 0), {0, 0, 0, 0}, 0));
}

TEST_F(RenderContextTest, DrawColorAppliesTheFadeToAlpha) {
  struct Case {
    uint32_t color;
    uint8_t fade;
    int alpha;
  } cases[] = {{0x55FFFFFFu, 147, 48},
               {0xFFFFFFFFu, 128, 128},
               {0xFFFFFFFFu, 255, 255},
               {0x80FFFFFFu, 255, 128}};
  for (const Case& c : cases) {
    std::unique_ptr<ui::IRenderContext> context = Context(4, 4);
    context->DrawColor(Rect(0, 0, 4, 4), c.color, c.fade);
    // White over transparent black leaves premultiplied white: every channel
    // equals the alpha written.
    EXPECT_TRUE(Near(PixelAt(context.get(), 2, 2), {c.alpha, c.alpha, c.alpha, c.alpha}))
        << std::hex << c.color << " fade " << std::dec << +c.fade;
  }
  // Alpha exact for the case the two roundings disagree on.
  std::unique_ptr<ui::IRenderContext> context = Context(4, 4);
  context->DrawColor(Rect(0, 0, 4, 4), 0x55FFFFFFu, 147);
  EXPECT_EQ(48, PixelAt(context.get(), 1, 1).a);

  // Named colours: the registry's value; an unknown name is 0 (transparent);
  // an empty name draws nothing.
  context = Context(4, 4);
  context->DrawColor(Rect(0, 0, 2, 4), std::wstring(L"accent"), 255);
  context->DrawColor(Rect(2, 0, 4, 4), std::wstring(L"no such colour"), 255);
  context->DrawColor(Rect(2, 0, 4, 4), std::wstring(), 255);
  EXPECT_TRUE(Near(PixelAt(context.get(), 0, 0), {0xCC, 0x66, 0x33, 0xFF}));
  EXPECT_TRUE(Near(PixelAt(context.get(), 3, 3), {0, 0, 0, 0}, 0));
}

TEST_F(RenderContextTest, WindowOriginAndClipsAreHonoured) {
  std::unique_ptr<ui::IRenderContext> context = Context(40, 40);
  const ui::Point previous = context->SetWindowOrg({10, 10});
  EXPECT_EQ(0, previous.x);
  const ui::Point before_offset = context->OffsetWindowOrg({5, 0});
  EXPECT_EQ(10, before_offset.x);
  EXPECT_EQ(15, context->GetWindowOrg().x);
  EXPECT_EQ(10, context->GetWindowOrg().y);
  // Logical (15, 10)-(25, 20) is device (0, 0)-(10, 10).
  context->DrawColor(Rect(15, 10, 25, 20), 0xFF0000FFu, 255);
  EXPECT_TRUE(Near(PixelAt(context.get(), 0, 0), {0xFF, 0, 0, 0xFF}));
  EXPECT_TRUE(Near(PixelAt(context.get(), 9, 9), {0xFF, 0, 0, 0xFF}));
  EXPECT_TRUE(Near(PixelAt(context.get(), 10, 10), {0, 0, 0, 0}, 0));

  // A clip in logical coordinates: device (10, 10)-(20, 20). Clips nest.
  context->SetClip(Rect(25, 20, 35, 30));
  context->SetClip(Rect(30, 20, 45, 35));  // device (15, 10)-(30, 25): narrows to x >= 15
  context->DrawColor(Rect(0, 0, 100, 100), 0xFF00FF00u, 255);
  EXPECT_TRUE(Near(PixelAt(context.get(), 17, 12), {0, 0xFF, 0, 0xFF}));
  EXPECT_TRUE(Near(PixelAt(context.get(), 12, 12), {0, 0, 0, 0}, 0));  // outside the inner
  EXPECT_TRUE(Near(PixelAt(context.get(), 25, 12), {0, 0, 0, 0}, 0));  // outside the outer
  context->ClearClip();
  context->DrawColor(Rect(0, 0, 100, 100), 0xFFFF0000u, 255);
  EXPECT_TRUE(Near(PixelAt(context.get(), 12, 12), {0, 0, 0xFF, 0xFF}));  // outer clip again
  EXPECT_TRUE(Near(PixelAt(context.get(), 25, 12), {0, 0, 0, 0}, 0));
  context->ClearClip();
  context->SetWindowOrg({0, 0});
  context->Clear();

  // A round clip cuts the corners of its rectangle.
  context->SetRoundClip(Rect(0, 0, 30, 30), 20, 20);
  context->DrawColor(Rect(0, 0, 40, 40), 0xFFFFFFFFu, 255);
  context->ClearClip();
  EXPECT_TRUE(Near(PixelAt(context.get(), 0, 0), {0, 0, 0, 0}, 0));
  EXPECT_TRUE(Near(PixelAt(context.get(), 15, 15), {255, 255, 255, 255}));
  EXPECT_TRUE(Near(PixelAt(context.get(), 15, 0), {255, 255, 255, 255}));
  EXPECT_TRUE(Near(PixelAt(context.get(), 35, 35), {0, 0, 0, 0}, 0));

  // Save and Restore bracket a clip too.
  context->Clear();
  const int saved = context->Save();
  EXPECT_GT(saved, 0);
  ui::GdiClip().CreateClip(context->GetDC(), Rect(0, 0, 5, 5));
  context->Restore();
  context->DrawColor(Rect(0, 0, 40, 40), 0xFFFFFFFFu, 255);
  EXPECT_TRUE(Near(PixelAt(context.get(), 20, 20), {255, 255, 255, 255}));
}

TEST_F(RenderContextTest, TahomaFromTheWinePrefixIsTheFaceTextUses) {
  // Under Wine a missing face is replaced silently: assert what GDI chose,
  // for the named font text is drawn with and for one made here.
  auto chosen_face = [](HFONT font) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    SelectObject(dc, old);
    DeleteDC(dc);
    return std::wstring(face);
  };
  EXPECT_EQ(L"Tahoma", ui::UiGlobals::GetFont(L"text")->face);
  EXPECT_EQ(L"Tahoma", chosen_face(ui::UiGlobals::GetFont(L"text")->font));
  LOGFONTW lf = {};
  lf.lfHeight = -14;
  wcscpy(lf.lfFaceName, L"Tahoma");
  HFONT font = CreateFontIndirectW(&lf);
  EXPECT_EQ(L"Tahoma", chosen_face(font));
  DeleteObject(font);
}

TEST_F(RenderContextTest, TextIsDrawnInsideItsRectangleAndMeasuredByLength) {
  std::unique_ptr<ui::IRenderContext> context = Context(200, 60);
  context->DrawText(Rect(10, 10, 190, 40), L"Tarnvale", 0xFFFFFFFFu, L"text", DT_SINGLELINE, 255,
                    false);
  EXPECT_TRUE(AnyInk(context.get(), Rect(10, 10, 190, 40)));
  EXPECT_FALSE(AnyInk(context.get(), Rect(0, 41, 200, 60)));
  // The framework's switch (the command line's text option) chooses smoothed
  // text, whose edges have intermediate values, or plain text, every pixel
  // inked fully or not at all; full coverage leaves the colour's own alpha
  // either way. Latin and an Arabic word whose dots GDI would cut (filled
  // from their outlines), in the bundled face.
  const bool was_smooth = ui::g_textAntiAlias;
  render_test::AddPrivateFonts(std::wstring(TVL_RESOURCE_FONT_DIR) + L"/");
  ASSERT_NE(nullptr, ui::UiGlobals::AddFont(L"bundled", L"Tarnvale Sans CN Regular", 28, false,
                                            false, false, false));
  for (bool anti_alias : {false, true}) {
    ui::g_textAntiAlias = anti_alias;
    for (const wchar_t* text : {L"HHHH", L"\x0641\x064A"}) {
      SCOPED_TRACE(testing::Message() << "anti-alias " << anti_alias << ", text " << text[0]);
      std::unique_ptr<ui::IRenderContext> probe = Context(200, 60);
      probe->DrawText(Rect(0, 0, 200, 60), text, 0xFFFFFFFFu, L"bundled", DT_SINGLELINE, 255,
                      false);
      int most_opaque = 0;
      int partial = 0;
      int inked = 0;
      for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 200; ++x) {
          const int a = PixelAt(probe.get(), x, y).a;
          most_opaque = std::max(most_opaque, a);
          partial += a > 0 && a < 255 ? 1 : 0;
          inked += a > 0 ? 1 : 0;
        }
      }
      EXPECT_EQ(255, most_opaque);
      if (anti_alias)
        EXPECT_GT(partial, 0);
      else
        EXPECT_EQ(0, partial) << "of " << inked << " inked pixels";
      // Measured as drawn: plain glyphs may step differently.
      const Rect measured = probe->MeasureText(text, L"bundled", DT_SINGLELINE, -1);
      int right = 0;
      for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 200; ++x) {
          if (PixelAt(probe.get(), x, y).a > 0)
            right = std::max(right, x + 1);
        }
      }
      EXPECT_LE(right, measured.right + 1);
    }
  }
  ui::g_textAntiAlias = was_smooth;

  // Unknown font id or empty text: nothing.
  std::unique_ptr<ui::IRenderContext> blank = Context(200, 60);
  blank->DrawText(Rect(0, 0, 200, 60), L"Tarnvale", 0xFFFFFFFFu, L"missing", 0, 255, false);
  blank->DrawText(Rect(0, 0, 200, 60), L"", 0xFFFFFFFFu, L"text", 0, 255, false);
  EXPECT_FALSE(AnyInk(blank.get(), Rect(0, 0, 200, 60)));

  // Fade 0 draws nothing visible.
  blank->DrawText(Rect(0, 0, 200, 60), L"Tarnvale", 0xFFFFFFFFu, L"text", 0, 0, false);
  EXPECT_FALSE(AnyInk(blank.get(), Rect(0, 0, 200, 60)));

  // Measuring grows with the text; a missing font measures (0, 0, 1, 1).
  const Rect short_text = context->MeasureText(L"ab", L"text", DT_SINGLELINE, -1);
  const Rect long_text = context->MeasureText(L"abababab", L"text", DT_SINGLELINE, -1);
  EXPECT_GT(short_text.Width(), 1);
  EXPECT_GT(long_text.Width(), short_text.Width() * 3);
  EXPECT_EQ(short_text.Height(), long_text.Height());
  EXPECT_EQ(Rect(0, 0, 1, 1), context->MeasureText(L"ab", L"missing", 0, -1));
  // Bounded width without DT_SINGLELINE wraps onto more lines.
  const Rect wrapped = context->MeasureText(L"abab abab abab abab", L"text", 0, 60);
  EXPECT_LE(wrapped.Width(), 62);
  EXPECT_GT(wrapped.Height(), short_text.Height() * 2);
  const Rect one_line = context->MeasureText(L"abab abab abab abab", L"text", DT_SINGLELINE, 60);
  EXPECT_LE(one_line.Height(), short_text.Height() + 1);
}

// Decorated text is a path, which Wine's GDI+ fills without smoothing
// whatever the smoothing mode: with smooth text asked for, every effect
// (outline, gradient, letter spacing) must leave partly covered edge pixels,
// opaque cores and valid premultiplied pixels, over a transparent target and
// over a translucent one (whose alpha no letter may lower).
TEST_F(RenderContextTest, DecoratedTextIsSmoothedOverAnyBackground) {
  const bool was_smooth = ui::g_textAntiAlias;
  ui::g_textAntiAlias = true;
  struct Case {
    const char* what;
    bool outline, gradient;
    int spacing;
  } const cases[] = {
      {"outline", true, false, 0},
      {"gradient", false, true, 0},
      {"spacing", false, false, 3},
      {"outline, gradient and spacing", true, true, 2},
  };
  for (const Case& c : cases) {
    for (uint32_t ground : {0x00000000u, 0x80000000u}) {
      SCOPED_TRACE(testing::Message() << c.what << " over " << std::hex << ground);
      ui::TextEffect_GdiPlus effect;
      if (c.outline)
        effect.AddOutline(0xFF000000, 0xFF202020, 2, false);
      if (c.gradient)
        effect.SetGradient(0xFFFFFFFF, 0xFFFFD040, 1.0f, 1.0f);
      effect.SetCharacterSpacing(c.spacing);
      std::unique_ptr<ui::IRenderContext> context = Context(240, 60);
      if (ground)
        context->DrawColor(Rect(0, 0, 240, 60), ground, 255);
      context->DrawTextWithEffect(Rect(10, 10, 230, 50), L"Tarnvale", 0xFFFFFFFF, L"big",
                                  DT_SINGLELINE, &effect, false);
      const int ground_alpha = static_cast<int>(ground >> 24);
      int letters = 0, edges = 0, most = 0, least = 255, unpremultiplied = 0;
      for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 240; ++x) {
          const Bgra p = PixelAt(context.get(), x, y);
          most = std::max(most, p.a);
          least = std::min(least, p.a);
          if (p.r > p.a + 2 || p.g > p.a + 2 || p.b > p.a + 2)
            ++unpremultiplied;
          if (p.a > ground_alpha + 8) {
            ++letters;
            if (p.a < 240)
              ++edges;
          }
        }
      }
      ASSERT_GT(letters, 50);
      EXPECT_GE(most, 250);
      EXPECT_GE(edges * 5, letters) << edges << " of " << letters << " pixels partly covered";
      EXPECT_GE(least, ground_alpha - 2);
      EXPECT_EQ(0, unpremultiplied);
    }
  }
  ui::g_textAntiAlias = was_smooth;
}

// Decorated text takes its glyphs from the font the text is measured in,
// in either mode of the text option (the command line's plain text makes
// both plain): where a label sized to its measure would put plain text,
// the effect's letters stand. Plain text looks plain everywhere: with it
// asked for, an effect covers every pixel fully or not at all.
TEST_F(RenderContextTest, DecoratedTextIsMeasuredInTheFontItIsDrawnWith) {
  const bool was_smooth = ui::g_textAntiAlias;
  const std::wstring text = L"Tarnvale keeps your game current: news, patches and settings";
  // The columns of `context` holding ink of at least half cover.
  auto ink_columns = [](ui::IRenderContext* context) {
    std::pair<int, int> columns(context->GetWidth(), 0);
    for (int y = 0; y < context->GetHeight(); ++y) {
      for (int x = 0; x < context->GetWidth(); ++x) {
        if (PixelAt(context, x, y).a >= 128) {
          columns.first = std::min(columns.first, x);
          columns.second = std::max(columns.second, x + 1);
        }
      }
    }
    return columns;
  };
  for (bool anti_alias : {false, true}) {
    ui::g_textAntiAlias = anti_alias;
    for (const wchar_t* font : {L"text", L"mid"}) {
      SCOPED_TRACE(testing::Message() << "anti-alias " << anti_alias << ", font " << font);
      const Rect measured = Context(1, 1)->MeasureText(text, font, DT_SINGLELINE, -1);
      const Rect rect(10, 10, 10 + measured.Width(), 10 + measured.Height());
      std::unique_ptr<ui::IRenderContext> plain = Context(rect.right + 40, rect.bottom + 10);
      plain->DrawText(rect, text, 0xFFFFFFFF, font, DT_SINGLELINE, 255, false);
      ui::TextEffect_GdiPlus effect;
      effect.SetGradient(0xFFFFFFFF, 0xFFFFD040, 1.0f, 1.0f);
      std::unique_ptr<ui::IRenderContext> decorated = Context(rect.right + 40, rect.bottom + 10);
      decorated->DrawTextWithEffect(rect, text, 0xFFFFFFFF, font, DT_SINGLELINE, &effect, false);
      const std::pair<int, int> letters = ink_columns(plain.get());
      const std::pair<int, int> decorated_letters = ink_columns(decorated.get());
      ASSERT_LT(letters.first, letters.second);
      EXPECT_NEAR(letters.first, decorated_letters.first, 1);
      EXPECT_NEAR(letters.second, decorated_letters.second, 1);
      EXPECT_LE(decorated_letters.second, rect.right);
      int partial = 0;
      for (int y = 0; y < decorated->GetHeight(); ++y) {
        for (int x = 0; x < decorated->GetWidth(); ++x) {
          const int a = PixelAt(decorated.get(), x, y).a;
          partial += a > 0 && a < 255 ? 1 : 0;
        }
      }
      if (!anti_alias)
        EXPECT_EQ(0, partial) << "partly covered pixels in plain decorated text";
    }
  }
  ui::g_textAntiAlias = was_smooth;
}

// Decorated text of a hostile size: a label as large as a 4K screen would ask
// a supersampled paint for a scratch of half a gigabyte, a larger one was not
// drawn at all. Too large for the scratch, it is drawn without it.
TEST_F(RenderContextTest, DecoratedTextTooLargeForTheScratchIsDrawnWithoutIt) {
  const bool was_smooth = ui::g_textAntiAlias;
  ui::g_textAntiAlias = true;
  const struct {
    int width, height;
  } sizes[] = {{4000, 2100}, {4200, 2200}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    std::unique_ptr<ui::IRenderContext> context = Context(size.width, size.height);
    const uint64_t before = test::PeakMemory();
    ASSERT_GT(before, 0u);
    ui::TextEffect_GdiPlus effect;
    effect.AddOutline(0xFF000000, 0xFF202020, 2, false);
    context->DrawTextWithEffect(Rect(0, 0, size.width, size.height), L"Tarnvale", 0xFFFFFFFF,
                                L"big", DT_SINGLELINE, &effect, false);
    EXPECT_TRUE(AnyInk(context.get(), Rect(0, 0, 300, 120)));
    EXPECT_LE(test::PeakMemory(), before + 256ull * 1024 * 1024);
  }
  ui::g_textAntiAlias = was_smooth;
}

TEST_F(RenderContextTest, LinesShapesAndPathsLandWhereAsked) {
  std::unique_ptr<ui::IRenderContext> context = Context(60, 60);
  context->FillEllipse(Rect(10, 10, 50, 50), 0xFFFFFFFFu);
  EXPECT_TRUE(Near(PixelAt(context.get(), 30, 30), {255, 255, 255, 255}));
  EXPECT_TRUE(Near(PixelAt(context.get(), 11, 11), {0, 0, 0, 0}, 0));  // outside the curve
  context->Clear();
  context->DrawRect(Rect(10, 10, 50, 50), 1, 0xFFFFFFFFu);
  EXPECT_TRUE(Near(PixelAt(context.get(), 30, 10), {255, 255, 255, 255}));
  EXPECT_TRUE(Near(PixelAt(context.get(), 30, 30), {0, 0, 0, 0}, 0));
  context->Clear();
  context->DrawLine(Rect(0, 20, 60, 20), 1, 0xFFFFFFFFu);
  EXPECT_TRUE(Near(PixelAt(context.get(), 40, 20), {255, 255, 255, 255}));
  EXPECT_TRUE(Near(PixelAt(context.get(), 40, 25), {0, 0, 0, 0}, 0));
  context->Clear();
  context->DrawRoundRect(Rect(5, 5, 55, 55), SIZE{20, 20}, 2, 0xFFFFFFFFu);
  EXPECT_GT(PixelAt(context.get(), 30, 5).a, 100);  // straight edge
  EXPECT_EQ(0, PixelAt(context.get(), 6, 6).a);     // the corner is rounded off
  EXPECT_EQ(0, PixelAt(context.get(), 30, 30).a);   // an outline only

  context->Clear();
  std::unique_ptr<ui::IPath> path = factory_.CreatePath();
  path->AddRect(Rect(20, 20, 40, 40));
  std::unique_ptr<ui::IBrush> brush = factory_.CreateBrush(0xFF00FF00u);
  context->FillPath(path.get(), brush.get());
  EXPECT_TRUE(Near(PixelAt(context.get(), 30, 30), {0, 255, 0, 255}));
  EXPECT_EQ(0, PixelAt(context.get(), 45, 30).a);
  std::unique_ptr<ui::IPen> pen = factory_.CreatePen(0xFFFF0000u, 3);
  context->DrawLine(pen.get(), 0, 50, 60, 50);
  EXPECT_GT(PixelAt(context.get(), 30, 50).r, 200);
  context->DrawPath(nullptr, pen.get());  // safe
  context->FillPath(path.get(), nullptr);
}

// A 30 x 30 source in nine 10 x 10 blocks of distinct colours. The top edge
// and the centre are split in two halves (left, right) so that stretching
// (one half per side) and tiling (halves alternating) can be told apart.
struct GridImage {
  FixtureDib dib{30, 30};
  static Bgra Block(int column, int row, bool right_half) {
    return Bgra{40 + column * 60, 40 + row * 60, right_half ? 250 : 10, 255};
  }
  explicit GridImage(int alpha = 255) {
    for (int row = 0; row < 3; ++row) {
      for (int column = 0; column < 3; ++column) {
        for (int y = row * 10; y < row * 10 + 10; ++y) {
          for (int x = column * 10; x < column * 10 + 10; ++x) {
            Bgra p = Block(column, row, x % 10 >= 5);
            p.a = alpha;
            dib.Set(x, y, p);
          }
        }
      }
    }
  }
};

TEST_F(RenderContextTest, NineGridSamplesEveryBlockStretchesEdgesAndTilesOnlyTheCentre) {
  GridImage image;
  for (bool tile : {false, true}) {
    std::unique_ptr<ui::IRenderContext> context = Context(130, 90);
    // Destination 120 x 80 at (5, 5): corners 10, centre 100 x 60.
    context->DrawImage(Rect(0, 0, 130, 90), image.dib.get(), true, Rect(5, 5, 125, 85),
                       Rect(0, 0, 30, 30), Rect(10, 10, 10, 10), 255, tile, tile);
    // Corners at their own size, each half where it was.
    struct Probe {
      int x, y, column, row;
      bool right;
    } corners[] = {{7, 7, 0, 0, false},   {13, 13, 0, 0, true}, {117, 7, 2, 0, false},
                   {123, 13, 2, 0, true}, {7, 77, 0, 2, false}, {123, 83, 2, 2, true}};
    for (const Probe& p : corners) {
      EXPECT_TRUE(
          Near(PixelAt(context.get(), p.x, p.y), GridImage::Block(p.column, p.row, p.right)))
          << p.x << "," << p.y << " tile " << tile;
    }
    // Edges are stretched, never tiled: the top edge is its left half over
    // the first half of its 100 px and its right half over the second.
    struct Edge {
      int x, y, column, row;
      bool right;
    } edges[] = {{30, 10, 1, 0, false}, {100, 10, 1, 0, true}, {7, 30, 0, 1, false},
                 {120, 70, 2, 1, true}, {30, 80, 1, 2, false}, {100, 80, 1, 2, true}};
    for (const Edge& e : edges) {
      EXPECT_TRUE(
          Near(PixelAt(context.get(), e.x, e.y), GridImage::Block(e.column, e.row, e.right), 6))
          << e.x << "," << e.y << " tile " << tile;
    }
    // The centre starts at x = 15. Stretched, x = 17 is in its left half and
    // x = 97 in its right; tiled, x = 17 is the third pixel of the first
    // 10-pixel tile (left half), x = 22 the eighth (right half), and x = 97
    // the third of the ninth tile (left half again).
    EXPECT_TRUE(Near(PixelAt(context.get(), 17, 40), GridImage::Block(1, 1, false), 6));
    EXPECT_TRUE(Near(PixelAt(context.get(), 97, 40), GridImage::Block(1, 1, !tile), 6))
        << "tile " << tile;
    if (tile) {
      EXPECT_TRUE(Near(PixelAt(context.get(), 22, 40), GridImage::Block(1, 1, true)));
    }
    // Outside the destination nothing is drawn.
    EXPECT_EQ(0, PixelAt(context.get(), 2, 2).a);
    EXPECT_EQ(0, PixelAt(context.get(), 127, 87).a);
  }
}

TEST_F(RenderContextTest, NineGridCornersAreScaledOnceAt150Percent) {
  GridImage image;
  ui::DpiManager* dpi = ui::DpiManager::GetInstance();
  dpi->SetDpiAware(true);
  dpi->SetScaleFromDpi(144);
  std::unique_ptr<ui::IRenderContext> context = Context(100, 100);
  // The destination is given in device pixels (a caller scaled it once);
  // only the corners are scaled here: 10 -> 15.
  context->DrawImage(Rect(0, 0, 100, 100), image.dib.get(), true, Rect(0, 0, 90, 90),
                     Rect(0, 0, 30, 30), Rect(10, 10, 10, 10), 255, false, false);
  dpi->SetScaleFromDpi(96);
  dpi->SetDpiAware(false);
  EXPECT_TRUE(Near(PixelAt(context.get(), 13, 13), GridImage::Block(0, 0, true), 6));
  // Unscaled, x = 13 would lie in the top edge and x = 12 in the centre.
  EXPECT_TRUE(Near(PixelAt(context.get(), 13, 45), GridImage::Block(0, 1, true), 6));
  EXPECT_TRUE(Near(PixelAt(context.get(), 17, 45), GridImage::Block(1, 1, false), 6));
  EXPECT_TRUE(Near(PixelAt(context.get(), 20, 45), GridImage::Block(1, 1, false), 6));
  EXPECT_TRUE(Near(PixelAt(context.get(), 76, 76), GridImage::Block(2, 2, false), 6));
  EXPECT_TRUE(Near(PixelAt(context.get(), 70, 45), GridImage::Block(1, 1, true), 6));
  EXPECT_EQ(0, PixelAt(context.get(), 92, 92).a);
}

// A skin image drawn above 100 % is resampled smoothly: a hard black/white
// edge grown to 125 % or 200 % has pixels between the two where the system's
// stretch would double pixels into a stair; at its own size every pixel stays
// black or white. Both the copy (opaque) and the blend (alpha) paths, and a
// repaint of part of the image gives the same pixels as the whole.
TEST_F(RenderContextTest, ImagesGrownAboveTheirSizeAreSmoothAndAtTheirSizeExact) {
  FixtureDib edge(8, 8);
  edge.Fill(Rect(0, 0, 4, 8), {0, 0, 0, 255});
  edge.Fill(Rect(4, 0, 8, 8), {255, 255, 255, 255});
  struct Case {
    int size;
    bool alpha_channel;
    bool softened;
  } cases[] = {{8, false, false}, {8, true, false},  {10, false, true},
               {10, true, true},  {16, false, true}, {16, true, true}};
  for (const Case& c : cases) {
    std::unique_ptr<ui::IRenderContext> context = Context(20, 20);
    context->DrawImage(Rect(0, 0, 20, 20), edge.get(), c.alpha_channel, Rect(0, 0, c.size, c.size),
                       Rect(0, 0, 8, 8), Rect(), 255, false, false);
    int between = 0;
    for (int x = 0; x < c.size; ++x) {
      const Bgra p = PixelAt(context.get(), x, c.size / 2);
      EXPECT_EQ(p.b, p.r);
      if (p.b > 8 && p.b < 247)
        ++between;
    }
    if (c.softened) {
      EXPECT_GE(between, 1) << c.size << " alpha " << c.alpha_channel;
    } else {
      EXPECT_EQ(0, between) << c.size << " alpha " << c.alpha_channel;
    }
    // The right half of a 20 x 20 paint area again, painted alone.
    std::unique_ptr<ui::IRenderContext> part = Context(20, 20);
    part->DrawImage(Rect(c.size / 2 - 1, 3, 20, 20), edge.get(), c.alpha_channel,
                    Rect(0, 0, c.size, c.size), Rect(0, 0, 8, 8), Rect(), 255, false, false);
    for (int x = c.size / 2 - 1; x < c.size; ++x) {
      EXPECT_TRUE(Near(PixelAt(part.get(), x, 5), PixelAt(context.get(), x, 5), 0))
          << c.size << " x " << x;
    }
  }
}

// A piece drawn at another size than its own is resampled once and kept:
// drawn again it takes the kept pixels. Released, its image's pieces go with
// it, so a new image (its bitmap may well get the old handle) draws its own
// pixels, never those kept for the image before; another size is another
// piece; a piece too large to keep is still drawn.
TEST_F(RenderContextTest, AResizedPieceIsKeptUntilItsImageOrSizeChanges) {
  auto grey_image = [](uint8_t grey) {
    std::unique_ptr<Gdiplus::Bitmap> bitmap(new Gdiplus::Bitmap(8, 8, PixelFormat32bppARGB));
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x)
        bitmap->SetPixel(x, y, Gdiplus::Color(255, grey, grey, grey));
    }
    return ui::ImageInfo::LoadFromBitmap(bitmap, L"grey");
  };
  ui::ResizedPieces& kept = ui::ResizedPieces::Get();
  kept.Clear();
  auto centre_drawn = [&](const ui::ImageInfo& image, const Rect& dest) {
    std::unique_ptr<ui::IRenderContext> context = Context(20, 20);
    context->DrawImage(Rect(0, 0, 20, 20), image.GetFrame(0), image.has_alpha(), dest,
                       Rect(0, 0, 8, 8), Rect(), 255, false, false);
    return PixelAt(context.get(), 6, 6);
  };
  for (int round = 0; round < 4; ++round) {
    const uint8_t grey = static_cast<uint8_t>(40 + 60 * round);
    SCOPED_TRACE(testing::Message() << "grey " << static_cast<int>(grey));
    const Bgra expected = {grey, grey, grey, 255};
    std::unique_ptr<ui::ImageInfo> image = grey_image(grey);
    ASSERT_NE(nullptr, image);
    EXPECT_TRUE(Near(centre_drawn(*image, Rect(0, 0, 12, 12)), expected, 1));
    EXPECT_EQ(1u, kept.count());
    EXPECT_TRUE(Near(centre_drawn(*image, Rect(0, 0, 12, 12)), expected, 1));
    EXPECT_EQ(1u, kept.count());
    EXPECT_TRUE(Near(centre_drawn(*image, Rect(0, 0, 16, 16)), expected, 1));
    EXPECT_EQ(2u, kept.count());
    // Larger than the cache keeps: drawn as far as it shows, not kept.
    EXPECT_TRUE(Near(centre_drawn(*image, Rect(0, 0, 3000, 2200)), expected, 1));
    EXPECT_EQ(2u, kept.count());
    image.reset();
    EXPECT_EQ(0u, kept.count());
    EXPECT_EQ(0u, kept.bytes());
  }
}

// A bar that fills pixel by pixel draws its one-pixel slice at every width;
// each width is a piece of its own, and together they are small. The kept
// pieces stay few enough for the process's GDI objects (10,000 at most):
// 3,000 widths once kept 3,000 bitmaps.
TEST_F(RenderContextTest, ABarFilledPixelByPixelKeepsABoundedNumberOfPieces) {
  FixtureDib slice(1, 1);
  slice.Fill(Rect(0, 0, 1, 1), {30, 60, 90, 255});
  ui::ResizedPieces& kept = ui::ResizedPieces::Get();
  kept.Clear();
  const int objects_before = test::LiveGdiObjects();
  std::unique_ptr<ui::IRenderContext> context = Context(3000, 1);
  for (int width = 2; width <= 3000; ++width) {
    context->DrawImage(Rect(0, 0, 3000, 1), slice.get(), true, Rect(0, 0, width, 1),
                       Rect(0, 0, 1, 1), Rect(), 255, false, false);
  }
  EXPECT_LE(kept.count(), ui::ResizedPieces::kMaxPieces);
  EXPECT_LE(kept.bytes(), ui::ResizedPieces::kMaxBytes);
  EXPECT_LT(test::LiveGdiObjects() - objects_before,
            static_cast<int>(ui::ResizedPieces::kMaxPieces) + 16);
  // The newest widths are still drawn from kept pieces.
  EXPECT_TRUE(Near(PixelAt(context.get(), 2999, 0), {30, 60, 90, 255}, 1));
  kept.Clear();
}

// The clock paints are timed by, moved on by `step` microseconds at every
// reading: each slice made and each halftone stretch takes that long, so a
// paint's share of time is a number of slices, whatever the machine.
class SteppingClock {
 public:
  explicit SteppingClock(int64_t step) : step_(step) {
    ui::ResizedPieces::SetClockForTesting([this] { return now_ += step_; });
  }
  ~SteppingClock() { ui::ResizedPieces::SetClockForTesting(nullptr); }
  SteppingClock(const SteppingClock&) = delete;
  SteppingClock& operator=(const SteppingClock&) = delete;

 private:
  int64_t step_;
  int64_t now_ = 0;
};

// The pixels in which two renders differ.
int DifferingPixels(ui::IRenderContext* a, ui::IRenderContext* b) {
  int differing = 0;
  for (int y = 0; y < a->GetHeight(); ++y) {
    for (int x = 0; x < a->GetWidth(); ++x) {
      if (!Near(PixelAt(a, x, y), PixelAt(b, x, y), 0))
        ++differing;
    }
  }
  return differing;
}

// A skin may draw one large picture at hundreds of widths of its own. One
// paint resamples within its time and leaves the rest to the system's
// stretch, asking for a later paint of the part it left, which lies below
// what it made; each later paint of that part gets further, until one
// resamples nothing new and asks for none, with every pixel what smooth
// resampling of each piece gives. Outside a paint nothing is bounded.
TEST_F(RenderContextTest, APaintResamplesWithinItsTimeAndLaterPaintsSettleSmooth) {
  // A picture of 240 x 160 with a hard edge and colour ramps: shrunk to a
  // row, each piece reads the whole picture; the system's stretch picks
  // pixels instead.
  FixtureDib picture(240, 160);
  for (int x = 0; x < 240; ++x) {
    const int v = x < 120 ? x * 2 : 255 - (x - 120);
    picture.Fill(Rect(x, 0, x + 1, 160), {v, 255 - v, (x * 37) & 0xFF, 255});
  }
  const int kWidths = 600;
  auto paint_scene = [&](ui::IRenderContext* context, const Rect& area) {
    for (int i = 0; i < kWidths; ++i) {
      context->DrawImage(area, picture.get(), false, Rect(0, i, 100 + i, i + 1),
                         Rect(0, 0, 240, 160), Rect(), 255, false, false);
    }
  };
  const Rect whole(0, 0, 700, kWidths);
  ui::ResizedPieces& kept = ui::ResizedPieces::Get();
  kept.Clear();
  const int64_t kStep = 2000;
  const SteppingClock clock(kStep);
  // Drawn outside any paint: every piece resampled, the smooth picture.
  std::unique_ptr<ui::IRenderContext> smooth = Context(whole.Width(), whole.Height());
  paint_scene(smooth.get(), whole);
  kept.Clear();

  std::unique_ptr<ui::IRenderContext> painted = Context(whole.Width(), whole.Height());
  int paints = 0;
  Rect dirty = whole;
  int64_t resampled = 0;
  while (!dirty.IsEmpty() && paints < 200) {
    const ui::ResizedPieces::Pass paint;
    paint_scene(painted.get(), dirty);
    ++paints;
    resampled += paint.resampled();
    // The time a paint spends is its share and at most one slice more.
    EXPECT_LE(paint.resampling_micros(), ui::ResizedPieces::kResampleMicrosPerPaint + kStep)
        << "paint " << paints;
    EXPECT_EQ(paint.deferred(), !paint.deferred_area().IsEmpty());
    if (paints == 1) {
      EXPECT_TRUE(paint.deferred());
    }
    if (paint.deferred()) {
      // What the next paint needs: the rows not made yet, below those made.
      EXPECT_EQ(paint.deferred_area(), paint.deferred_area().Intersect(dirty));
      EXPECT_GT(paint.deferred_area().top, dirty.top) << "paint " << paints;
      EXPECT_EQ(dirty.bottom, paint.deferred_area().bottom);
    }
    dirty = paint.deferred_area();
  }
  EXPECT_TRUE(dirty.IsEmpty()) << "still deferring after " << paints << " paints";
  EXPECT_GE(paints, 3);
  int64_t pixels = 0;
  for (int i = 0; i < kWidths; ++i)
    pixels += 100 + i;
  EXPECT_EQ(pixels, resampled) << "every piece made once";
  EXPECT_EQ(0, DifferingPixels(painted.get(), smooth.get()));
  {
    // At rest: a further paint finds every piece kept.
    const ui::ResizedPieces::Pass paint;
    paint_scene(painted.get(), whole);
    EXPECT_EQ(0, paint.resampled());
    EXPECT_FALSE(paint.deferred());
  }
  kept.Clear();
}

// One piece that takes many paints' time, the first a paint draws and one
// too large to keep alike, is made in slices over several paints: each paint
// keeps to its time, what is made shows smooth at once and the rest is the
// system's stretch until a later paint makes it; at the end the picture is
// the smooth one. A piece of which not even one pixel fits a paint is the
// system's stretch for good and asks for no paint.
TEST_F(RenderContextTest, APieceLargerThanAPaintIsMadeInSlicesOverPaints) {
  FixtureDib picture(1600, 1200);
  for (int y = 0; y < 1200; y += 10) {
    const int v = (y * 7) & 0xFF;
    picture.Fill(Rect(0, y, 1600, y + 10), {v, 255 - v, (y / 10 * 53) & 0xFF, 255});
  }
  struct Case {
    const char* what;
    Rect dest;
    Rect area;  // what is painted
  } cases[] = {
      {"kept", Rect(0, 0, 500, 400), Rect(0, 0, 500, 400)},
      // 4,000 x 1,000 pixels, more than the cache keeps; 800 rows show.
      {"too large to keep", Rect(-1000, 0, 3000, 1000), Rect(0, 0, 1000, 800)},
  };
  const int64_t kStep = 10000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui::ResizedPieces& kept = ui::ResizedPieces::Get();
    kept.Clear();
    const SteppingClock clock(kStep);
    auto paint_scene = [&](ui::IRenderContext* context, const Rect& area) {
      context->DrawImage(area, picture.get(), false, c.dest, Rect(0, 0, 1600, 1200), Rect(), 255,
                         false, false);
    };
    std::unique_ptr<ui::IRenderContext> smooth = Context(c.area.Width(), c.area.Height());
    paint_scene(smooth.get(), c.area);
    kept.Clear();

    std::unique_ptr<ui::IRenderContext> painted = Context(c.area.Width(), c.area.Height());
    int paints = 0;
    Rect dirty = c.area;
    while (!dirty.IsEmpty() && paints < 100) {
      const ui::ResizedPieces::Pass paint;
      paint_scene(painted.get(), dirty);
      ++paints;
      EXPECT_LE(paint.resampling_micros(), ui::ResizedPieces::kResampleMicrosPerPaint + kStep);
      EXPECT_GT(paint.resampled(), 0) << "paint " << paints << " made nothing";
      if (paints == 1) {
        ASSERT_TRUE(paint.deferred());
        // Its top rows are made and show smooth already; the rest is asked for.
        const Rect rest = paint.deferred_area();
        EXPECT_GT(rest.top, 0);
        EXPECT_EQ(c.area.bottom, rest.bottom);
        for (int x = 0; x < c.area.Width(); x += 7)
          EXPECT_TRUE(Near(PixelAt(painted.get(), x, 0), PixelAt(smooth.get(), x, 0), 0)) << x;
      }
      dirty = paint.deferred_area();
    }
    EXPECT_TRUE(dirty.IsEmpty()) << "still deferring after " << paints << " paints";
    EXPECT_GE(paints, 2);
    EXPECT_EQ(0, DifferingPixels(painted.get(), smooth.get()));
    kept.Clear();
  }

  // One slice the clock makes take a second: the rate measured leaves no
  // piece a pixel of which reads the whole picture a paint's time.
  ui::ResizedPieces& kept = ui::ResizedPieces::Get();
  kept.Clear();
  const SteppingClock slow(1000000);
  std::unique_ptr<ui::IRenderContext> painted = Context(50, 50);
  {
    const ui::ResizedPieces::Pass paint;
    painted->DrawImage(Rect(0, 0, 50, 50), picture.get(), false, Rect(0, 0, 2, 2),
                       Rect(0, 0, 4, 4), Rect(), 255, false, false);
    ASSERT_GT(paint.resampled(), 0);
  }
  for (int round = 0; round < 2; ++round) {
    const ui::ResizedPieces::Pass paint;
    painted->DrawImage(Rect(0, 0, 50, 50), picture.get(), false, Rect(0, 0, 1, 1),
                       Rect(0, 0, 1600, 1200), Rect(), 255, false, false);
    EXPECT_EQ(0, paint.resampled());
    EXPECT_FALSE(paint.deferred());
  }
  kept.Clear();
}

// A resized piece the paint's share of the kept pieces has no room for is
// drawn by the system's stretch at every paint: once the window is at rest
// its halftone, never pixels picked nearest-neighbour, whatever the paints
// before it left to the system, within a time of its own that the paints
// making pieces do not take from.
// A hard black/white edge grown 125 times shows the difference: halftoned it
// has a ramp of greys, picked it has none.
TEST_F(RenderContextTest, APieceTheKeptPiecesHaveNoRoomForIsHalftonedAtRest) {
  FixtureDib filler(2000, 1500);
  filler.Fill(Rect(0, 0, 2000, 1500), {90, 90, 90, 255});
  FixtureDib edge(8, 8);
  edge.Fill(Rect(0, 0, 4, 8), {0, 0, 0, 255});
  edge.Fill(Rect(4, 0, 8, 8), {255, 255, 255, 255});
  // Seven fillers of 4 MB each: six fill the paint's share of the cache, the
  // seventh and the edge find it full. A slice and a halftone take 10 ms.
  const int kFillers = 7;
  const Rect area(0, 0, 1000, 4);
  auto paint_scene = [&](ui::IRenderContext* context) {
    for (int i = 0; i < kFillers; ++i) {
      context->DrawImage(area, filler.get(), false, Rect(0, 0, 1000, 1000 + i),
                         Rect(0, 0, 2000, 1500), Rect(), 255, false, false);
    }
    context->DrawImage(area, edge.get(), false, Rect(0, 0, 1000, 1000), Rect(0, 0, 8, 8), Rect(),
                       255, false, false);
  };
  auto expect_halftoned = [&](ui::IRenderContext* context) {
    int greys = 0;
    int previous = 0;
    for (int x = 0; x < area.Width(); ++x) {
      const Bgra p = PixelAt(context, x, 2);
      EXPECT_TRUE(p.b == p.g && p.g == p.r) << "x " << x;
      EXPECT_GE(p.b, previous) << "x " << x;
      previous = p.b;
      if (p.b > 8 && p.b < 247)
        ++greys;
    }
    // One source pixel spans 125 drawn ones.
    EXPECT_GE(greys, 60);
  };
  ui::ResizedPieces& kept = ui::ResizedPieces::Get();
  kept.Clear();
  const SteppingClock clock(10000);
  std::unique_ptr<ui::IRenderContext> painted = Context(area.Width(), area.Height());
  int paints = 0;
  bool deferred = true;
  while (deferred && paints < 40) {
    const ui::ResizedPieces::Pass paint;
    paint_scene(painted.get());
    ++paints;
    deferred = paint.deferred();
    EXPECT_LE(paint.halftone_micros(), ui::ResizedPieces::kHalftoneMicrosPerPaint + 10000);
  }
  EXPECT_FALSE(deferred) << "still asking for paints after " << paints;
  EXPECT_GE(paints, 2);
  expect_halftoned(painted.get());
  {
    // At rest: nothing resampled, nothing asked for, the edge halftoned.
    const ui::ResizedPieces::Pass paint;
    paint_scene(painted.get());
    EXPECT_EQ(0, paint.resampled());
    EXPECT_FALSE(paint.deferred());
    expect_halftoned(painted.get());
  }
  // The edge and the last filler were never resampled.
  EXPECT_EQ(6u, kept.count());
  kept.Clear();
}

TEST_F(RenderContextTest, BlitRuleBlendsEverythingButResizedOpaqueUnfadedPieces) {
  // A GDI-style opaque bitmap: alpha bytes 0. Blended, its colour is added
  // to the destination (premultiplied source over); copied, it replaces it.
  FixtureDib opaque(10, 10);
  opaque.Fill(Rect(0, 0, 10, 10), {100, 50, 20, 0});
  struct Case {
    int dest_size;
    bool transparent_target;
    uint8_t fade;
    bool blended;
  } cases[] = {
      {10, false, 255, true},   // own size, unfaded: still AlphaBlend
      {20, false, 255, false},  // resized: StretchBlt
      {20, true, 255, true},    // a transparent target always blends
      {20, false, 254, true},   // so does any fade
  };
  for (const Case& c : cases) {
    std::unique_ptr<ui::IRenderContext> context = Context(30, 30);
    context->DrawColor(Rect(0, 0, 30, 30), 0xFF0A0A0Au, 255);
    context->SetRenderTransparent(c.transparent_target);
    context->DrawImage(Rect(0, 0, 30, 30), opaque.get(), false,
                       Rect(0, 0, c.dest_size, c.dest_size), Rect(0, 0, 10, 10), Rect(), c.fade,
                       false, false);
    const Bgra p = PixelAt(context.get(), 5, 5);
    if (c.blended) {
      const int f = c.fade;
      EXPECT_TRUE(Near(p, {10 + 100 * f / 255, 10 + 50 * f / 255, 10 + 20 * f / 255, 255}, 2))
          << c.dest_size << " " << c.transparent_target << " " << +c.fade;
    } else {
      EXPECT_TRUE(Near(p, {100, 50, 20, 0}, 2)) << c.dest_size;
    }
  }
  std::unique_ptr<ui::IRenderContext> context = Context(4, 4);
  EXPECT_FALSE(context->SetRenderTransparent(true));
  EXPECT_TRUE(context->SetRenderTransparent(false));
}

TEST_F(RenderContextTest, AlphaBlendIsSourceOverWithinOne) {
  // Premultiplied source pixels over opaque and transparent destinations,
  // with the constant alpha of the call on top.
  struct Case {
    Bgra source;  // premultiplied
    Bgra dest;
    uint8_t constant;
  } cases[] = {
      {{64, 32, 128, 128}, {200, 100, 50, 255}, 255}, {{0, 0, 0, 0}, {200, 100, 50, 255}, 255},
      {{255, 255, 255, 255}, {1, 2, 3, 255}, 255},    {{60, 30, 90, 90}, {10, 250, 10, 128}, 255},
      {{100, 100, 100, 200}, {50, 50, 50, 255}, 128}, {{20, 40, 60, 80}, {0, 0, 0, 0}, 200},
  };
  for (const Case& c : cases) {
    FixtureDib source(4, 4);
    source.Fill(Rect(0, 0, 4, 4), c.source);
    std::unique_ptr<ui::IRenderContext> context = Context(4, 4);
    for (int y = 0; y < 4; ++y) {
      uint8_t* row = context->GetBits() + y * 16;
      for (int x = 0; x < 4; ++x) {
        row[x * 4 + 0] = c.dest.b;
        row[x * 4 + 1] = c.dest.g;
        row[x * 4 + 2] = c.dest.r;
        row[x * 4 + 3] = c.dest.a;
      }
    }
    HDC memory = CreateCompatibleDC(context->GetDC());
    HGDIOBJ old = SelectObject(memory, source.get());
    EXPECT_TRUE(context->AlphaBlend(0, 0, 4, 4, memory, 0, 0, 4, 4, c.constant));
    SelectObject(memory, old);
    DeleteDC(memory);
    const double k = c.constant / 255.0;
    const double sa = c.source.a * k / 255.0;
    auto over = [&](int s, int d) { return static_cast<int>(s * k + (1.0 - sa) * d + 0.5); };
    const Bgra expected = {over(c.source.b, c.dest.b), over(c.source.g, c.dest.g),
                           over(c.source.r, c.dest.r), over(c.source.a, c.dest.a)};
    EXPECT_TRUE(Near(PixelAt(context.get(), 1, 1), expected, 1))
        << c.source.a << " over " << c.dest.a << " constant " << +c.constant;
  }
}

TEST_F(RenderContextTest, GdiplusImagesGoThroughTheSameGridWithAFadeMatrix) {
  Gdiplus::GpBitmap* bitmap = nullptr;
  ASSERT_EQ(Gdiplus::Ok,
            G::GdipCreateBitmapFromScan0(30, 30, 0, PixelFormat32bppARGB, nullptr, &bitmap));
  ui::ScopedImage image(bitmap);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 30; ++x) {
      const bool centre = x >= 10 && x < 20 && y >= 10 && y < 20;
      G::GdipBitmapSetPixel(bitmap, x, y, centre ? 0xFF00FF00u : 0xFFFF0000u);
    }
  }
  for (uint8_t fade : {uint8_t(255), uint8_t(128)}) {
    std::unique_ptr<ui::IRenderContext> context = Context(100, 100);
    context->DrawImage(Rect(0, 0, 100, 100), image.get(), Rect(0, 0, 90, 90), Rect(0, 0, 30, 30),
                       Rect(10, 10, 10, 10), fade, false, false);
    const int a = fade == 255 ? 255 : 128;
    EXPECT_TRUE(Near(PixelAt(context.get(), 45, 45), {0, a, 0, a}, 3)) << +fade;  // centre
    EXPECT_TRUE(Near(PixelAt(context.get(), 5, 45), {0, 0, a, a}, 3)) << +fade;   // left edge
    EXPECT_TRUE(Near(PixelAt(context.get(), 85, 85), {0, 0, a, a}, 3)) << +fade;  // corner
    EXPECT_EQ(0, PixelAt(context.get(), 95, 95).a);
  }
  // Nothing without an image, or when the paint rectangle misses.
  std::unique_ptr<ui::IRenderContext> context = Context(20, 20);
  context->DrawImage(Rect(0, 0, 20, 20), static_cast<Gdiplus::GpImage*>(nullptr),
                     Rect(0, 0, 20, 20), Rect(0, 0, 30, 30), Rect(), 255, false, false);
  context->DrawImage(Rect(50, 50, 60, 60), image.get(), Rect(0, 0, 20, 20), Rect(0, 0, 30, 30),
                     Rect(), 255, false, false);
  EXPECT_FALSE(AnyInk(context.get(), Rect(0, 0, 20, 20)));
}

}  // namespace
