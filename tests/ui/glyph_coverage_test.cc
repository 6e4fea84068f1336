// Glyph placement at quarter pixels and glyph coverage written into a
// 32-bit picture: the rounding of unrounded positions, clipping to the
// picture and its clip, bottom-up pictures, the colour and overlapping
// glyphs; and font files FreeType must refuse without harm.
#include <stdint.h>

#include <cmath>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/file_content.h"
#include "ui/render/glyph_coverage.h"
#include "ui/render/glyph_raster.h"
#include "ui/render/quarter_pixel.h"

namespace {

using ui::AddCoverage;
using ui::GlyphCoverage;
using ui::NearestQuarter;
using ui::PixelTarget;
using ui::QuarterPixel;

TEST(QuarterPixelTest, UnroundedPositionsGoToTheNearestQuarter) {
  constexpr int64_t kUnit = 1024;
  const struct {
    int64_t units;
    QuarterPixel expected;
  } cases[] = {
      {0, {0, 0}},
      {127, {0, 0}},              // just under an eighth
      {128, {0, 1}},              // an eighth rounds up
      {2 * kUnit + 640, {2, 3}},  // 2.625
      {2 * kUnit + 895, {2, 3}},  // 2.874
      {2 * kUnit + 896, {3, 0}},  // 2.875 carries into the next pixel
      {-1, {0, 0}},               // a hair left of zero is zero
      {-129, {-1, 3}},            // -0.126: the pixel left of zero, three quarters on
      {-kUnit, {-1, 0}},
      {int64_t{1} << 40, {1 << 30, 0}},
  };
  for (const auto& c : cases) {
    const QuarterPixel at = NearestQuarter(c.units, kUnit);
    EXPECT_EQ(c.expected.pixel, at.pixel) << c.units;
    EXPECT_EQ(c.expected.quarter, at.quarter) << c.units;
  }
  // Every position is drawn within an eighth of a pixel of its place.
  for (int64_t units = -3 * kUnit; units <= 3 * kUnit; ++units) {
    const QuarterPixel at = NearestQuarter(units, kUnit);
    const double drawn = at.pixel + at.quarter / 4.0;
    ASSERT_LE(std::abs(drawn - static_cast<double>(units) / kUnit), 0.125) << units;
  }
  EXPECT_EQ(3, ui::NearestWholePixel({2, 2}));
  EXPECT_EQ(2, ui::NearestWholePixel({2, 1}));
  EXPECT_EQ(-1, ui::NearestWholePixel({-1, 1}));
}

// A picture of `width` x `height` pixels, all `fill`, seen top-down or
// bottom-up as a DIB lays it out.
struct Picture {
  Picture(int32_t width, int32_t height, bool bottom_up, uint32_t fill = 0)
      : pixels(static_cast<size_t>(width) * height, fill), bottom_up(bottom_up) {
    target.width = width;
    target.height = height;
    target.row_step = bottom_up ? -width : width;
    target.top_row =
        bottom_up ? pixels.data() + static_cast<size_t>(height - 1) * width : pixels.data();
    target.clip_right = width;
    target.clip_bottom = height;
  }
  uint32_t At(int32_t x, int32_t y) const {
    return bottom_up ? pixels[static_cast<size_t>(target.height - 1 - y) * target.width + x]
                     : pixels[static_cast<size_t>(y) * target.width + x];
  }
  std::vector<uint32_t> pixels;
  bool bottom_up;
  PixelTarget target;
};

// A 3x2 glyph whose bitmap starts a column right of its origin and two rows
// above its baseline.
GlyphCoverage SmallGlyph() {
  GlyphCoverage glyph;
  glyph.left = 1;
  glyph.top = 2;
  glyph.width = 3;
  glyph.height = 2;
  glyph.alpha = {10, 20, 30, 40, 50, 255};
  return glyph;
}

TEST(GlyphCoverageTest, GlyphsLandAtTheirOriginWithinThePictureAndItsClip) {
  const struct {
    const char* name;
    bool bottom_up;
    int32_t x, baseline;
    int32_t clip_left, clip_top, clip_right, clip_bottom;
    // The picture's pixels afterwards, row by row, as coverage.
    std::vector<uint32_t> expected;
  } cases[] = {
      {"inside, top-down",
       false,
       0,
       2,
       0,
       0,
       5,
       3,
       {0, 10, 20, 30, 0,   //
        0, 40, 50, 255, 0,  //
        0, 0, 0, 0, 0}},
      {"inside, bottom-up",
       true,
       0,
       3,
       0,
       0,
       5,
       3,
       {0, 0, 0, 0, 0,     //
        0, 10, 20, 30, 0,  //
        0, 40, 50, 255, 0}},
      {"past the right and top edges",
       false,
       3,
       1,
       0,
       0,
       5,
       3,
       {0, 0, 0, 0, 40,  //
        0, 0, 0, 0, 0,   //
        0, 0, 0, 0, 0}},
      {"past the left and bottom edges",
       true,
       -2,
       3,
       0,
       0,
       5,
       3,
       {0, 0, 0, 0, 0,    //
        20, 30, 0, 0, 0,  //
        50, 255, 0, 0, 0}},
      {"cut by the clip",
       false,
       0,
       2,
       2,
       1,
       4,
       3,
       {0, 0, 0, 0, 0,     //
        0, 0, 50, 255, 0,  //
        0, 0, 0, 0, 0}},
      {"a clip beyond the picture counts only within it",
       false,
       2,
       2,
       -10,
       -10,
       99,
       99,
       {0, 0, 0, 10, 20,  //
        0, 0, 0, 40, 50,  //
        0, 0, 0, 0, 0}},
      {"far off the picture", false, INT32_MAX - 1, INT32_MIN + 1, 0, 0, 5, 3,
       std::vector<uint32_t>(15, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Picture picture(5, 3, c.bottom_up);
    picture.target.clip_left = c.clip_left;
    picture.target.clip_top = c.clip_top;
    picture.target.clip_right = c.clip_right;
    picture.target.clip_bottom = c.clip_bottom;
    AddCoverage(SmallGlyph(), c.x, c.baseline, 0xFFFFFF, picture.target);
    for (int32_t y = 0; y < 3; ++y) {
      for (int32_t x = 0; x < 5; ++x) {
        const uint32_t v = c.expected[static_cast<size_t>(y) * 5 + x];
        EXPECT_EQ(v * 0x010101u, picture.At(x, y)) << "pixel " << x << "," << y;
      }
    }
  }
}

TEST(GlyphCoverageTest, OverlappingGlyphsKeepTheLargerCoverageInTheTextsColour) {
  Picture picture(5, 3, false, 0xAA000000u);
  GlyphCoverage glyph = SmallGlyph();
  AddCoverage(glyph, 0, 2, 0xFF8000, picture.target);
  // The same glyph a column on: its pixels over the first keep the larger.
  AddCoverage(glyph, 1, 2, 0xFF8000, picture.target);
  auto colour = [](uint32_t coverage) {
    return 0xAA000000u | (coverage << 16) | (((coverage * 0x80 + 127) / 255) << 8);
  };
  EXPECT_EQ(colour(10), picture.At(1, 0));
  EXPECT_EQ(colour(20), picture.At(2, 0));   // max(20, 10)
  EXPECT_EQ(colour(255), picture.At(3, 1));  // max(255, 50)
  EXPECT_EQ(colour(255), picture.At(4, 1));
  EXPECT_EQ(0xAA000000u, picture.At(0, 1));  // untouched, its alpha kept
  // A glyph whose coverage is shorter than its size says is not drawn.
  glyph.alpha.pop_back();
  Picture clean(5, 3, false);
  AddCoverage(glyph, 0, 2, 0xFFFFFF, clean.target);
  for (uint32_t p : clean.pixels)
    EXPECT_EQ(0u, p);
}

std::vector<uint8_t> FontBytes() {
  const std::string text =
      test::ReadFileContent(std::wstring(TVL_RESOURCE_FONT_DIR) + L"/LomaN.ttf");
  return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(GlyphRasterTest, FontFilesFreeTypeCannotReadAreRefused) {
  const std::vector<uint8_t> font = FontBytes();
  ASSERT_GT(font.size(), 1000u);
  ASSERT_TRUE(ui::GlyphRaster::AcceptsFaceFile(font));
  std::vector<uint8_t> collection = font;
  collection[0] = 't', collection[1] = 't', collection[2] = 'c', collection[3] = 'f';
  std::vector<uint8_t> tables_gone = font;
  // Every table record's offset past the end of the file.
  for (size_t record = 12; record + 16 <= tables_gone.size() && record < 12 + 16 * 20; record += 16)
    tables_gone[record + 8] = 0x7F;
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"nothing", {}},
      {"a header alone", std::vector<uint8_t>(font.begin(), font.begin() + 12)},
      {"cut in half", std::vector<uint8_t>(font.begin(), font.begin() + font.size() / 2)},
      {"a collection", collection},
      {"tables past the end", tables_gone},
      {"not a font", std::vector<uint8_t>(4096, 0xA5)},
  };
  for (const auto& c : cases)
    EXPECT_FALSE(ui::GlyphRaster::AcceptsFaceFile(c.bytes)) << c.name;
}

TEST(GlyphRasterTest, FacesWithoutAProgramAreFittedUpAndDownOnly) {
  const struct {
    bool program, plain;
    ui::RasterMode expected;
  } cases[] = {
      {true, false, {false, false}},
      {false, false, {true, false}},
      {true, true, {false, true}},
      {false, true, {true, true}},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(ui::ChooseRasterMode(c.program, c.plain) == c.expected)
        << c.program << " " << c.plain;
}

}  // namespace
