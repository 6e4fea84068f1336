// The scroll bar: its parts' geometry and the drag arithmetic as plain
// functions, its attributes, and a real window pressing, holding, dragging
// and releasing it with real mouse messages while the test moves the repeat
// timer's clock by hand.
#include <windows.h>

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "tests/ui/manual_timers.h"
#include "tests/ui/scoped_dpi_scale.h"
#include "tests/ui/window_fixture.h"
#include "ui/box/box.h"
#include "ui/box/scrollable_box.h"
#include "ui/control/scroll_bar.h"
#include "ui/markup/markup_builder.h"
#include "ui/core/test_seam.h"
#include "ui/core/window.h"
#include "ui/render/render_context.h"

namespace {

using test::MakePoint;
using ui::Rect;

// One layout to compute: the inputs of LayoutScrollBarParts and the three rectangles expected
// back, in the coordinates of `rect`. An empty `thumb` means that no thumb fits.
struct PartsCase {
  const char* what;
  Rect rect;
  bool horizontal;
  bool show1, show2;
  // Range and position are 64-bit although the lengths in pixels are 32-bit.
  int64_t range, position;
  int32_t thumb_min;
  Rect button1, button2, thumb;
};

// Each row is worked out by hand from the same rule: the thumb's share of the track is length /
// (range + length), raised to `thumb_min`, and the position moves it through what is left. Without
// buttons, 100 * 100 / 200 gives a thumb of 50, and the last position puts it at 50 to 100. A bar
// of 20 can't hold two buttons of 14, so they split it at 10.
TEST(ScrollBarGeometry, PartsFollowLengthRangeAndPosition) {
  const PartsCase cases[] = {
      // avail 172; thumb 200 * 172 / 300 = 114, at (172 - 114) * 50 / 100 + 14.
      {"both buttons, half way", Rect(0, 0, 14, 200), false, true, true, 100, 50, 30,
       Rect(0, 0, 14, 14), Rect(0, 186, 14, 200), Rect(0, 43, 14, 157)},
      {"horizontal, offset", Rect(10, 5, 210, 19), true, true, true, 100, 50, 30,
       Rect(10, 5, 24, 19), Rect(196, 5, 210, 19), Rect(53, 5, 167, 19)},
      // 200 * 172 / 10200 = 3, raised to 30; the last position ends at button 2.
      {"short thumb lengthened, at the end", Rect(0, 0, 14, 200), false, true, true, 10000, 10000,
       30, Rect(0, 0, 14, 14), Rect(0, 186, 14, 200), Rect(0, 156, 14, 186)},
      {"range 0 fills the track", Rect(0, 0, 14, 200), false, true, true, 0, 0, 30,
       Rect(0, 0, 14, 14), Rect(0, 186, 14, 200), Rect(0, 14, 14, 186)},
      {"no buttons", Rect(0, 0, 14, 100), false, false, false, 100, 100, 30, Rect(0, 0, 0, 0),
       Rect(0, 100, 0, 100), Rect(0, 50, 14, 100)},
      // Three thicknesses: no room for a thumb.
      {"three thicknesses", Rect(0, 0, 14, 42), false, true, true, 100, 0, 30, Rect(0, 0, 14, 14),
       Rect(0, 28, 14, 42), Rect()},
      {"shorter than two thicknesses", Rect(0, 0, 14, 20), false, true, true, 100, 0, 30,
       Rect(0, 0, 14, 10), Rect(0, 10, 14, 20), Rect()},
      // A minimum longer than the track: pushed back to end at button 2.
      {"huge minimum", Rect(0, 0, 14, 200), false, true, true, 100, 0, INT32_MAX,
       Rect(0, 0, 14, 14), Rect(0, 186, 14, 200), Rect(0, 186 - INT32_MAX, 14, 186)},
  };
  for (const PartsCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The 14 is the bar's thickness, which is also the length of a button along the bar; each
    // row's rectangle is 14 across, the horizontal one from 5 to 19.
    const ui::ScrollBarParts parts = ui::LayoutScrollBarParts(
        c.rect, c.horizontal, 14, c.show1, c.show2, c.range, c.position, c.thumb_min);
    EXPECT_EQ(c.button1, parts.button1);
    EXPECT_EQ(c.button2, parts.button2);
    EXPECT_EQ(c.thumb, parts.thumb);
  }
}

// The offset is moved * range / track, cut to a whole number: 3 * 100 / 7 gives 42. A track of 0,
// where the thumb has no room to move, must give 0 and not divide.
TEST(ScrollBarGeometry, DragOffsetScalesTheTrackToTheRange) {
  struct Case {
    int32_t moved;
    int64_t range;
    int32_t track;
    int32_t offset;
  } const cases[] = {
      {10, 500, 100, 50}, {-10, 500, 100, -50}, {3, 100, 7, 42}, {10, 500, 0, 0}, {0, 500, 100, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(c.offset, ui::ScrollBarDragOffset(c.moved, c.range, c.track)) << c.moved;
  // The track is what the thumb can travel: 200 less two buttons of 14 less the thumb of 114
  // leaves 58; without buttons, 200 less 100.
  EXPECT_EQ(58, ui::ScrollBarTrack(200, 114, 14, true, true));
  EXPECT_EQ(100, ui::ScrollBarTrack(200, 100, 14, false, false));
}

class ScrollBarTest : public test::UiTest {};

// The steps build on each other: the position of 100 left by the clamped value is what the smaller
// range then pulls down to 40, and the negative range, taken as 0, is what hides the bar.
TEST_F(ScrollBarTest, AttributesClampAndReshape) {
  std::unique_ptr<ui::Control> made(ui::MarkupBuilder::CreateControlByTag(L"ScrollBar"));
  auto* bar = dynamic_cast<ui::ScrollBar*>(made.get());
  ASSERT_NE(nullptr, bar);
  EXPECT_TRUE(bar->IsFloat());
  EXPECT_EQ(16, bar->GetFixedWidth());
  EXPECT_EQ(0, bar->GetFixedHeight());
  EXPECT_EQ(100, bar->GetScrollRange());

  bar->SetAttribute(L"value", L"-5");
  EXPECT_EQ(0, bar->GetScrollPos());
  bar->SetAttribute(L"value", L"1000");
  EXPECT_EQ(100, bar->GetScrollPos());
  bar->SetAttribute(L"range", L"40");
  EXPECT_EQ(40, bar->GetScrollPos()) << "a position past a smaller range drops to it";
  bar->SetAttribute(L"range", L"-3");
  EXPECT_EQ(0, bar->GetScrollRange());
  EXPECT_FALSE(bar->IsVisible()) << "nothing to scroll hides the bar";

  // Turning the bar swaps the fixed sizes, so the thickness of 16 moves to the height and the
  // length goes back to 0; turning it back must restore both.
  bar->SetAttribute(L"hor", L"true");
  EXPECT_TRUE(bar->IsHorizontal());
  EXPECT_EQ(0, bar->GetFixedWidth());
  EXPECT_EQ(16, bar->GetFixedHeight());
  bar->SetAttribute(L"hor", L"false");
  EXPECT_EQ(16, bar->GetFixedWidth());
  EXPECT_EQ(0, bar->GetFixedHeight());

  // Hostile values read as numbers or 0, never crash.
  for (const wchar_t* value : {L"", L"abc", L"99999999999999999999", L"-99999999999999999"}) {
    // The position is checked after both range and value are set, because the rule kept is between
    // the two: 0 <= position <= range, whatever the strings were read as.
    bar->SetAttribute(L"range", value);
    bar->SetAttribute(L"value", value);
    bar->SetAttribute(L"linesize", value);
    bar->SetAttribute(L"thumbminlength", value);
    EXPECT_GE(bar->GetScrollPos(), 0);
    EXPECT_LE(bar->GetScrollPos(), bar->GetScrollRange());
  }
}

TEST_F(ScrollBarTest, LengthsAreScaledForDpiNegativeOnesToo) {
  // Must come before the controls: the attributes below are scaled as they are set, and being
  // declared first it is also destroyed last, after both controls are gone.
  test::ScopedDpiScale scale(144);  // 150 %
  ui::ScrollBar bar;
  bar.SetAttribute(L"linesize", L"-8");
  EXPECT_EQ(-12, bar.GetLineSize());
  bar.SetAttribute(L"linesize", L"8");
  EXPECT_EQ(12, bar.GetLineSize());
  ui::VScrollableBox box;
  box.SetAttribute(L"vscrollunit", L"20");
  box.SetAttribute(L"hscrollunit", L"2");
  box.SetAttribute(L"scrollbarpadding", L"2,4,6,8");
  EXPECT_EQ(30, box.GetVerticalScrollUnit());
  EXPECT_EQ(3, box.GetHorizontalScrollUnit());
  EXPECT_EQ(Rect(3, 6, 9, 12), box.GetScrollBarPadding());
}

TEST_F(ScrollBarTest, AutoHideDecidesWhetherARangeShowsTheBar) {
  // A new bar for each setting, so that no visibility carries over. Range 0 hides it either way;
  // only with auto-hide off does a later range bring it back.
  for (bool auto_hide : {true, false}) {
    ui::ScrollBar bar;
    bar.SetAttribute(L"autohidescroll", auto_hide ? L"true" : L"false");
    bar.SetScrollRange(0);
    EXPECT_FALSE(bar.IsVisible());
    bar.SetScrollRange(50);
    EXPECT_EQ(!auto_hide, bar.IsVisible()) << auto_hide;
  }
}

// An owner-less vertical bar at (0,0)-(14,200) in a real window; the
// repeat timer runs on the test's clock.
class ScrollBarWindowTest : public test::UiTest {
 protected:
  // The order matters: the bar gets the test's timer manager before any press can start a timer,
  // and the wait for the layout comes before the tests ask for part rectangles, which depend on
  // the bar's position.
  void SetUp() override {
    test::UiTest::SetUp();
    ParkCursor();
    ASSERT_NE(nullptr, window_.CreateAndBind(Rect(400, 300, 600, 500)));
    root_ = new ui::Box();
    bar_ = new ui::ScrollBar();
    bar_->SetTimerManager(timers_.manager());
    bar_->SetFixedWidth(14, true, false);
    bar_->SetFixedHeight(200, false);
    root_->Add(bar_);
    window_.AttachRoot(root_);
    window_.ShowWindow(true, false);
    ASSERT_TRUE(test::PumpUntil([&] { return !window_.IsLayoutPending(); }));
    ASSERT_EQ(Rect(0, 0, 14, 200), bar_->GetPos());
  }
  void TearDown() override {
    ParkCursor();
    test::UiTest::TearDown();
  }
  // Moves the real pointer to the bottom right corner of the screen, away from the window at
  // (400,300)-(600,500), so that Windows sends it no mouse moves of its own between the test's
  // messages.
  static void ParkCursor() {
    ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
  }
  // Takes client coordinates, as the button and move messages carry them. SendMessage returns only
  // when the window has handled the message, so the result can be checked on the next line.
  void Send(UINT message, WPARAM wparam, int x, int y) {
    ::SendMessageW(window_.GetHWND(), message, wparam, MakePoint(x, y));
  }

  // Declared before the window so that it is destroyed after it: a bar that goes with the window
  // can still cancel its timer here.
  test::ManualTimers timers_;
  test::CountingWindow window_;
  ui::Box* root_ = nullptr;
  ui::ScrollBar* bar_ = nullptr;
};

// Counts in ticks of 50 ms: the press gives 8, ticks one to five nothing, the sixth 16, and the
// next two 24 and 32.
TEST_F(ScrollBarWindowTest, HeldButtonStepsOnceThenEvery50MsFromAbout300Ms) {
  bar_->SetAttribute(L"range", L"1000");
  bar_->SetAttribute(L"linesize", L"8");
  const Rect button2 = bar_->GetButton2Rect();
  Send(WM_LBUTTONDOWN, MK_LBUTTON, button2.left + 5, button2.top + 5);
  EXPECT_EQ(8, bar_->GetScrollPos()) << "the press steps at once";
  timers_.Advance(250, 50);
  EXPECT_EQ(8, bar_->GetScrollPos()) << "five quiet ticks";
  timers_.Advance(50, 50);
  EXPECT_EQ(16, bar_->GetScrollPos()) << "the sixth tick repeats";
  timers_.Advance(100, 50);
  EXPECT_EQ(32, bar_->GetScrollPos());
  Send(WM_LBUTTONUP, 0, button2.left + 5, button2.top + 5);
  timers_.Advance(500, 50);
  EXPECT_EQ(32, bar_->GetScrollPos()) << "the release stops the repeat";

  // Button 1 steps back, and never below 0.
  const Rect button1 = bar_->GetButton1Rect();
  // Less than one line of 8 from the start, so a full step back would land on -4.
  bar_->SetScrollPos(4);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, button1.left + 5, button1.top + 5);
  EXPECT_EQ(0, bar_->GetScrollPos());
  Send(WM_LBUTTONUP, 0, button1.left + 5, button1.top + 5);
}

// No button release is sent, so only the lost focus can end the hold. The 1000 ms are 20 ticks; a
// repeat still running would add 8 on each from the sixth on.
TEST_F(ScrollBarWindowTest, LosingTheFocusStopsTheRepeat) {
  bar_->SetAttribute(L"range", L"1000");
  const Rect button2 = bar_->GetButton2Rect();
  Send(WM_LBUTTONDOWN, MK_LBUTTON, button2.left + 5, button2.top + 5);
  ASSERT_EQ(8, bar_->GetScrollPos());
  ::SendMessageW(window_.GetHWND(), WM_KILLFOCUS, 0, 0);
  timers_.Advance(1000, 50);
  EXPECT_EQ(8, bar_->GetScrollPos());
  EXPECT_NE(ui::kControlStatePushed, bar_->GetThumbState());
}

TEST_F(ScrollBarWindowTest, DraggingTheThumbMovesByTheTrackShareAtTheNextTick) {
  // No buttons and a 100-pixel thumb leave a 100-pixel track.
  bar_->SetAttribute(L"showbutton1", L"false");
  bar_->SetAttribute(L"showbutton2", L"false");
  // By its share the thumb would be 200 * 200 / 700 = 57 long; the minimum raises it to 100 for
  // round numbers.
  bar_->SetAttribute(L"thumbminlength", L"100");
  bar_->SetAttribute(L"range", L"500");
  ASSERT_EQ(Rect(0, 0, 14, 100), bar_->GetThumbRect());
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 7, 50);
  EXPECT_EQ(ui::kControlStatePushed, bar_->GetThumbState());
  // Ten pixels down from the press at 50 are worth 10 * 500 / 100 = 50 positions, which in turn
  // put the thumb at 100 * 50 / 500 = 10.
  Send(WM_MOUSEMOVE, MK_LBUTTON, 7, 60);
  EXPECT_EQ(0, bar_->GetScrollPos()) << "the position waits for the tick";
  timers_.Advance(50, 50);
  EXPECT_EQ(50, bar_->GetScrollPos());
  EXPECT_EQ(Rect(0, 10, 14, 110), bar_->GetThumbRect());
  // 450 pixels below the press and outside the bar: unclamped this would be 2250.
  Send(WM_MOUSEMOVE, MK_LBUTTON, 7, 500);
  timers_.Advance(50, 50);
  EXPECT_EQ(500, bar_->GetScrollPos()) << "clamped to the range";
  // The thumb now lies at 100 to 200, so the cursor at 50 is off it but still over the bar, and
  // that is enough for the hot state.
  Send(WM_LBUTTONUP, 0, 7, 50);
  EXPECT_EQ(ui::kControlStateHot, bar_->GetThumbState()) << "released over the bar";
  Send(WM_MOUSEMOVE, 0, 7, 10);
  timers_.Advance(200, 50);
  EXPECT_EQ(500, bar_->GetScrollPos()) << "no drag after the release";
}

// The thumb travels 200 - 33 = 167 pixels. At position 400 it covers 66 to 99, still above the
// cursor at 120, so another page follows; at 600 it covers 100 to 133 and paging stops.
TEST_F(ScrollBarWindowTest, HoldingTheTrackPagesUntilTheThumbReachesTheCursor) {
  bar_->SetAttribute(L"showbutton1", L"false");
  bar_->SetAttribute(L"showbutton2", L"false");
  bar_->SetAttribute(L"range", L"1000");
  // Thumb 33 long; each page is the bar's height, 200.
  POINT cursor{7, 120};
  ::ClientToScreen(window_.GetHWND(), &cursor);
  // Timer ticks bring no mouse position with them, so the real pointer is put at the same spot as
  // the press sent below.
  ASSERT_TRUE(::SetCursorPos(cursor.x, cursor.y));
  Send(WM_LBUTTONDOWN, MK_LBUTTON, 7, 120);
  EXPECT_EQ(200, bar_->GetScrollPos());
  timers_.Advance(1000, 50);
  EXPECT_EQ(600, bar_->GetScrollPos()) << "stops with the thumb under the cursor, short of 1000";
  const Rect thumb = bar_->GetThumbRect();
  EXPECT_LE(thumb.top, 120);
  EXPECT_GE(thumb.bottom, 120);
  Send(WM_LBUTTONUP, 0, 7, 120);
}

TEST_F(ScrollBarWindowTest, DisabledBarIgnoresPressesAndDyingBarCancelsItsTimer) {
  bar_->SetAttribute(L"range", L"1000");
  bar_->SetEnabled(false);
  const Rect button2 = bar_->GetButton2Rect();
  Send(WM_LBUTTONDOWN, MK_LBUTTON, button2.left + 5, button2.top + 5);
  Send(WM_LBUTTONUP, 0, button2.left + 5, button2.top + 5);
  EXPECT_EQ(0, bar_->GetScrollPos());
  bar_->SetEnabled(true);
  // Leaves the button held on purpose, so that the repeat timer is running when the bar is
  // removed.
  Send(WM_LBUTTONDOWN, MK_LBUTTON, button2.left + 5, button2.top + 5);
  ASSERT_EQ(8, bar_->GetScrollPos());
  // After the deletion has run `bar_` points to nothing valid, so the checks below go to the timer
  // manager alone.
  root_->Remove(bar_);
  test::PumpFor(30);  // the queued deletion runs
  timers_.Advance(1000, 50);
  EXPECT_EQ(0u, timers_.manager()->queued());
}

TEST_F(ScrollBarWindowTest, PartsArePaintedWhereTheyLie) {
  // Cut-outs of the fixture: bluish background, white thumb, red button.
  const std::wstring dir = TVL_FIXTURE_IMAGE_DIR;
  bar_->SetAttribute(L"bknormalimage", L"file='" + dir + L"/opaque.png' source='0,0,4,4'");
  bar_->SetAttribute(L"thumbnormalimage", L"file='" + dir + L"/opaque.png' source='10,10,20,20'");
  bar_->SetAttribute(L"button1normalimage", L"file='" + dir + L"/alpha.png' source='8,8,14,14'");
  bar_->SetAttribute(L"range", L"100");
  // Half of the range gives the layout of the first geometry case: buttons at 0 to 14 and 186 to
  // 200, thumb at 43 to 157.
  bar_->SetScrollPos(50);
  ASSERT_EQ(Rect(0, 43, 14, 157), bar_->GetThumbRect());
  // Read before the invalidation, so that the wait ends on a paint that came after the images were
  // set.
  const int before = window_.GetPresentCount();
  window_.Invalidate(Rect(0, 0, 200, 200));
  ASSERT_TRUE(test::PumpUntil([&] { return window_.GetPresentCount() > before; }));
  struct Probe {
    const char* where;
    int y;
    int r, g, b;
  } const probes[] = {
      {"button 1", 7, 255, 0, 0},         {"track above the thumb", 30, 10, 120, 240},
      {"thumb", 45, 250, 250, 250},       {"thumb", 155, 250, 250, 250},
      {"track below", 170, 10, 120, 240}, {"button 2 without image", 193, 10, 120, 240},
  };
  ui::IRenderContext* offscreen = window_.GetOffscreen();
  // Probes run down column 7, the middle of the bar, close to both ends of the thumb. Button 2 has
  // no image and must show the background, which therefore has to be painted under the buttons
  // too.
  for (const Probe& p : probes) {
    // Rows run from the top without padding, four bytes a pixel in the order blue, green, red,
    // alpha.
    const uint8_t* px =
        offscreen->GetBits() + (static_cast<size_t>(p.y) * offscreen->GetWidth() + 7) * 4;
    EXPECT_NEAR(p.b, px[0], 2) << p.where << " " << p.y;
    EXPECT_NEAR(p.g, px[1], 2) << p.where << " " << p.y;
    EXPECT_NEAR(p.r, px[2], 2) << p.where << " " << p.y;
  }
}

// Searches the JSON as plain text, so it also depends on there being no space after the colon.
TEST_F(ScrollBarWindowTest, SeamDescribesPositionAndRange) {
  bar_->SetAttribute(L"range", L"300");
  bar_->SetScrollPos(120);
  const std::string json = ui::TestSeam::DescribeControl(bar_);
  EXPECT_NE(std::string::npos, json.find("\"scrollpos\":120")) << json;
  EXPECT_NE(std::string::npos, json.find("\"scrollrange\":300")) << json;
}

}  // namespace
