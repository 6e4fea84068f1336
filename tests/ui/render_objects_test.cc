// The drawing objects the render factory makes: pens, brushes, paths,
// matrices and DIBs, and text effects with outlines, gradients and spaced
// clusters, on real GDI+ objects.
#include <windows.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/ui/render_test_support.h"
#include "ui/core/skin_limits.h"
#include "ui/render/auto_clip.h"
#include "ui/render/render_context.h"

namespace {

using render_test::Bgra;
using render_test::FixtureDib;
using render_test::Near;
using render_test::PixelAt;
using render_test::RenderTest;
using ui::Rect;

namespace G = Gdiplus::DllExports;

class RenderObjectsTest : public RenderTest {};

TEST_F(RenderObjectsTest, PenKeepsItsSettingsAndClonesThem) {
  std::unique_ptr<ui::IPen> pen = factory_.CreatePen(0x80112233u, 3);
  EXPECT_EQ(0x80112233u, pen->GetColor());
  EXPECT_EQ(3, pen->GetWidth());
  pen->SetWidth(7);
  pen->SetColor(0xFF445566u);
  pen->SetStartCap(Gdiplus::LineCapRound);
  pen->SetEndCap(Gdiplus::LineCapSquare);
  pen->SetDashCap(Gdiplus::DashCapTriangle);
  pen->SetLineJoin(Gdiplus::LineJoinBevel);
  pen->SetDashStyle(Gdiplus::DashStyleDot);
  std::unique_ptr<ui::IPen> copy = pen->Clone();
  for (ui::IPen* p : {pen.get(), copy.get()}) {
    EXPECT_EQ(7, p->GetWidth());
    EXPECT_EQ(0xFF445566u, p->GetColor());
    EXPECT_EQ(Gdiplus::LineCapRound, p->GetStartCap());
    EXPECT_EQ(Gdiplus::LineCapSquare, p->GetEndCap());
    EXPECT_EQ(Gdiplus::DashCapTriangle, p->GetDashCap());
    EXPECT_EQ(Gdiplus::LineJoinBevel, p->GetLineJoin());
    EXPECT_EQ(Gdiplus::DashStyleDot, p->GetDashStyle());
    EXPECT_EQ(0, static_cast<ui::Pen_GdiPlus*>(p)->GetLastStatus());
  }
}

TEST_F(RenderObjectsTest, PathBoundsHitTestsAndTransforms) {
  std::unique_ptr<ui::IPath> path = factory_.CreatePath();
  EXPECT_TRUE(path->GetBound(nullptr).IsEmpty());
  EXPECT_EQ(Gdiplus::FillModeAlternate, path->GetFillMode());
  path->SetFillMode(Gdiplus::FillModeWinding);
  EXPECT_EQ(Gdiplus::FillModeWinding, path->GetFillMode());

  path->AddRect(Rect(10, 20, 30, 60));
  EXPECT_EQ(Rect(10, 20, 30, 60), path->GetBound(nullptr));
  std::unique_ptr<ui::IPen> wide = factory_.CreatePen(0xFF000000u, 10);
  const Rect widened = path->GetBound(wide.get());
  EXPECT_LT(widened.left, 10);
  EXPECT_GT(widened.bottom, 60);
  EXPECT_TRUE(path->IsContainsPoint(20, 40));
  EXPECT_FALSE(path->IsContainsPoint(5, 40));
  EXPECT_TRUE(path->IsStrokeContainsPoint(10, 40, wide.get()));
  EXPECT_FALSE(path->IsStrokeContainsPoint(20, 40, wide.get()));

  std::unique_ptr<ui::IPath> copy = path->Clone();
  path->Reset();
  EXPECT_TRUE(path->GetBound(nullptr).IsEmpty());
  EXPECT_EQ(Rect(10, 20, 30, 60), copy->GetBound(nullptr));

  // A quarter turn about (10, 10) takes (20, 10) to (10, 20).
  std::unique_ptr<ui::IMatrix> matrix = factory_.CreateMatrix();
  matrix->RotateAt(90.0f, ui::Point{10, 10});
  Gdiplus::Point point(20, 10);
  G::GdipTransformMatrixPointsI(static_cast<ui::Matrix_Gdiplus*>(matrix.get())->GetMatrix(), &point,
                                1);
  EXPECT_EQ(10, point.X);
  EXPECT_EQ(20, point.Y);
  // Operations prepend: translate then scale scales first.
  std::unique_ptr<ui::IMatrix> moved = factory_.CreateMatrix();
  moved->Translate(100, 0);
  moved->Scale(2, 3);
  std::unique_ptr<ui::IPath> square = factory_.CreatePath();
  square->AddRect(0, 0, 10, 10);
  square->Transform(moved.get());
  EXPECT_EQ(Rect(100, 0, 120, 30), square->GetBound(nullptr));
  square->Transform(nullptr);  // nothing
  EXPECT_EQ(Rect(100, 0, 120, 30), square->GetBound(nullptr));

  // Points: lines, a polygon, a curve, with null or empty lists safe.
  std::unique_ptr<ui::IPath> shape = factory_.CreatePath();
  const ui::Point triangle[] = {{0, 0}, {40, 0}, {0, 40}};
  shape->AddPolygon(triangle, 3);
  EXPECT_TRUE(shape->IsContainsPoint(5, 5));
  EXPECT_FALSE(shape->IsContainsPoint(35, 35));
  EXPECT_EQ(0, static_cast<ui::Path_Gdiplus*>(shape.get())->GetLastStatus());
  // A failing call (no points) is recorded, not thrown, and stays recorded
  // through later successful calls.
  shape->AddLines(nullptr, 5);
  const int32_t failed = static_cast<ui::Path_Gdiplus*>(shape.get())->GetLastStatus();
  EXPECT_NE(0, failed);
  shape->AddCurve(triangle, 0);
  shape->AddEllipse(Rect(100, 100, 110, 120));
  shape->AddArc(0, 0, 10, 10, 0, 90);
  shape->AddPie(0, 0, 10, 10, 0, 90);
  shape->AddBezier(0, 0, 1, 1, 2, 2, 3, 3);
  shape->StartFigure();
  shape->AddLine(0, 0, 1, 1);
  shape->CloseFigure();
  EXPECT_EQ(120, shape->GetBound(nullptr).bottom);
  EXPECT_EQ(failed, static_cast<ui::Path_Gdiplus*>(shape.get())->GetLastStatus());
}

TEST_F(RenderObjectsTest, BitmapInitFailsCleanlyAndDetachForgetsTheSize) {
  std::unique_ptr<ui::IBitmap> bitmap = factory_.CreateBitmap();
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_FALSE(bitmap->Init(nullptr, 4, 4, true));
  EXPECT_TRUE(bitmap->Init(dc, 4, 3, true));
  EXPECT_EQ(4, bitmap->GetWidth());
  ASSERT_NE(nullptr, bitmap->GetBits());
  bitmap->GetBits()[0] = 9;
  bitmap->Clear();
  EXPECT_EQ(0, bitmap->GetBits()[0]);
  // A failed Init still discards the old bitmap.
  EXPECT_FALSE(bitmap->Init(dc, 0, 3, true));
  EXPECT_EQ(nullptr, bitmap->GetBitmap());
  EXPECT_EQ(0, bitmap->GetWidth());
  bitmap->Clear();  // safe when empty
  bitmap->ClearAlpha(Rect(0, 0, 9, 9), 1);
  bitmap->RestoreAlpha(Rect(0, 0, 9, 9), Rect(), 1);
  EXPECT_FALSE(bitmap->Init(dc, 100000, 100000, true));  // too large for one DIB
  // Bottom-up: row 0 of the bits is the bottom row.
  ASSERT_TRUE(bitmap->Init(dc, 2, 2, false));
  HGDIOBJ old = SelectObject(dc, bitmap->GetBitmap());
  SetPixelV(dc, 0, 0, RGB(255, 0, 0));
  GdiFlush();
  EXPECT_EQ(0, bitmap->GetBits()[2]);
  EXPECT_EQ(255, bitmap->GetBits()[2 * 4 + 2]);
  SelectObject(dc, old);
  HBITMAP handle = bitmap->DetachBitmap();
  EXPECT_NE(nullptr, handle);
  EXPECT_EQ(0, bitmap->GetWidth());
  EXPECT_EQ(nullptr, bitmap->GetBits());
  DeleteObject(handle);
  DeleteDC(dc);
}

TEST_F(RenderObjectsTest, TextureBrushTilesItsBitmapAndSolidBrushClones) {
  FixtureDib tile(2, 1);
  tile.Set(0, 0, {0, 0, 255, 255});
  tile.Set(1, 0, {255, 0, 0, 255});
  std::unique_ptr<ui::IBrush> texture = factory_.CreateBrush(tile.get());
  EXPECT_EQ(0u, texture->GetColor());
  EXPECT_EQ(nullptr, texture->GetBrush());
  std::unique_ptr<ui::IBrush> copy = texture->Clone();
  std::unique_ptr<ui::IRenderContext> context = Context(10, 4);
  std::unique_ptr<ui::IPath> path = factory_.CreatePath();
  path->AddRect(Rect(0, 0, 10, 4));
  context->FillPath(path.get(), copy.get());
  // Red, blue, red, blue... from the origin (one-pixel columns).
  EXPECT_TRUE(Near(PixelAt(context.get(), 4, 2), {0, 0, 255, 255}));
  EXPECT_TRUE(Near(PixelAt(context.get(), 7, 2), {255, 0, 0, 255}));

  std::unique_ptr<ui::IBrush> solid = factory_.CreateBrush(0xFF00FF00u);
  EXPECT_EQ(0xFF00FF00u, solid->Clone()->GetColor());
  context->FillPath(path.get(), solid->Clone().get());
  EXPECT_TRUE(Near(PixelAt(context.get(), 7, 2), {0, 255, 0, 255}));
}

TEST_F(RenderObjectsTest, AutoClipHoldsForItsScopeOnlyWhenEnabled) {
  std::unique_ptr<ui::IRenderContext> context = Context(20, 20);
  ASSERT_TRUE(context);
  const Bgra red{0, 0, 255, 255};
  const Bgra blue{255, 0, 0, 255};
  auto fill = [&](uint32_t argb) { context->DrawColor(Rect(0, 0, 20, 20), argb, 255); };
  {
    const ui::AutoClip off(context.get(), Rect(0, 0, 5, 5), false);
    fill(0xFFFF0000);
  }
  EXPECT_TRUE(Near(PixelAt(context.get(), 15, 15), red)) << "a disabled clip clips nothing";
  {
    const ui::AutoClip square(context.get(), Rect(0, 0, 10, 10));
    {
      const ui::AutoClip round(context.get(), Rect(0, 0, 10, 10), 4, 4);
      fill(0xFF0000FF);
    }
    EXPECT_TRUE(Near(PixelAt(context.get(), 5, 5), blue));
    EXPECT_TRUE(Near(PixelAt(context.get(), 0, 0), red)) << "outside the rounded corner";
    EXPECT_TRUE(Near(PixelAt(context.get(), 15, 15), red));
  }
  fill(0xFF0000FF);
  EXPECT_TRUE(Near(PixelAt(context.get(), 15, 15), blue)) << "no clip once both ended";
}

TEST(TextEffectColors, OutlineColourTableWithAndWithoutGradient) {
  const uint32_t a = 0xFF0000FFu, b = 0xFFFF0000u;
  struct Case {
    int32_t n;
    std::vector<uint32_t> colors;
  } cases[] = {
      {5, {a, a, b, b, b}},  // pens 5, 4, 3 draw in b, then 2 and 1 in a
      {4, {a, a, b, b}},    {1, {b}}, {2, {a, b}}, {0, {}}, {-3, {}},
      // Past the bound the list is refused, not allocated.
      {ui::kMaxOutlineEntries + 1, {}}, {2000000000, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.colors, ui::SplitOutlineColors(a, b, c.n)) << c.n;

  ui::GdiplusSession session;
  EXPECT_TRUE(ui::GradientOutlineColors(a, b, 0).empty());
  EXPECT_TRUE(ui::GradientOutlineColors(a, b, -1).empty());
  EXPECT_TRUE(ui::GradientOutlineColors(a, b, ui::kMaxOutlineEntries + 1).empty());
  EXPECT_TRUE(ui::GradientOutlineColors(a, b, 2000000000).empty());
  EXPECT_EQ(static_cast<size_t>(ui::kMaxOutlineEntries),
            ui::GradientOutlineColors(a, b, ui::kMaxOutlineEntries).size());
  // A gradient from a half-transparent blue to red: left to right, each
  // entry opaque, blue falling and red rising.
  const std::vector<uint32_t> gradient = ui::GradientOutlineColors(0x400000FFu, b, 8);
  ASSERT_EQ(8u, gradient.size());
  for (size_t i = 0; i < gradient.size(); ++i) {
    EXPECT_EQ(0xFFu, gradient[i] >> 24) << i;
    if (i > 0) {
      EXPECT_LE(gradient[i] & 0xFF, gradient[i - 1] & 0xFF) << i;
      EXPECT_GE((gradient[i] >> 16) & 0xFF, (gradient[i - 1] >> 16) & 0xFF) << i;
    }
  }
  EXPECT_GT(gradient.front() & 0xFF, 0xC0u);
  EXPECT_GT((gradient.back() >> 16) & 0xFF, 0xC0u);

  ui::TextEffect_GdiPlus effect;
  effect.AddOutline(a, b, 0, false);
  EXPECT_TRUE(effect.has_outline());  // the flag is set, but there are no pens
  EXPECT_TRUE(effect.outline_colors().empty());
  effect.AddOutline(a, b, 3, false);
  EXPECT_EQ((std::vector<uint32_t>{a, b, b}), effect.outline_colors());
  effect.AddOutline(a, b, 3, true);
  EXPECT_EQ(3u, effect.outline_colors().size());
}

// Which colours of a few hues appear among the pixels of an area.
struct Hues {
  bool red = false, green = false, blue = false;
};
Hues HuesIn(ui::IRenderContext* context, const Rect& area) {
  Hues hues;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const Bgra p = PixelAt(context, x, y);
      if (p.a < 200)
        continue;
      hues.red |= p.r > 200 && p.g < 60 && p.b < 60;
      hues.green |= p.g > 200 && p.r < 60 && p.b < 60;
      hues.blue |= p.b > 200 && p.r < 60 && p.g < 60;
    }
  }
  return hues;
}

