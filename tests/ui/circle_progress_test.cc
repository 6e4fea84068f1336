// The circular progress: its geometry and sweep as plain functions, then
// coarse pixel probes of an offscreen render (within a tolerance, at points
// on the ring's centre line and well away from it): the ring alone at the
// minimum, closed at the maximum, half the ring in either direction, the
// circle centred in a wide control, an unknown gradient colour, and an
// indicator image that insets the ring.
#include <windows.h>

#include <stdint.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/ui/argb_probe.h"
#include "tests/ui/window_fixture.h"
#include "ui/control/circle_progress.h"
#include "ui/markup/markup_builder.h"
#include "ui/render/render_context.h"
#include "ui/render/render_factory.h"

namespace {

using ui::Rect;

TEST(CircleProgressMath, ArcRectangleIsTheCentredSquareInset) {
  // 200 x 100 at (10, 20): a square of 100 centred at (110, 70).
  ui::CircleGeometry g = ui::ComputeCircleGeometry(Rect(10, 20, 210, 120), 4);
  EXPECT_EQ(110, g.cx);
  EXPECT_EQ(70, g.cy);
  EXPECT_EQ(100, g.d);
  EXPECT_EQ(60, g.x0);
  EXPECT_EQ(20, g.y0);
  EXPECT_FLOAT_EQ(63, g.arc_x);  // x0 + k / 2 + 1
  EXPECT_FLOAT_EQ(23, g.arc_y);
  EXPECT_FLOAT_EQ(94, g.arc_size);  // d - k - 2
  // An indicator 20 pixels wide insets by 11 on each side.
  g = ui::ComputeCircleGeometry(Rect(0, 0, 100, 100), 20);
  EXPECT_FLOAT_EQ(11, g.arc_x);
  EXPECT_FLOAT_EQ(78, g.arc_size);
  // An odd width keeps the half pixel.
  g = ui::ComputeCircleGeometry(Rect(0, 0, 100, 100), 3);
  EXPECT_FLOAT_EQ(2.5f, g.arc_x);
  // Too small a control: a square of no size.
  g = ui::ComputeCircleGeometry(Rect(0, 0, 2, 50), 4);
  EXPECT_LE(g.arc_size, 0);
}

TEST(CircleProgressMath, SweepIsTheValuesShareOfTheTurn) {
  EXPECT_FLOAT_EQ(0, ui::ComputeCircleSweep(0, 100, 0, true));
  EXPECT_FLOAT_EQ(180, ui::ComputeCircleSweep(0, 100, 50, true));
  EXPECT_FLOAT_EQ(-180, ui::ComputeCircleSweep(0, 100, 50, false));
  EXPECT_FLOAT_EQ(360, ui::ComputeCircleSweep(0, 100, 250, true)) << "clamped";
  EXPECT_FLOAT_EQ(0, ui::ComputeCircleSweep(4, 4, 4, true)) << "empty range, no NaN";
}

// A 24-bit bitmap of `width` x `height`, green, written to a temporary file.
std::wstring WriteBitmap(int width, int height) {
  wchar_t dir[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, dir);
  const std::wstring path =
      std::wstring(dir) + L"tvl_indicator_" + std::to_wstring(::GetCurrentProcessId()) + L".bmp";
  const int stride = (width * 3 + 3) & ~3;
  BITMAPFILEHEADER file = {};
  BITMAPINFOHEADER info = {};
  info.biSize = sizeof(info);
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(file) + sizeof(info);
  file.bfSize = file.bfOffBits + stride * height;
  std::vector<uint8_t> pixels(static_cast<size_t>(stride) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      pixels[y * stride + x * 3 + 1] = 255;
  }
  FILE* out = _wfopen(path.c_str(), L"wb");
  if (out == nullptr)
    return std::wstring();
  fwrite(&file, sizeof(file), 1, out);
  fwrite(&info, sizeof(info), 1, out);
  fwrite(pixels.data(), pixels.size(), 1, out);
  fclose(out);
  return path;
}

class CircleProgressTest : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ui::UiGlobals::AddTextColor(L"red", kRed);
    ui::UiGlobals::AddTextColor(L"blue", kBlue);
    context_ = ui::UiGlobals::GetRenderFactory()->CreateRenderContext();
    ASSERT_TRUE(context_);
    context_->Resize(200, 100);
  }
  void TearDown() override {
    context_.reset();
    UiTest::TearDown();
  }
  // A 200 x 100 circle, ring blue and arc red, 4 pixels wide.
  std::unique_ptr<ui::CircleProgress> Paint(const std::wstring& attributes) {
    ui::MarkupBuilder builder;
    std::unique_ptr<ui::Control> built(
        builder.Create(L"<Window><CircleProgress circlewidth=\"4\" bgcolor=\"blue\" "
                       L"fgcolor=\"red\" " +
                           attributes + L"/></Window>",
                       nullptr, nullptr));
    std::unique_ptr<ui::CircleProgress> circle(dynamic_cast<ui::CircleProgress*>(built.get()));
    if (!circle)
      return circle;
    built.release();
    circle->SetPos(Rect(0, 0, 200, 100));
    context_->Clear();
    circle->PaintBlended(context_.get(), Rect(0, 0, 200, 100));
    return circle;
  }
  uint32_t Pixel(int x, int y) { return test::ArgbAt(context_.get(), x, y); }
  // Coarse: each channel within 24 (anti-aliased edges stay off the probes).
  static bool Near(uint32_t a, uint32_t b) { return test::NearArgb(a, b, 24); }
  struct Probe {
    const char* where;
    int x, y;
    uint32_t colour;
  };
  void ExpectProbes(const std::vector<Probe>& probes) {
    for (const Probe& p : probes) {
      EXPECT_TRUE(Near(p.colour, Pixel(p.x, p.y)))
          << p.where << " (" << p.x << "," << p.y << "): " << std::hex << Pixel(p.x, p.y);
    }
  }

  static constexpr uint32_t kRed = 0xFFFF0000;
  static constexpr uint32_t kBlue = 0xFF0000FF;
  std::unique_ptr<ui::IRenderContext> context_;
};

