// Arabic drawn through the render context on real DIBs with Wine's Tahoma:
// where it lands for each alignment, that words read right to left and
// letters join (two words of very different widths, no glyph compared), the
// alpha it leaves on a transparent target, the window origin and clip, that
// measuring holds what is drawn, that GDI and GDI+ put Latin text in the
// same place, and decorated Arabic in visual order. Probes allow ±2 per
// channel.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/ui/render_test_support.h"
#include "ui/core/named_fonts.h"
#include "ui/core/ui_globals.h"
#include "ui/render/gdi_text.h"
#include "ui/render/text_effect.h"

namespace {

using render_test::Bgra;
using render_test::Near;
using render_test::PixelAt;
using render_test::RenderTest;
using ui::Rect;

// "General" (ain alef meem).
const wchar_t kWord[] = L"\u0639\u0627\u0645";
// A narrow word (one beh) then a wide one (seven joined meems): read right
// to left, the narrow word is the rightmost.
const wchar_t kNarrowThenWide[] = L"\u0628 \u0645\u0645\u0645\u0645\u0645\u0645\u0645";

constexpr int kInk = 48;  // alpha that counts as ink

// The box of the pixels with ink in `area`; empty without any.
Rect InkBox(ui::IRenderContext* context, const Rect& area) {
  Rect box(area.right, area.bottom, area.left, area.top);
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      if (PixelAt(context, x, y).a >= kInk) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
    }
  }
  return box.IsEmpty() ? Rect() : box;
}

Rect WholeOf(ui::IRenderContext* context) {
  return Rect(0, 0, context->GetWidth(), context->GetHeight());
}

// The column spans [left, right) that hold ink, left to right; columns
// without ink closer than `gap` are bridged.
std::vector<std::pair<int, int>> InkSpans(ui::IRenderContext* context, int gap = 3) {
  std::vector<std::pair<int, int>> spans;
  for (int x = 0; x < context->GetWidth(); ++x) {
    bool ink = false;
    for (int y = 0; y < context->GetHeight() && !ink; ++y)
      ink = PixelAt(context, x, y).a >= kInk;
    if (!ink)
      continue;
    if (!spans.empty() && x - spans.back().second < gap)
      spans.back().second = x + 1;
    else
      spans.push_back({x, x + 1});
  }
  return spans;
}

class RtlTextTest : public RenderTest {
 protected:
  static HFONT GdiFont(const wchar_t* id) { return ui::UiGlobals::GetFont(id)->font; }
};

