// The progress bar: its fill arithmetic and range mending as plain
// functions, the corrections a paint stores, and what it paints, checked by
// pixel probes of an offscreen render (within 2 per channel): colour fills
// in both directions, an unknown colour, and a progress image squeezed into
// or cut to the filled part ("isstretchfore").
#include <windows.h>

#include <stdint.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "tests/ui/argb_probe.h"
#include "tests/ui/window_fixture.h"
#include "ui/control/progress.h"
#include "ui/markup/markup_builder.h"
#include "ui/core/test_seam.h"
#include "ui/render/render_context.h"
#include "ui/render/render_factory.h"

namespace {

// The widest range runs from kIntMin to kIntMax, a span of 4294967295 that an int32 cannot hold,
// so a case using both ends goes wrong if the subtraction is done in 32 bits.
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

// Each row gives a bar's direction, range, value and size with the rectangle expected. A
// horizontal fill grows from the left, a vertical one from the bottom: 25 % of 40 rows is 10, so
// its top edge is 40 - 10 = 30. A maximum that is not above the minimum counts as minimum plus
// one: 80..10 becomes 80..81, value 90 is clamped to 81 and the bar is full, while 50..50 with
// value 50 sits at the minimum and is empty. Negative sizes count as zero.
TEST(ProgressFillTest, FillFollowsTheValuesShareOfTheRange) {
  struct Case {
    const char* name;
    bool horizontal;
    int32_t min, max;
    double value;
    int32_t width, height;
    ui::Rect fill;
  } const cases[] = {
      {"half", true, 0, 100, 50, 200, 12, {0, 0, 100, 12}},
      {"fraction truncated", true, 0, 100, 33.5, 200, 12, {0, 0, 67, 12}},
      {"offset range", true, 50, 150, 75, 100, 12, {0, 0, 25, 12}},
      {"vertical from the bottom", false, 0, 100, 25, 10, 40, {0, 30, 10, 40}},
      {"vertical full", false, 0, 100, 100, 10, 40, {0, 0, 10, 40}},
      {"above the range is full", true, 0, 100, 150, 200, 12, {0, 0, 200, 12}},
      {"below the range is empty", false, 0, 100, -5, 10, 40, {0, 40, 10, 40}},
      {"not a number is empty", true, 0, 100, std::nan(""), 200, 12, {0, 0, 0, 12}},
      {"empty range", true, 50, 50, 50, 200, 12, {0, 0, 0, 12}},
      {"reversed range", true, 80, 10, 90, 200, 12, {0, 0, 200, 12}},
      {"widest range", true, kIntMin, kIntMax, 0, 100, 12, {0, 0, 50, 12}},
      {"top of the ints", true, kIntMax, kIntMax, kIntMax, 100, 12, {0, 0, 100, 12}},
      {"no room", true, 0, 100, 50, -4, -4, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ui::Rect fill =
        ui::ComputeProgressFill(c.horizontal, c.min, c.max, c.value, c.width, c.height);
    EXPECT_EQ(c.fill, fill) << fill.left << "," << fill.top << "," << fill.right << ","
                            << fill.bottom;
  }
}

// The maximum is moved to min + 1 when it is not above the minimum, so the range is never empty,
// and then the value is clamped into it. Nothing lies above kIntMax, so there the minimum gives
// way instead: kIntMax..0 becomes kIntMax - 1..kIntMax, and the value 1 is raised to kIntMax - 1.
TEST(ProgressFillTest, RangeIsMendedAndTheValueClamped) {
  struct Case {
    int32_t min, max;
    double value;
    int32_t want_min, want_max;
    double want_value;
  } const cases[] = {
      {50, 50, 50, 50, 51, 50},     {0, 100, 150, 0, 100, 100},
      {0, 100, -1, 0, 100, 0},      {10, 0, 5, 10, 11, 10},
      {0, 100, 42.5, 0, 100, 42.5}, {kIntMax, 0, 1, kIntMax - 1, kIntMax, kIntMax - 1},
  };
  for (const Case& c : cases) {
    const ui::ProgressRange range = ui::NormalizeProgressRange(c.min, c.max, c.value);
    EXPECT_EQ(c.want_min, range.min) << c.min << ".." << c.max;
    EXPECT_EQ(c.want_max, range.max) << c.min << ".." << c.max;
    // Exact comparison of doubles is sound here: 42.5 and every int32 have exact representations,
    // and clamping does no rounding.
    EXPECT_EQ(c.want_value, range.value) << c.min << ".." << c.max;
  }
}

class ProgressPaintTest : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ui::UiGlobals::AddTextColor(L"red", kRed);
    context_ = ui::UiGlobals::GetRenderFactory()->CreateRenderContext();
    // A fatal failure here ends SetUp before the null context is used, and gtest then skips the
    // test body.
    ASSERT_TRUE(context_);
    // Larger than any bar the tests place, so the pixels around a bar can be read too.
    context_->Resize(64, 64);
  }
  void TearDown() override {
    // Released before the base class tears down, the reverse of the order in SetUp.
    context_.reset();
    UiTest::TearDown();
  }
  // A bar built from the skin tag with `attributes`, placed at `rect`.
  static std::unique_ptr<ui::Progress> Build(const std::wstring& attributes, ui::Rect rect) {
    ui::MarkupBuilder builder;
    // The builder hands back a raw pointer, owned here at once so that a control of an unexpected
    // type is still deleted.
    std::unique_ptr<ui::Control> built(
        builder.Create(L"<Window><Progress " + attributes + L"/></Window>", nullptr, nullptr));
    // For a moment both pointers refer to one object; `built` must let go before either is
    // destroyed, or the bar would be deleted twice. When the cast fails, `built` keeps ownership
    // and the caller gets null, which is why each test asserts the result first.
    std::unique_ptr<ui::Progress> progress(dynamic_cast<ui::Progress*>(built.get()));
    if (progress) {
      built.release();
      progress->SetPos(rect);
    }
    return progress;
  }
  void Paint(ui::Control* control) {
    // The context is shared by all cases of a test. Without the clear, pixels of the previous bar
    // would remain and the checks for 0 past the fill would fail.
    context_->Clear();
    control->PaintBlended(context_.get(), ui::Rect(0, 0, 64, 64));
  }
  // BGRA as 0xAARRGGBB.
  uint32_t Pixel(int x, int y) { return test::ArgbAt(context_.get(), x, y); }
  static bool Near(uint32_t a, uint32_t b) { return test::NearArgb(a, b); }