// The ring of a 200 x 100 control with width 4: centre (100, 50), the
// centre line's radius 47 (rectangle 53,3 to 147,97).
TEST_F(CircleProgressTest, RingAndArcFollowTheValueAndDirection) {
  // Probes on the centre line at the four diagonals, clear of the arc's
  // ends: north-east, south-east, south-west, north-west.
  struct Case {
    const wchar_t* attributes;
    uint32_t ne, se, sw, nw;
  } const cases[] = {
      {L"value=\"0\"", kBlue, kBlue, kBlue, kBlue},
      {L"value=\"100\"", kRed, kRed, kRed, kRed},
      {L"value=\"50\"", kRed, kRed, kBlue, kBlue},
      {L"value=\"50\" clockwise=\"false\"", kBlue, kBlue, kRed, kRed},
      {L"value=\"25\"", kRed, kBlue, kBlue, kBlue},
      {L"min=\"10\" max=\"10\"", kBlue, kBlue, kBlue, kBlue},
      // An unknown gradient colour is 0: the arc stays solid red.
      {L"value=\"100\" gradientcolor=\"no such colour\"", kRed, kRed, kRed, kRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.attributes, c.attributes + wcslen(c.attributes)));
    std::unique_ptr<ui::CircleProgress> circle = Paint(c.attributes);
    ASSERT_TRUE(circle);
    ExpectProbes({
        {"north-east", 133, 17, c.ne},
        {"south-east", 133, 83, c.se},
        {"south-west", 67, 83, c.sw},
        {"north-west", 67, 17, c.nw},
        {"centre", 100, 50, 0},
        {"beside the circle on the left", 20, 50, 0},
        {"beside the circle on the right", 180, 50, 0},
    });
  }
  std::unique_ptr<ui::CircleProgress> circle = Paint(L"gradientcolor=\"no such colour\"");
  ASSERT_TRUE(circle);
  EXPECT_EQ(0u, circle->GetGradientColor());
}

TEST_F(CircleProgressTest, GradientRunsFromTopToBottom) {
  std::unique_ptr<ui::CircleProgress> circle = Paint(L"value=\"100\" gradientcolor=\"blue\"");
  ASSERT_TRUE(circle);
  ExpectProbes({{"top: the foreground", 100, 3, kRed}, {"bottom: the gradient", 100, 97, kBlue}});
}

TEST_F(CircleProgressTest, NotCircularDrawsNoRing) {
  std::unique_ptr<ui::CircleProgress> circle = Paint(L"value=\"100\" circular=\"false\"");
  ASSERT_TRUE(circle);
  ExpectProbes({{"top", 100, 3, 0}, {"left", 53, 50, 0}});
}

TEST_F(CircleProgressTest, IndicatorInsetsTheRingAndTurnsWithTheDirection) {
  // 10 wide and 20 high: turned a quarter, 20 wide.
  const std::wstring file = WriteBitmap(10, 20);
  ASSERT_FALSE(file.empty());
  std::unique_ptr<ui::CircleProgress> circle = Paint(L"value=\"0\" indicator=\"" + file + L"\"");
  ASSERT_TRUE(circle);
  ASSERT_TRUE(circle->HasIndicatorImage());
  EXPECT_EQ(20, circle->GetIndicatorSize().width);
  // The ring's centre line now at radius 39 (rectangle 61,11 to 139,89).
  ExpectProbes({{"left, inset by 11", 61, 50, kBlue},
                {"where the plain ring was", 53, 50, 0},
                {"the indicator at the top", 100, 11, 0xFF00FF00}});
  circle->SetAttribute(L"clockwise", L"false");
  EXPECT_EQ(20, circle->GetIndicatorSize().width) << "half a turn keeps the size";
  circle->ClearImageCache();
  EXPECT_FALSE(circle->HasIndicatorImage());
  // A path that names no file, or a file that is no image, loads nothing.
  circle->SetIndicator(L"Z:\\no\\such\\indicator.png");
  EXPECT_FALSE(circle->HasIndicatorImage());
  FILE* junk = _wfopen(file.c_str(), L"wb");
  ASSERT_NE(nullptr, junk);
  fputs("not an image", junk);
  fclose(junk);
  circle->SetIndicator(file);
  EXPECT_FALSE(circle->HasIndicatorImage());
  ::DeleteFileW(file.c_str());
}

}  // namespace