TEST_F(RenderObjectsTest, TextEffectStrokesOutlinesThenFills) {
  std::unique_ptr<ui::ITextEffect> effect = factory_.CreateTextEffect();
  std::unique_ptr<ui::IRenderContext> context = Context(240, 60);
  // Outline blue (wide pens) and green (narrow), fill red.
  effect->AddOutline(0xFF0000FFu, 0xFF00FF00u, 6, false);
  context->DrawTextWithEffect(Rect(4, 4, 236, 56), L"HHMM", 0xFFFF0000u, L"big", 0, effect.get(),
                              false);
  Hues hues = HuesIn(context.get(), Rect(0, 0, 240, 60));
  EXPECT_TRUE(hues.red);
  EXPECT_TRUE(hues.blue);
  // The widest pens (the last colours, green) go first and show around the
  // narrower blue ones.
  EXPECT_TRUE(hues.green);

  // A gradient fill from green to blue replaces the text colour.
  std::unique_ptr<ui::ITextEffect> gradient = factory_.CreateTextEffect();
  gradient->SetGradient(0xFF00FF00u, 0xFF0000FFu, 1.0f, 1.0f);
  context = Context(240, 60);
  context->DrawTextWithEffect(Rect(4, 4, 236, 56), L"HHMM", 0xFFFF0000u, L"big", 0, gradient.get(),
                              false);
  hues = HuesIn(context.get(), Rect(0, 0, 240, 60));
  EXPECT_FALSE(hues.red);
  EXPECT_TRUE(hues.green || hues.blue);

  // No font, no text, no effect: nothing.
  context = Context(240, 60);
  context->DrawTextWithEffect(Rect(0, 0, 240, 60), L"HH", 0xFFFF0000u, L"missing", 0, effect.get(),
                              false);
  context->DrawTextWithEffect(Rect(0, 0, 240, 60), L"", 0xFFFF0000u, L"text", 0, effect.get(),
                              false);
  context->DrawTextWithEffect(Rect(0, 0, 240, 60), L"HH", 0xFFFF0000u, L"text", 0, nullptr, false);
  hues = HuesIn(context.get(), Rect(0, 0, 240, 60));
  EXPECT_FALSE(hues.red || hues.green || hues.blue);
}

