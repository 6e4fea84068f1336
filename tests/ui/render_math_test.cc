// The arithmetic under the render layer, without a device context: fades,
// the text brush alpha, DT flags to a GDI+ string format, and the pieces of
// a nine-grid image, smooth resampling of an image piece.
#include <windows.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ui/render/color_fade.h"
#include "ui/render/geometry.h"
#include "ui/render/nine_grid.h"
#include "ui/render/smooth_resample.h"
#include "ui/render/string_format_mapping.h"
#include "ui/render/supersample.h"

namespace {

using ui::Rect;

// Two dirty strips painted in one pass: an empty side (nothing dirty yet, or
// a layout that moved nothing) must not stretch the span to the origin.
TEST(RectSpan, HoldsBothAndAnEmptySideAddsNothing) {
  struct Case {
    Rect a, b, span;
  };
  const Case cases[] = {
      {Rect(10, 10, 20, 20), Rect(30, 5, 40, 15), Rect(10, 5, 40, 20)},
      {Rect(), Rect(30, 5, 40, 15), Rect(30, 5, 40, 15)},
      {Rect(10, 10, 20, 20), Rect(), Rect(10, 10, 20, 20)},
      {Rect(10, 10, 20, 20), Rect(50, 50, 50, 60), Rect(10, 10, 20, 20)},
      {Rect(0, 0, 100, 100), Rect(10, 10, 20, 20), Rect(0, 0, 100, 100)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.span, c.a.Span(c.b));
    EXPECT_EQ(c.span, c.b.Span(c.a));
  }
}

// Supersampled drawing is boxed down into premultiplied pixels: a block's
// coverage becomes alpha, and a transparent sample's colour (GDI+ leaves
// any there) must not tint the edge.
TEST(Supersample, BlocksBecomePremultipliedMeans) {
  struct Case {
    const char* what;
    std::vector<uint32_t> samples;  // 2 x 2
    uint32_t pixel;
  } cases[] = {
      {"opaque", {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000}, 0xFFFF0000},
      {"half covered", {0xFFFFFFFF, 0xFFFFFFFF, 0x00000000, 0x00000000}, 0x80808080},
      {"transparent white beside black", {0xFF000000, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF},
       0x40000000},
      {"a translucent sample", {0x80FF0000, 0, 0, 0}, 0x20200000},
      {"mixed colours", {0xFFFF0000, 0xFF0000FF, 0xFF00FF00, 0xFF000000}, 0xFF404040},
      {"nothing", {0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    const std::vector<uint32_t> out = ui::DownsamplePremultiplied(c.samples, 2, 2, 2);
    ASSERT_EQ(1u, out.size()) << c.what;
    EXPECT_EQ(c.pixel, out[0]) << c.what << " " << std::hex << out[0];
  }
  // Each block lands in its own pixel; a partial last block is dropped.
  std::vector<uint32_t> strip(5 * 2, 0u);
  strip[2] = strip[3] = strip[7] = strip[8] = 0xFF0000FF;  // the second block
  const std::vector<uint32_t> two = ui::DownsamplePremultiplied(strip, 5, 2, 2);
  ASSERT_EQ(2u, two.size());
  EXPECT_EQ(0u, two[0]);
  EXPECT_EQ(0xFF0000FFu, two[1]);
  EXPECT_TRUE(ui::DownsamplePremultiplied(strip, 5, 2, 0).empty());
  EXPECT_TRUE(ui::DownsamplePremultiplied(strip, 5, 2, 3).empty());  // no whole block
  EXPECT_TRUE(ui::DownsamplePremultiplied(strip, 5, 3, 2).empty());  // too few samples
}

TEST(ColorFade, FillAlphaFromColourAndFade) {
  struct Case {
    uint32_t color;
    uint8_t fade;
    uint32_t fill;
  } cases[] = {
      // 85 * (147 / 255.0) = 48.99.. truncates to 48.
      {0x55336699, 147, 0x30336699},
      {0xFFFFFFFF, 128, 0x80FFFFFF},
      // Fade 255 keeps a fill unchanged.
      {0xFFFFFFFF, 255, 0xFFFFFFFF},
      {0xFF102030, 255, 0xFF102030},
      {0x80102030, 255, 0x80102030},
      {0xFF102030, 0, 0x00102030},
      {0x00FFFFFF, 200, 0x00FFFFFF},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.fill, ui::FadeFillColor(c.color, c.fade)) << std::hex << c.color << " " << +c.fade;
  // Truncated, never rounded up.
  for (int a = 0; a <= 255; ++a) {
    for (int f = 0; f < 255; ++f) {
      const int fill = ui::ColorAlpha(ui::FadeFillColor(static_cast<uint32_t>(a) << 24, f));
      ASSERT_LE(fill * 255, a * f);
      ASSERT_GE(fill, a * f / 255 - 1);
    }
  }
}

TEST(StringFormatMapping, DtFlagsBecomeTrimmingFlagsAndAlignments) {
  struct Case {
    uint32_t dt;
    bool line_limit;
    bool ellipsis;
    int32_t flags, align, line_align;
  } cases[] = {
      {0, false, false, 0, 0, 0},
      {DT_END_ELLIPSIS, false, true, 0, 0, 0},
      {DT_NOCLIP, false, false, 0x4000, 0, 0},
      {DT_SINGLELINE, false, false, 0x1000, 0, 0},
      {0, true, false, 0x2000, 0, 0},
      {DT_NOCLIP | DT_SINGLELINE, true, false, 0x7000, 0, 0},
      {DT_CENTER, false, false, 0, 1, 0},
      {DT_RIGHT, false, false, 0, 2, 0},
      {DT_CENTER | DT_RIGHT, false, false, 0, 1, 0},  // centre wins
      {DT_VCENTER, false, false, 0, 0, 1},
      {DT_BOTTOM, false, false, 0, 0, 2},
      {DT_VCENTER | DT_BOTTOM, false, false, 0, 0, 1},
      {DT_RIGHT | DT_BOTTOM | DT_END_ELLIPSIS | DT_SINGLELINE, false, true, 0x1000, 2, 2},
      {DT_WORDBREAK | DT_CALCRECT, false, false, 0, 0, 0},  // no GDI+ meaning
  };
  for (const Case& c : cases) {
    const ui::StringFormatSpec spec = ui::MapTextFlags(c.dt, c.line_limit);
    EXPECT_EQ(c.ellipsis, spec.ellipsis) << std::hex << c.dt;
    EXPECT_EQ(c.flags, spec.flags) << std::hex << c.dt;
    EXPECT_EQ(c.align, spec.alignment) << std::hex << c.dt;
    EXPECT_EQ(c.line_align, spec.line_alignment) << std::hex << c.dt;
  }
  EXPECT_EQ(0x1000, ui::MeasureFormatFlags(DT_SINGLELINE | DT_NOCLIP));
  EXPECT_EQ(0, ui::MeasureFormatFlags(DT_NOCLIP | DT_END_ELLIPSIS));
}

// A 30 x 30 source with corners of 10 drawn into 100 x 60 at (0, 0).
ui::NineGridInput Grid(bool tile_x, bool tile_y) {
  ui::NineGridInput in;
  in.paint = Rect(0, 0, 1000, 1000);
  in.dest = Rect(0, 0, 100, 60);
  in.source = Rect(0, 0, 30, 30);
  in.corners = Rect(10, 10, 10, 10);
  in.scaled_corners = in.corners;
  in.tile_x = tile_x;
  in.tile_y = tile_y;
  return in;
}

std::vector<std::pair<Rect, Rect>> Pairs(const std::vector<ui::NineGridPiece>& pieces) {
  std::vector<std::pair<Rect, Rect>> out;
  for (const auto& p : pieces)
    out.emplace_back(p.dest, p.source);
  return out;
}

::testing::AssertionResult HasPiece(const std::vector<ui::NineGridPiece>& pieces,
                                    Rect dest,
                                    Rect source) {
  for (const auto& p : pieces) {
    if (p.dest == dest && p.source == source)
      return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "no piece " << dest.left << "," << dest.top << "," << dest.right << "," << dest.bottom
         << " <- " << source.left << "," << source.top << "," << source.right << ","
         << source.bottom;
}

TEST(StringFormatMapping, EndEllipsisKeepsTheLongestPrefixThatFits) {
  // Ten pixels a character, the ellipsis included.
  const auto measure = [](const std::wstring& text) { return 10.0 * text.size(); };
  struct Case {
    const wchar_t* text;
    double width;
    const wchar_t* shown;
  } cases[] = {
      {L"", 0, L""},
      {L"Tarnvale", 80, L"Tarnvale"},          // exactly fits
      {L"Tarnvale", 79, L"Tarnva\u2026"},     // six letters and the ellipsis
      {L"Tarnvale", 10, L"\u2026"},           // only the ellipsis fits
      {L"Tarnvale", 0, L"\u2026"},            // nothing fits: still the ellipsis
      {L"ab\xD83D\xDE00" L"cd", 40, L"ab\u2026"},  // a surrogate pair is never cut
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::wstring(c.shown), ui::FitWithEndEllipsis(c.text, c.width, measure))
        << "width " << c.width;
  }
}

TEST(NineGrid, StretchedGridHasNinePiecesWithEdgesStretched) {
  const std::vector<ui::NineGridPiece> pieces = ui::LayoutNineGrid(Grid(false, false));
  ASSERT_EQ(9u, pieces.size());
  // Centre first, then the eight in the fixed order.
  EXPECT_EQ(Rect(10, 10, 90, 50), pieces[0].dest);
  EXPECT_EQ(Rect(10, 10, 20, 20), pieces[0].source);
  const Rect dests[] = {{0, 0, 10, 10},    {10, 0, 90, 10}, {90, 0, 100, 10}, {0, 10, 10, 50},
                        {90, 10, 100, 50}, {0, 50, 10, 60}, {10, 50, 90, 60}, {90, 50, 100, 60}};
  const Rect sources[] = {{0, 0, 10, 10},   {10, 0, 20, 10}, {20, 0, 30, 10},  {0, 10, 10, 20},
                          {20, 10, 30, 20}, {0, 20, 10, 30}, {10, 20, 20, 30}, {20, 20, 30, 30}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(dests[i], pieces[i + 1].dest) << i;
    EXPECT_EQ(sources[i], pieces[i + 1].source) << i;
  }
}

TEST(NineGrid, OnlyTheCentreTilesAndTilesAreCutAtTheEdge) {
  // Centre 80 x 40 from 10 x 10 tiles: 8 columns, 4 rows.
  const std::vector<ui::NineGridPiece> both = ui::LayoutNineGrid(Grid(true, true));
  EXPECT_EQ(32u + 8u, both.size());
  EXPECT_TRUE(HasPiece(both, Rect(80, 40, 90, 50), Rect(10, 10, 20, 20)));
  // Edges stay single stretched pieces.
  EXPECT_TRUE(HasPiece(both, Rect(10, 0, 90, 10), Rect(10, 0, 20, 10)));
  EXPECT_TRUE(HasPiece(both, Rect(0, 10, 10, 50), Rect(0, 10, 10, 20)));

  ui::NineGridInput in = Grid(true, false);
  in.dest = Rect(0, 0, 45, 60);  // centre 25 wide: tiles 10, 10, 5
  const std::vector<ui::NineGridPiece> x_only = ui::LayoutNineGrid(in);
  EXPECT_EQ(3u + 8u, x_only.size());
  EXPECT_TRUE(HasPiece(x_only, Rect(10, 10, 20, 50), Rect(10, 10, 20, 20)));
  EXPECT_TRUE(HasPiece(x_only, Rect(30, 10, 35, 50), Rect(10, 10, 15, 20)));  // cut
  EXPECT_TRUE(HasPiece(x_only, Rect(10, 0, 35, 10), Rect(10, 0, 20, 10)));    // top stretched

  in = Grid(false, true);
  in.dest = Rect(0, 0, 100, 45);  // centre 25 high
  const std::vector<ui::NineGridPiece> y_only = ui::LayoutNineGrid(in);
  EXPECT_EQ(3u + 8u, y_only.size());
  EXPECT_TRUE(HasPiece(y_only, Rect(10, 30, 90, 35), Rect(10, 10, 20, 15)));
}

TEST(NineGrid, CornersUseScaledDestinationAndUnscaledSource) {
  ui::NineGridInput in = Grid(false, false);
  in.scaled_corners = Rect(15, 15, 15, 15);  // the 150 % corners
  const std::vector<ui::NineGridPiece> pieces = ui::LayoutNineGrid(in);
  EXPECT_TRUE(HasPiece(pieces, Rect(0, 0, 15, 15), Rect(0, 0, 10, 10)));
  EXPECT_TRUE(HasPiece(pieces, Rect(85, 45, 100, 60), Rect(20, 20, 30, 30)));
  EXPECT_TRUE(HasPiece(pieces, Rect(15, 15, 85, 45), Rect(10, 10, 20, 20)));
}

TEST(NineGrid, PaintRectangleZeroCornersAndDegenerateTiles) {
  // Nothing when the paint rectangle misses the destination.
  ui::NineGridInput in = Grid(false, false);
  in.paint = Rect(200, 200, 300, 300);
  EXPECT_TRUE(ui::LayoutNineGrid(in).empty());

  // Only pieces meeting the paint rectangle: the top-left corner region.
  in = Grid(true, true);
  in.paint = Rect(0, 0, 12, 12);
  const auto corner_only = Pairs(ui::LayoutNineGrid(in));
  EXPECT_EQ(4u, corner_only.size());  // one centre tile, top-left, top, left

  // All corners 0: the whole source stretched (or tiled) into the destination.
  in = Grid(false, false);
  in.corners = in.scaled_corners = Rect();
  const auto whole = Pairs(ui::LayoutNineGrid(in));
  ASSERT_EQ(1u, whole.size());
  EXPECT_EQ(Rect(0, 0, 100, 60), whole[0].first);
  EXPECT_EQ(Rect(0, 0, 30, 30), whole[0].second);
  in.tile_x = in.tile_y = true;
  EXPECT_EQ(4u * 2u, ui::LayoutNineGrid(in).size());

  // Corners that eat the whole source leave no tile extent: no centre.
  in = Grid(true, true);
  in.corners = in.scaled_corners = Rect(15, 15, 15, 15);
  for (const auto& p : ui::LayoutNineGrid(in))
    EXPECT_NE(Rect(15, 15, 85, 45), p.dest);

  // Hostile sizes: a huge destination with a one-pixel tile stays bounded by
  // the paint rectangle, and inverted rectangles produce nothing odd.
  in = Grid(true, true);
  in.dest = Rect(0, 0, 500000000, 500000000);
  in.corners = in.scaled_corners = Rect();
  in.source = Rect(0, 0, 1, 1);
  in.paint = Rect(0, 0, 4, 4);
  EXPECT_EQ(16u, ui::LayoutNineGrid(in).size());
  in.dest = Rect(50, 50, 10, 10);
  EXPECT_TRUE(ui::LayoutNineGrid(in).empty());

  // Numbers near the 32-bit limit, as a hostile skin may give them: refused
  // before any sum could overflow.
  const int32_t big = 2147483647;
  const Rect extremes[] = {{-big - 1, -big - 1, big, big}, {0, 0, big, 10}, {big - 5, 0, big, 5}};
  for (const Rect& r : extremes) {
    for (int field = 0; field < 4; ++field) {
      in = Grid(true, true);
      Rect* target[] = {&in.dest, &in.source, &in.corners, &in.scaled_corners};
      *target[field] = r;
      EXPECT_TRUE(ui::LayoutNineGrid(in).empty()) << field;
    }
  }
}

}  // namespace

namespace {

// A row-major image of one grey level per pixel, alpha 255 (premultiplied
// grey is grey), and the resampler's answer for a part of it.
struct Grey {
  int32_t width, height;
  std::vector<uint8_t> bytes;
  Grey(int32_t w, int32_t h, const std::vector<int>& levels) : width(w), height(h) {
    for (int level : levels) {
      for (int c = 0; c < 3; ++c)
        bytes.push_back(static_cast<uint8_t>(level));
      bytes.push_back(255);
    }
  }
  ui::PixelPlane Plane() const {
    ui::PixelPlane plane;
    plane.bits = bytes.data();
    plane.width = width;
    plane.height = height;
    plane.stride = width * 4;
    return plane;
  }
};

// The grey levels (blue channel) of `window` of `source` resampled to w x h;
// empty when the resampler refuses.
std::vector<int> Levels(const Grey& source, int32_t w, int32_t h, const Rect& window) {
  std::vector<uint8_t> out(static_cast<size_t>(window.Width()) * window.Height() * 4 + 4, 0xEE);
  if (!ui::ResamplePiece(source.Plane(), w, h, window, out.data(), window.Width() * 4))
    return {};
  std::vector<int> levels;
  for (int32_t i = 0; i < window.Width() * window.Height(); ++i) {
    EXPECT_EQ(out[i * 4], out[i * 4 + 2]);
    EXPECT_EQ(255, out[i * 4 + 3]) << "an opaque image stays opaque";
    levels.push_back(out[i * 4]);
  }
  EXPECT_EQ(0xEE, out[out.size() - 1]) << "nothing written past the window";
  return levels;
}

// A hard edge between black and a light grey: at its own size every pixel is
// one of the two; grown to 125, 150 or 200 % pixels in between soften the step (no
// pixel doubled into a stair); shrunk, neighbours share a pixel. Beyond the
// piece's ends nothing is sampled: a flat piece stays exactly flat, so a
// nine-grid piece never takes a darker or lighter rim from its neighbours.
TEST(SmoothResample, HardEdgeSoftensOnlyWhenTheSizeChanges) {
  const Grey edge(4, 1, {0, 0, 200, 200});
  struct Case {
    const char* what;
    int32_t width;
    std::vector<int> levels;
  } cases[] = {
      {"100 %", 4, {0, 0, 200, 200}},
      {"125 %", 5, {0, 0, 100, 200, 200}},
      {"150 %", 6, {0, 0, 33, 167, 200, 200}},
      {"200 %", 8, {0, 0, 0, 50, 150, 200, 200, 200}},
      {"50 %", 2, {25, 175}},
      {"75 %", 3, {0, 100, 200}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.levels, Levels(edge, c.width, 1, Rect(0, 0, c.width, 1))) << c.what;
  }
  const Grey flat(3, 3, std::vector<int>(9, 77));
  for (int32_t size : {1, 2, 4, 7, 9}) {
    EXPECT_EQ(std::vector<int>(size * size, 77), Levels(flat, size, size, Rect(0, 0, size, size)))
        << size;
  }
}

// A repaint of a dirty part gives exactly the pixels of the whole draw, so a
// partly repainted image shows no seam; rows are resampled like columns.
TEST(SmoothResample, AnyWindowMatchesTheWholeAndRowsFollowColumns) {
  const Grey column(1, 4, {0, 0, 200, 200});
  EXPECT_EQ((std::vector<int>{0, 0, 33, 167, 200, 200}), Levels(column, 1, 6, Rect(0, 0, 1, 6)));
  std::vector<int> levels;
  for (int i = 0; i < 25; ++i)
    levels.push_back((i * 37) % 256);
  const Grey noise(5, 5, levels);
  const std::vector<int> whole = Levels(noise, 8, 7, Rect(0, 0, 8, 7));
  ASSERT_EQ(56u, whole.size());
  const Rect windows[] = {Rect(3, 2, 6, 5), Rect(0, 6, 8, 7), Rect(7, 0, 8, 7)};
  for (const Rect& w : windows) {
    const std::vector<int> part = Levels(noise, 8, 7, w);
    ASSERT_EQ(static_cast<size_t>(w.Width() * w.Height()), part.size());
    for (int y = w.top; y < w.bottom; ++y) {
      for (int x = w.left; x < w.right; ++x) {
        EXPECT_EQ(whole[y * 8 + x], part[(y - w.top) * w.Width() + (x - w.left)])
            << x << "," << y;
      }
    }
  }
}

TEST(SmoothResample, RefusesEmptySizesAndWindowsOutsideTheResult) {
  const Grey edge(4, 1, {0, 0, 255, 255});
  const Rect refused[] = {Rect(0, 0, 0, 1), Rect(-1, 0, 2, 1), Rect(0, 0, 6, 1),
                          Rect(0, 0, 5, 2)};
  for (const Rect& w : refused)
    EXPECT_TRUE(Levels(edge, 5, 1, w).empty()) << w.left << "," << w.right << "," << w.bottom;
  EXPECT_TRUE(Levels(edge, 0, 1, Rect(0, 0, 0, 1)).empty());
  Grey empty(0, 0, {});
  std::vector<uint8_t> out(16);
  EXPECT_FALSE(ui::ResamplePiece(empty.Plane(), 2, 2, Rect(0, 0, 2, 2), out.data(), 8));
}

}  // namespace
