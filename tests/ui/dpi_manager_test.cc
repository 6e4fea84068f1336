// The display scale: DPI to percent, lengths, sizes and rectangles in skin
// units to device pixels, and the Windows version test with the system's
// answer replaced.
#include "ui/core/dpi_manager.h"

#include <windows.h>

#include "gtest/gtest.h"

namespace {

using ui::DpiManager;

// The expected value comes from the Win32 MulDiv itself, so the cases need no hand-computed
// results and also cover the inputs where MulDiv gives -1: a zero denominator (5, 1, 0) and a
// result beyond 32 bits (2147483647 * 2 / 1).
TEST(DpiManager, MulDivRoundsHalvesAwayFromZeroLikeWindows) {
  struct Case {
    int32_t value, numerator, denominator;
  };
  const Case cases[] = {{3, 125, 100},  {-3, 125, 100},     {1, 150, 100},       {-1, 150, 100},
                        {3, 150, 100},  {7, 1, 2},          {-7, 1, 2},          {144, 100, 96},
                        {120, 100, 96}, {5, -3, 2},         {5, 3, -2},          {-5, -3, 2},
                        {0, 5, 7},      {2147483647, 2, 3}, {-2147483647, 2, 3}, {2147483647, 2, 1},
                        {5, 1, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(MulDiv(c.value, c.numerator, c.denominator),
              ui::MulDivRound(c.value, c.numerator, c.denominator))
        << c.value << " * " << c.numerator << " / " << c.denominator;
  }
  // Literal results as well, independent of MulDiv: 3 * 125 / 100 is 3.75 and goes to 4, and the
  // negative mirrors it.
  EXPECT_EQ(4, ui::MulDivRound(3, 125, 100));
  EXPECT_EQ(-4, ui::MulDivRound(-3, 125, 100));
}

TEST(DpiManager, ScaleFollowsTheDpiOnlyOnceAware) {
  DpiManager dpi;
  EXPECT_FALSE(dpi.IsDpiAware());
  EXPECT_EQ(100, dpi.GetScale());
  // While the manager is not aware the DPI is dropped: 144 would mean 150 percent, yet the scale
  // stays 100 and 10 stays 10.
  dpi.SetScaleFromDpi(144);
  EXPECT_EQ(100, dpi.GetScale());
  EXPECT_EQ(10, dpi.ScaleInt(10));

  dpi.SetDpiAware(true);
  // The percentage is dpi * 100 / 96, so 120 gives 125, and 72 goes below 100 without being
  // clamped.
  const struct {
    int32_t dpi, scale;
  } table[] = {{96, 100}, {120, 125}, {144, 150}, {192, 200}, {72, 75}};
  for (const auto& row : table) {
    dpi.SetScaleFromDpi(row.dpi);
    EXPECT_EQ(row.scale, dpi.GetScale()) << row.dpi << " dpi";
  }
}

TEST(DpiManager, ConversionsAreTheIdentityUnlessAwareAndScaled) {
  // Two ways to reach the identity: a fresh manager that was never made aware, and an aware one
  // whose 96 dpi works out at 100 percent.
  DpiManager unaware;
  DpiManager at100;
  at100.SetDpiAware(true);
  at100.SetScaleFromDpi(96);
  for (DpiManager* dpi : {&unaware, &at100}) {
    EXPECT_EQ(7, dpi->ScaleInt(7));
    EXPECT_EQ(-7, dpi->ScaleInt(-7));
    SIZE size = {3, 5};
    dpi->ScaleSize(&size);
    EXPECT_EQ(3, size.cx);
    EXPECT_EQ(5, size.cy);
    RECT rect = {1, 1, 4, 4};
    dpi->ScaleRect(&rect);
    EXPECT_EQ(1, rect.left);
    EXPECT_EQ(4, rect.bottom);
  }
}

TEST(DpiManager, FittingScaleLowersInStepsUntilTheWindowFits) {
  // The main window with its shadow, in skin units.
  const SIZE main_window = {1368, 778};
  const SIZE full_hd = {1920, 1080};
  // A 1366 x 768 screen less a 40-pixel taskbar.
  const SIZE small_laptop = {1366, 728};
  // A scale that fits is returned as it came, even an odd one. Otherwise it drops to the next
  // lower quarter, and below 100 in steps of five, with 75 as the floor. From 160 the next is 150,
  // where 778 units become 1167 pixels, over 1080; at 125 the window is 1710 x 973 and fits. The
  // rounded size is what counts: 778 at 95 percent is 739.1, which still fits a height of 739.
  struct Case {
    const char* what;
    int32_t scale;
    SIZE units, work_area;
    int32_t expected;
  } const cases[] = {
      {"fits at 100", 100, main_window, full_hd, 100},
      {"fits at 125", 125, main_window, full_hd, 125},
      {"150 on full HD is 1167 high: 125 fits", 150, main_window, full_hd, 125},
      {"200: 175 and 150 are still too large", 200, main_window, full_hd, 125},
      {"an odd scale that fits stays", 135, main_window, full_hd, 135},
      {"an odd scale too large drops to a quarter", 160, main_window, full_hd, 125},
      {"exactly the work area fits", 150, SIZE{1280, 720}, full_hd, 150},
      {"one pixel over", 150, SIZE{1280, 721}, full_hd, 125},
      {"the width decides too", 150, SIZE{1300, 600}, full_hd, 125},
      {"a 4K screen keeps 200", 200, main_window, SIZE{3840, 2110}, 200},
      {"175 fits a taller screen", 200, main_window, SIZE{2400, 1400}, 175},
      {"1366 x 728 at 100: 95 is 739 high, 90 fits", 100, main_window, small_laptop, 90},
      {"1366 x 728 from 150 goes on below 100", 150, main_window, small_laptop, 90},
      {"95 exactly fits 739", 100, main_window, SIZE{1366, 739}, 95},
      {"95 one pixel over", 100, main_window, SIZE{1366, 738}, 90},
      {"an odd scale below 100 steps by fives", 97, main_window, SIZE{1366, 739}, 95},
      {"a tiny work area floors at 75", 200, main_window, SIZE{800, 600}, 75},
      {"100 on a tiny work area floors at 75", 100, main_window, SIZE{800, 600}, 75},
      {"75 too large stays 75", 75, main_window, SIZE{800, 600}, 75},
      {"a scale below the floor is left alone", 50, main_window, SIZE{400, 300}, 50},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, ui::FittingScale(c.scale, c.units, c.work_area)) << c.what;
}

// Lengths a built tree holds in pixels at one scale, taken to another.
TEST(DpiManager, AScaleChangeTakesPixelsFromTheOldScaleToTheNew) {
  // `pixels` is a length already scaled at `from`; `length` and `extent` are what Length and
  // Extent make of it at `to`. They part on negative values, which Extent leaves alone because -1
  // and -2 stand for stretch and auto, and on the no-limit value. An overflowing result keeps the
  // input instead of turning into MulDiv's -1.
  struct Case {
    const char* what;
    int32_t from, to, pixels, length, extent;
  } const cases[] = {
      {"100 to 150", 100, 150, 101, 152, 152},
      {"150 to 125", 150, 125, 2010, 1675, 1675},
      {"halves round away from zero", 100, 150, 5, 8, 8},
      {"125 to 90", 125, 90, 25, 18, 18},
      {"negative lengths are symmetric", 100, 150, -9, -14, -9},
      {"stretch stays stretch as an extent", 100, 150, -1, -2, -1},
      {"auto stays auto as an extent", 100, 150, -2, -3, -2},
      {"no limit stays no limit", 100, 150, 9999999, 14999999, 9999999},
      {"zero stays zero", 100, 150, 0, 0, 0},
      {"no change", 125, 125, 77, 77, 77},
      {"not a scale", 0, 150, 77, 77, 77},
      {"beyond 32 bits keeps the value", 100, 200, 2000000000, 2000000000, 2000000000},
  };
  for (const Case& c : cases) {
    const ui::ScaleChange change{c.from, c.to};
    EXPECT_EQ(c.length, change.Length(c.pixels)) << c.what;
    // The second argument is the value that means "no limit"; an extent equal to it must come back
    // unscaled.
    EXPECT_EQ(c.extent, change.Extent(c.pixels, 9999999)) << c.what;
  }
  // Rectangles as ScaleRect builds them: the extent from the old extent.
  DpiManager at125;
  at125.SetDpiAware(true);
  at125.SetScale(125);
  // At 125 percent the left edge 1 becomes 1 (1.25) and the width 1 becomes 1, so the right edge
  // is 2. Scaling the right edge by itself would give 2.5, rounded to 3. Edges has to follow the
  // same rule as ScaleRect, or the two would differ by a pixel.
  const RECT skin = {1, 0, 2, 0};
  RECT built = skin;
  at125.ScaleRect(&built);
  EXPECT_EQ(ui::Rect(built), (ui::ScaleChange{100, 125}.Edges(ui::Rect(skin))));
  EXPECT_EQ(ui::Rect(1, 0, 2, 0), ui::Rect(built)) << "not 1, 0, 3, 0 member by member";
}

TEST(DpiManager, SetScaleOnlyWhileAware) {
  DpiManager dpi;
  // Ignored like a DPI given before awareness; the same call takes effect once the flag is set.
  dpi.SetScale(125);
  EXPECT_EQ(100, dpi.GetScale());
  dpi.SetDpiAware(true);
  dpi.SetScale(125);
  EXPECT_EQ(125, dpi.GetScale());
  EXPECT_EQ(4, dpi.ScaleInt(3));
}

TEST(DpiManager, LengthsSizesAndRectanglesAtScale) {
  DpiManager dpi;
  dpi.SetDpiAware(true);
  dpi.SetScaleFromDpi(120);
  EXPECT_EQ(4, dpi.ScaleInt(3));
  EXPECT_EQ(-4, dpi.ScaleInt(-3));
  EXPECT_EQ(0, dpi.ScaleInt(0));
  SIZE size = {3, -3};
  dpi.ScaleSize(&size);
  EXPECT_EQ(4, size.cx);
  EXPECT_EQ(-4, size.cy);
  // ScaleSize takes a POINT too, and rounds each coordinate by itself.
  POINT point = {10, 1};
  dpi.ScaleSize(&point);
  EXPECT_EQ(13, point.x);  // 12.5 rounds up
  EXPECT_EQ(1, point.y);   // 1.25 rounds down

  dpi.SetScaleFromDpi(144);
  // The extent is the scaled old extent (3 -> 5), not the difference of two
  // scaled edges (6 - 2 = 4).
  const struct {
    // In the third row the left edge -4.5 goes to -5 and the width 4.5 to 5, so the right edge
    // lands on 0 again. The last row has no extent and stays empty at its scaled origin, 7.5
    // rounded to 8.
    RECT in, out;
  } rects[] = {
      {{1, 1, 4, 4}, {2, 2, 7, 7}},
      {{0, 0, 1340, 750}, {0, 0, 2010, 1125}},
      {{-3, -1, 0, 0}, {-5, -2, 0, 0}},
      {{5, 5, 5, 5}, {8, 8, 8, 8}},
  };
  for (const auto& row : rects) {
    RECT rect = row.in;
    dpi.ScaleRect(&rect);
    EXPECT_EQ(row.out.left, rect.left);
    EXPECT_EQ(row.out.top, rect.top);
    EXPECT_EQ(row.out.right, rect.right);
    EXPECT_EQ(row.out.bottom, rect.bottom);
  }
}

TEST(DpiManager, OneInstancePerProcess) {
  // The other tests build their own managers on the stack, so none of them changes the scale of
  // this shared one.
  EXPECT_EQ(DpiManager::GetInstance(), DpiManager::GetInstance());
}

// The system's verification compares major, then minor, then service pack.
ui::VersionCheck RunningVersion(uint16_t major, uint16_t minor) {
  // Captured by value, since the returned check is called after this function has ended.
  return [major, minor](uint16_t want_major, uint16_t want_minor, uint16_t want_sp) {
    // A differing major decides alone: 10.0 passes a wish for 6.2 although its minor is lower.
    if (major != want_major)
      return major > want_major;
    if (minor != want_minor)
      return minor > want_minor;
    // The pretended system has no service pack, so on an equal version only a wish for 0 is met.
    return want_sp == 0;
  };
}

TEST(IsWindows6OrGreater, AnswersFromTheInjectedVersionAndFromTheSystem) {
  // The two answers belong to the minor versions 0 and 2 passed to IsWindows6OrGreater below.
  struct Case {
    uint16_t major, minor;
    bool vista_or_later, eight_or_later;
  } cases[] = {{5, 1, false, false}, {6, 0, true, false}, {6, 1, true, false},
               {6, 2, true, true},   {6, 3, true, true},  {10, 0, true, true}};
  for (const Case& c : cases) {
    // The replaced check outlasts this statement and serves every later query until it is set
    // again.
    ui::SetVersionCheckForTesting(RunningVersion(c.major, c.minor));
    EXPECT_EQ(c.vista_or_later, ui::IsWindows6OrGreater(0)) << c.major << "." << c.minor;
    EXPECT_EQ(c.eight_or_later, ui::IsWindows6OrGreater(2)) << c.major << "." << c.minor;
  }
  // Puts the system's own check back, which the expectations below and any later test in the
  // process rely on. The loop uses EXPECT, not ASSERT, so a failed row cannot skip this line.
  ui::SetVersionCheckForTesting(nullptr);
  // The real verification: Wine's prefix answers as a Windows newer than 6.2
  // but not yet 11.0 (the check is a greater-or-equal test, not an equality).
  EXPECT_TRUE(ui::SystemVersionAtLeast(6, 0, 0));
  EXPECT_TRUE(ui::IsWindows6OrGreater(0));
  // Whether the machine reaches 6.2 is not assumed; the two functions only have to agree.
  EXPECT_EQ(ui::SystemVersionAtLeast(6, 2, 0), ui::IsWindows6OrGreater(2));
  EXPECT_FALSE(ui::SystemVersionAtLeast(99, 0, 0));
}

}  // namespace