TEST_F(RenderObjectsTest, SpacedTextAdvancesByClustersAndStacksLines) {
  auto ink_right_edge = [&](ui::ITextEffect* effect, const std::wstring& text, uint32_t flags) {
    std::unique_ptr<ui::IRenderContext> context = Context(400, 120);
    context->DrawTextWithEffect(Rect(10, 10, 390, 110), text, 0xFFFFFFFFu, L"mid", flags, effect,
                                false);
    int left = 400, right = -1, bottom = -1;
    for (int y = 0; y < 120; ++y) {
      for (int x = 0; x < 400; ++x) {
        if (PixelAt(context.get(), x, y).a > 0) {
          left = std::min(left, x);
          right = std::max(right, x);
          bottom = std::max(bottom, y);
        }
      }
    }
    return std::vector<int>{left, right, bottom};
  };
  std::unique_ptr<ui::ITextEffect> plain = factory_.CreateTextEffect();
  std::unique_ptr<ui::ITextEffect> spaced = factory_.CreateTextEffect();
  spaced->SetCharacterSpacing(6);
  EXPECT_EQ(6, spaced->GetCharacterSpacing());
  const std::vector<int> tight = ink_right_edge(plain.get(), L"ab c", 0);
  const std::vector<int> wide = ink_right_edge(spaced.get(), L"ab c", 0);
  // Three advances of 6 extra pixels, within what rounding of the advances
  // and the space width can move.
  EXPECT_GE(wide[1] - tight[1], 3 * 6 - 8);
  EXPECT_LE(wide[1] - tight[1], 3 * 6 + 12);
  // A second line starts one cluster height lower.
  const std::vector<int> one_line = ink_right_edge(spaced.get(), L"ab", 0);
  const std::vector<int> two_lines = ink_right_edge(spaced.get(), L"ab\nab", 0);
  EXPECT_GT(two_lines[2], one_line[2] + 15);
  // Far alignment lays right to left from the rectangle's right edge.
  const std::vector<int> rtl = ink_right_edge(spaced.get(), L"ab", DT_RIGHT);
  EXPECT_GT(rtl[0], 300);
  EXPECT_LE(rtl[1], 392);
  // An Arabic word stays whole: spacing would tear its joined letters apart,
  // so it takes none.
  const std::wstring arabic = L"\u0645\u0631\u062d\u0628\u0627";
  const std::vector<int> joined = ink_right_edge(plain.get(), arabic, DT_RIGHT);
  const std::vector<int> joined_spaced = ink_right_edge(spaced.get(), arabic, DT_RIGHT);
  EXPECT_NEAR(joined[1] - joined[0], joined_spaced[1] - joined_spaced[0], 1);
}

}  // namespace