TEST_F(RtlTextTest, ArabicLandsInsideItsRectangleAsAligned) {
  const Rect rect(10, 10, 290, 60);
  struct Case {
    uint32_t flags;
    const char* name;
  } cases[] = {
      {DT_SINGLELINE | DT_VCENTER, "left"},
      {DT_SINGLELINE | DT_VCENTER | DT_CENTER, "centre"},
      {DT_SINGLELINE | DT_VCENTER | DT_RIGHT, "right"},
      {DT_BOTTOM | DT_RIGHT, "wrapped block at the bottom right"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ui::IRenderContext> context = Context(300, 70);
    context->DrawText(rect, kWord, 0xFF3366CC, L"mid", c.flags, 255, false);
    const Rect ink = InkBox(context.get(), WholeOf(context.get()));
    ASSERT_FALSE(ink.IsEmpty());
    EXPECT_EQ(ink, ink.Intersect(rect)) << "ink outside the rectangle";
    EXPECT_GT(ink.Width(), 20);
    if (c.flags & DT_CENTER) {
      EXPECT_NEAR(150, (ink.left + ink.right) / 2, 3);
    } else if (c.flags & DT_RIGHT) {
      EXPECT_NEAR(rect.right, ink.right, 4);
    } else {
      EXPECT_NEAR(rect.left, ink.left, 4);
    }
    if (c.flags & DT_BOTTOM)
      EXPECT_NEAR(rect.bottom, ink.bottom, 6);
    else
      EXPECT_NEAR(35, (ink.top + ink.bottom) / 2, 6);
  }
}

TEST_F(RtlTextTest, WordsReadRightToLeftAndLettersJoin) {
  // Left-aligned and centred alike: the wide word is drawn left of the
  // narrow one. A renderer that keeps logical order puts it on the right.
  for (uint32_t align : {0u, static_cast<uint32_t>(DT_CENTER)}) {
    std::unique_ptr<ui::IRenderContext> context = Context(400, 60);
    context->DrawText(Rect(0, 0, 400, 60), kNarrowThenWide, 0xFFFFFFFF, L"big",
                      DT_SINGLELINE | DT_VCENTER | align, 255, false);
    const std::vector<std::pair<int, int>> spans = InkSpans(context.get());
    ASSERT_GE(spans.size(), 2u) << "align " << align;
    const int leftmost = spans.front().second - spans.front().first;
    const int rightmost = spans.back().second - spans.back().first;
    EXPECT_GT(leftmost, 2 * rightmost) << "align " << align;
  }

  // Joined letters are narrower than the same letters standing alone.
  std::unique_ptr<ui::IRenderContext> context = Context(10, 10);
  const Rect joined =
      context->MeasureText(L"\u0628\u0628\u0628\u0628\u0628\u0628", L"big", DT_SINGLELINE, -1);
  const Rect apart =
      context->MeasureText(L"\uFE8F\uFE8F\uFE8F\uFE8F\uFE8F\uFE8F", L"big", DT_SINGLELINE, -1);
  EXPECT_LT(joined.Width() * 10, apart.Width() * 8);
}

TEST_F(RtlTextTest, InkCarriesAlphaAndTheBackgroundStaysClear) {
  struct Case {
    uint32_t color;
    uint8_t fade;
    int alpha;  // of the most opaque ink
  } cases[] = {
      {0xFF3366CC, 255, 255},
      {0x803366CC, 255, 128},
      {0xFF3366CC, 128, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.color << " fade " << std::dec << int{c.fade});
    std::unique_ptr<ui::IRenderContext> context = Context(200, 50);
    context->DrawText(Rect(10, 5, 190, 45), kWord, c.color, L"big",
                      DT_SINGLELINE | DT_VCENTER | DT_CENTER, c.fade, false);
    Bgra most = {0, 0, 0, 0};
    for (int y = 0; y < 50; ++y) {
      for (int x = 0; x < 200; ++x) {
        const Bgra p = PixelAt(context.get(), x, y);
        // Premultiplied: no channel above alpha; no colour without alpha.
        EXPECT_LE(std::max({p.b, p.g, p.r}), p.a + 1) << x << "," << y;
        if (p.a > most.a)
          most = p;
        if (x < 10 || x >= 190 || y < 5 || y >= 45) {
          ASSERT_EQ(0, p.a) << "outside at " << x << "," << y;
        }
      }
    }
    const int a = c.alpha;
    EXPECT_TRUE(Near(most, {0xCC * a / 255, 0x66 * a / 255, 0x33 * a / 255, a}));
  }
  // Fade 0 leaves nothing.
  std::unique_ptr<ui::IRenderContext> blank = Context(200, 50);
  blank->DrawText(Rect(0, 0, 200, 50), kWord, 0xFFFFFFFF, L"big", DT_SINGLELINE, 0, false);
  EXPECT_TRUE(InkBox(blank.get(), WholeOf(blank.get())).IsEmpty());

  // On an opaque background the text darkens it and alpha stays whole.
  std::unique_ptr<ui::IRenderContext> opaque = Context(200, 50);
  opaque->DrawColor(Rect(0, 0, 200, 50), 0xFFFFFFFF, 255);
  opaque->DrawText(Rect(0, 0, 200, 50), kWord, 0xFF000000, L"big",
                   DT_SINGLELINE | DT_VCENTER | DT_CENTER, 255, false);
  int darkest = 255;
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 200; ++x) {
      const Bgra p = PixelAt(opaque.get(), x, y);
      ASSERT_EQ(255, p.a) << x << "," << y;
      darkest = std::min(darkest, p.g);
    }
  }
  EXPECT_LE(darkest, 2);
}

TEST_F(RtlTextTest, WindowOriginAndClipAreHonoured) {
  std::unique_ptr<ui::IRenderContext> reference = Context(260, 80);
  reference->DrawText(Rect(30, 20, 230, 60), kWord, 0xFFFFFFFF, L"big",
                      DT_SINGLELINE | DT_VCENTER | DT_CENTER, 255, false);
  const Rect expected = InkBox(reference.get(), WholeOf(reference.get()));
  ASSERT_FALSE(expected.IsEmpty());

  // Logical (50, 30) is device (30, 20).
  std::unique_ptr<ui::IRenderContext> moved = Context(260, 80);
  moved->SetWindowOrg({20, 10});
  moved->DrawText(Rect(50, 30, 250, 70), kWord, 0xFFFFFFFF, L"big",
                  DT_SINGLELINE | DT_VCENTER | DT_CENTER, 255, false);
  EXPECT_EQ(expected, InkBox(moved.get(), WholeOf(moved.get())));

  // A clip through the word's middle (logical, so device x < middle) keeps
  // the left half only.
  const int middle = (expected.left + expected.right) / 2;
  moved->Clear();
  moved->SetClip(Rect(0, 0, middle + 20, 100));
  moved->DrawText(Rect(50, 30, 250, 70), kWord, 0xFFFFFFFF, L"big",
                  DT_SINGLELINE | DT_VCENTER | DT_CENTER, 255, false);
  moved->ClearClip();
  const Rect clipped = InkBox(moved.get(), WholeOf(moved.get()));
  EXPECT_EQ(expected.left, clipped.left);
  EXPECT_LE(clipped.right, middle);
}