  static constexpr uint32_t kRed = 0xFFFF0000;
  std::unique_ptr<ui::IRenderContext> context_;
};

// No attributes are given, so these are the values a bar starts with. Other tests lean on the 0 to
// 100 range: they set only "value" and read it as a percentage.
TEST_F(ProgressPaintTest, SkinDefaultsCentreTheCaptionOnATwelvePixelBar) {
  std::unique_ptr<ui::Progress> progress = Build(L"", ui::Rect(0, 0, 40, 12));
  ASSERT_TRUE(progress);
  EXPECT_EQ(static_cast<uint32_t>(DT_CENTER | DT_SINGLELINE), progress->GetTextStyle());
  EXPECT_EQ(12, progress->GetFixedHeight());
  EXPECT_TRUE(progress->IsHorizontal());
  EXPECT_TRUE(progress->IsStretchForeImage());
  EXPECT_EQ(0, progress->GetMinValue());
  EXPECT_EQ(100, progress->GetMaxValue());
}

// Each row gives only the attributes that need mending; the rest keep their defaults. With min 10
// and value 3 the maximum stays 100 and the value rises to 10.
TEST_F(ProgressPaintTest, APaintStoresTheMendedRangeAndValue) {
  struct Case {
    const wchar_t* attributes;
    int want_max;
    double want_value;
  } const cases[] = {
      {L"min=\"50\" max=\"50\"", 51, 50},
      {L"value=\"150\"", 100, 100},
      {L"min=\"10\" value=\"3\"", 100, 10},
  };
  for (const Case& c : cases) {
    // Narrows the text one character at a time, which keeps it readable only while the attributes
    // are plain ASCII.
    SCOPED_TRACE(std::string(c.attributes, c.attributes + wcslen(c.attributes)));
    std::unique_ptr<ui::Progress> progress = Build(c.attributes, ui::Rect(0, 0, 40, 12));
    ASSERT_TRUE(progress);
    Paint(progress.get());
    EXPECT_EQ(c.want_max, progress->GetMaxValue());
    EXPECT_EQ(c.want_value, progress->GetValue());
  }
}