TEST_F(RtlTextTest, MeasuredSizeHoldsWhatIsDrawn) {
  std::unique_ptr<ui::IRenderContext> context = Context(400, 200);
  const Rect size = context->MeasureText(kNarrowThenWide, L"mid", DT_SINGLELINE, -1);
  ASSERT_GT(size.Width(), 40);
  const uint32_t flags = DT_SINGLELINE | DT_END_ELLIPSIS;
  // In a box of the measured size nothing is cut: it draws as in a wide one.
  context->DrawText(Rect(0, 0, size.Width(), size.Height()), kNarrowThenWide, 0xFFFFFFFF, L"mid",
                    flags, 255, false);
  const Rect fitted = InkBox(context.get(), WholeOf(context.get()));
  context->Clear();
  context->DrawText(Rect(0, 0, 400, size.Height()), kNarrowThenWide, 0xFFFFFFFF, L"mid", flags, 255,
                    false);
  EXPECT_EQ(InkBox(context.get(), WholeOf(context.get())), fitted);
  EXPECT_LE(fitted.right, size.Width());
  EXPECT_LE(fitted.bottom, size.Height());

  // Bounded: wrapped onto more lines, each within the width.
  const std::wstring sentence =
      L"\u0639\u0646\u0648\u0627\u0646 \u0623\u0637\u0648\u0644 "
      L"\u0628\u0643\u062B\u064A\u0631 \u0645\u0646 \u0623\u0646";
  const Rect line = context->MeasureText(sentence, L"mid", DT_SINGLELINE, -1);
  const Rect wrapped = context->MeasureText(sentence, L"mid", 0, line.Width() / 2);
  EXPECT_LE(wrapped.Width(), line.Width() / 2 + 1);
  EXPECT_GE(wrapped.Height(), 2 * line.Height() - 2);
  // A missing font measures (0, 0, 1, 1), as GDI+ measuring does.
  EXPECT_EQ(Rect(0, 0, 1, 1), context->MeasureText(kWord, L"missing", 0, -1));
}

TEST_F(RtlTextTest, GdiAndGdiplusPlaceLatinTextAlike) {
  const Rect rect(10, 10, 290, 90);
  const uint32_t cases[] = {
      DT_SINGLELINE | DT_VCENTER,
      DT_SINGLELINE | DT_VCENTER | DT_CENTER,
      DT_SINGLELINE | DT_BOTTOM | DT_RIGHT,
      DT_VCENTER | DT_CENTER,  // a wrapped block, placed by hand
      DT_BOTTOM,
      0,
  };
  for (uint32_t flags : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << std::hex << flags);
    std::unique_ptr<ui::IRenderContext> gdiplus = Context(300, 100);
    gdiplus->DrawText(rect, L"Tarnvale", 0xFFFFFFFF, L"mid", flags, 255, false);
    std::unique_ptr<ui::IRenderContext> gdi = Context(300, 100);
    ui::DrawGdiText(gdi->GetDC(), rect, L"Tarnvale", GdiFont(L"mid"), flags, false, 0xFFFFFFFF);
    const Rect a = InkBox(gdiplus.get(), WholeOf(gdiplus.get()));
    const Rect b = InkBox(gdi.get(), WholeOf(gdi.get()));
    ASSERT_FALSE(a.IsEmpty());
    EXPECT_NEAR(a.left, b.left, 2);
    EXPECT_NEAR(a.right, b.right, 2);
    EXPECT_NEAR(a.top, b.top, 2);
    EXPECT_NEAR(a.bottom, b.bottom, 2);
  }
}

TEST_F(RtlTextTest, DecoratedArabicReadsRightToLeft) {
  // Filled path text without spacing, and laid out run by run with spacing
  // from the right edge.
  for (int spacing : {0, 2}) {
    SCOPED_TRACE(testing::Message() << "spacing " << spacing);
    std::unique_ptr<ui::ITextEffect> effect = factory_.CreateTextEffect();
    effect->SetCharacterSpacing(spacing);
    std::unique_ptr<ui::IRenderContext> context = Context(400, 60);
    context->DrawTextWithEffect(Rect(0, 0, 400, 60), kNarrowThenWide, 0xFFFFFFFF, L"big",
                                DT_SINGLELINE | DT_VCENTER | DT_RIGHT, effect.get(), false);
    const std::vector<std::pair<int, int>> spans = InkSpans(context.get());
    ASSERT_GE(spans.size(), 2u);
    const int leftmost = spans.front().second - spans.front().first;
    const int rightmost = spans.back().second - spans.back().first;
    EXPECT_GT(leftmost, 2 * rightmost);
  }
}

}  // namespace