TEST_F(ProgressPaintTest, ColourFillsTheFilledPartOnly) {
  struct Case {
    const wchar_t* attributes;
    // A negative in_x means there is no inside pixel to test: an unknown colour paints nothing, so
    // even a bar at 100 % must stay clear at (5, 5).
    int in_x, in_y;    // a pixel inside the filled part
    int out_x, out_y;  // the first pixel past it
  } const cases[] = {
      // 25 % of a 40-pixel vertical bar: the bottom 10 rows.
      {L"hor=\"false\" value=\"25\" progresscolor=\"red\"", 20, 30, 20, 29},
      {L"value=\"50\" progresscolor=\" \tred\"", 19, 20, 20, 20},
      {L"value=\"100\" progresscolor=\"no such colour\"", -1, -1, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.attributes, c.attributes + wcslen(c.attributes)));
    std::unique_ptr<ui::Progress> progress = Build(c.attributes, ui::Rect(0, 0, 40, 40));
    ASSERT_TRUE(progress);
    Paint(progress.get());
    // The two probes sit on either side of the fill's edge, so an error of one pixel shows. At 50
    // % of 40 columns, column 19 is the last red one and column 20 the first clear one.
    if (c.in_x >= 0)
      EXPECT_TRUE(Near(kRed, Pixel(c.in_x, c.in_y))) << std::hex << Pixel(c.in_x, c.in_y);
    EXPECT_EQ(0u, Pixel(c.out_x, c.out_y)) << std::hex << Pixel(c.out_x, c.out_y);
  }

  // Code sets fractions: 33.5 % of 40 pixels fills 13 columns.
  std::unique_ptr<ui::Progress> progress = Build(L"progresscolor=\"red\"", ui::Rect(0, 0, 40, 40));
  ASSERT_TRUE(progress);
  progress->SetValue(33.5);
  Paint(progress.get());
  // 40 * 0.335 is 13.4, cut to 13, so the red columns are 0 to 12.
  EXPECT_TRUE(Near(kRed, Pixel(12, 5))) << std::hex << Pixel(12, 5);
  EXPECT_EQ(0u, Pixel(13, 5));
}

TEST_F(ProgressPaintTest, ImageIsSqueezedIntoTheFillOrCutToIt) {
  // alpha.png is 32 x 32: left half opaque red, right half blue at alpha
  // 128 (with a clear 8 x 8 corner at the top left, which row 20 avoids).
  const std::wstring image = std::wstring(L"progressimage=\"file='") + TVL_FIXTURE_IMAGE_DIR +
                             L"\\alpha.png'\" value=\"50\"";
  // Premultiplied in the render: blue 128 at alpha 128.
  constexpr uint32_t kHalfBluePremultiplied = 0x80000080;
  struct Case {
    // Begins with a space when not empty, because it is appended directly after the closing quote
    // of the value attribute.
    const wchar_t* stretch;
    // Column 12 tells the two modes apart. Squeezed to half width, it shows the image's columns 24
    // and 25, in the blue half; cut, it shows the image's own column 12, in the red half.
    uint32_t at_12;  // the filled part is columns 0 to 15
  } const cases[] = {
      {L"", kHalfBluePremultiplied},        // the whole image in 16 columns
      {L" isstretchfore=\"false\"", kRed},  // the image's own left half
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stretch, c.stretch + wcslen(c.stretch)));
    std::unique_ptr<ui::Progress> progress = Build(image + c.stretch, ui::Rect(0, 0, 32, 32));
    ASSERT_TRUE(progress);
    Paint(progress.get());
    // Column 2 is red in either mode, so this shows that the image was drawn at all before column
    // 12 decides how.
    EXPECT_TRUE(Near(kRed, Pixel(2, 20))) << std::hex << Pixel(2, 20);
    EXPECT_TRUE(Near(c.at_12, Pixel(12, 20))) << std::hex << Pixel(12, 20);
    EXPECT_EQ(0u, Pixel(20, 20)) << "nothing past the filled part";
  }
}

TEST_F(ProgressPaintTest, TheTestSeamReportsValueAndRange) {
  std::unique_ptr<ui::Progress> progress =
      Build(L"min=\"10\" max=\"90\" value=\"42\"", ui::Rect(0, 0, 40, 12));
  ASSERT_TRUE(progress);
  const std::string json = ui::TestSeam::DescribeControl(progress.get());
  // The search text fixes the order of the three keys and the number format as well: 42 must be
  // written without a decimal part.
  EXPECT_NE(std::string::npos, json.find("\"value\":42,\"min\":10,\"max\":90")) << json;
}

}  // namespace
