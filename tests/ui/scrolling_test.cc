// Scrolling a scrollable box: line, page and end steps, animated steps that
// add up, clamping that stops an animation, "scrollchange" only on a change
// and never while muted, the wheel, keys and touch drags through a real
// window, and the slide after End. Animations run on the test's clock.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/ui/manual_timers.h"
#include "tests/ui/window_fixture.h"
#include "ui/box/scrollable_box.h"
#include "ui/control/scroll_bar.h"
#include "ui/core/window.h"

namespace {

using test::MakePoint;
using test::RecordingControl;
using ui::Rect;
using ui::Size;

// Each row runs a step of `delta` from `current`, with an animation heading for `old_end` if
// `playing`. An end that lies ahead in the step's direction is built upon, so 0 + 30 while heading
// for 30 gives 60. One that lies behind is dropped: up 30 from 50 while heading for 80 gives 20,
// not 50. The result is not clamped here, hence -10.
TEST(ScrollingMath, LineStepsInTheRunningDirectionAddUp) {
  struct Case {
    int32_t current, delta;
    bool playing;
    int32_t old_end, target;
  } const cases[] = {
      {0, 30, false, 0, 30},    {0, 30, true, 30, 60},   {20, -30, false, 0, -10},
      {50, -30, true, 20, -10}, {50, -30, true, 80, 20}, {50, 30, true, 20, 80},
      {50, 30, true, 50, 80},   {50, -30, true, 50, 20},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.target, ui::LineStepTarget(c.current, c.delta, c.playing, c.old_end))
        << c.current << " " << c.delta << " " << c.playing << " " << c.old_end;
  }
}

// A scrollable box as a window's root: five children of 100 in a box 100
// high (range 400), animations and bar repeats on the test's clock.
class ScrollingTest : public test::UiTest {
 protected:
  // Parks the cursor in the far corner of the primary screen, builds the box and waits for layout.
  // The checks depend on the range of 400, five children of 100 less the 100 visible, which is
  // asserted only once no layout is pending.
  void SetUp() override {
    test::UiTest::SetUp();
    ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
    ASSERT_NE(nullptr, window_.CreateAndBind(Rect(300, 300, 400, 400)));
    box_ = new ui::VScrollableBox();
    box_->SetTimerManager(timers_.manager());
    box_->SetAttribute(L"vscrollbar", L"true");
    for (int i = 0; i < 5; ++i)
      box_->Add(RecordingControl::Sized(-1, 100, L"child" + std::to_wstring(i)));
    box_->AttachEvent(ui::kEvScrollChange, [this](ui::EventArgs* args) {
      EXPECT_EQ(box_, args->sender);
      ++scroll_changes_;
      return true;
    });
    // The box is handed to the window as its root; the fixture keeps only the raw pointer and
    // never deletes it.
    window_.AttachRoot(box_);
    window_.ShowWindow(true, false);
    ASSERT_TRUE(test::PumpUntil([&] { return !window_.IsLayoutPending(); }));
    ASSERT_EQ(400, box_->GetScrollRange().height);
    // Each test counts from zero, whatever the setup itself raised.
    scroll_changes_ = 0;
  }
  int Y() const { return box_->GetScrollPos().height; }
  // Goes through the box's own setter, so values out of range are clamped and a real change raises
  // "scrollchange".
  void SetY(int y) { box_->SetScrollPos(Size{0, y}); }
  LRESULT Send(UINT message, WPARAM wparam, LPARAM lparam) {
    return ::SendMessageW(window_.GetHWND(), message, wparam, lparam);
  }
  // WM_MOUSEWHEEL carries screen coordinates, unlike the button messages, so the client point is
  // converted first. The delta is a signed 16-bit value in the high word; a negative one scrolls
  // down.
  void Wheel(int delta, int x, int y) {
    POINT p{x, y};
    ::ClientToScreen(window_.GetHWND(), &p);
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<int16_t>(delta))),
         MakePoint(p.x, p.y));
  }
  // Hands the event straight to the box instead of sending a window message, so no hit testing or
  // capture by the window takes part.
  void Touch(ui::EventType type, int x, int y) {
    ui::EventArgs args;
    args.type = type;
    args.sender = box_;
    args.mouse_point = ui::Point{x, y};
    box_->DispatchEvent(&args);
  }

  // Declared before the window so that it is destroyed after it: members go in reverse order, and
  // the box's timers live on this clock.
  test::ManualTimers timers_;
  test::CountingWindow window_;
  ui::VScrollableBox* box_ = nullptr;
  int scroll_changes_ = 0;
};

// An amount of -1 means the default line, 30 here: 20 - 30 stops at 0 and 390 + 30 stops at 400. A
// page is the visible height of 100, so 10 becomes 110.
TEST_F(ScrollingTest, PlainStepsStopAtTheEnds) {
  struct Case {
    const char* what;
    int start;
    void (*step)(ui::ScrollableBox*);
    int expected;
  } const cases[] = {
      {"line up from 20 by 30", 20, [](ui::ScrollableBox* b) { b->LineUp(-1, false); }, 0},
      {"line down near the end", 390, [](ui::ScrollableBox* b) { b->LineDown(-1, false); }, 400},
      {"line down at the end", 400, [](ui::ScrollableBox* b) { b->LineDown(-1, false); }, 400},
      {"line down by 7", 0, [](ui::ScrollableBox* b) { b->LineDown(7, false); }, 7},
      {"page down", 10, [](ui::ScrollableBox* b) { b->PageDown(); }, 110},
      {"page up", 50, [](ui::ScrollableBox* b) { b->PageUp(); }, 0},
      {"to the bottom", 0, [](ui::ScrollableBox* b) { b->ScrollToBottom(false, false); }, 400},
      {"to the top", 300, [](ui::ScrollableBox* b) { b->ScrollToTop(); }, 0},
      {"down by 40", 0, [](ui::ScrollableBox* b) { b->ScrollDownBy(40); }, 40},
      {"up by 40 from 20", 20, [](ui::ScrollableBox* b) { b->ScrollUpBy(40); }, 0},
      {"horizontal steps without a horizontal bar", 30,
       [](ui::ScrollableBox* b) {
         b->LineRight(-1, false);
         b->PageRight();
         b->ScrollToRight();
       },
       30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one box, so each must set its own start.
    SetY(c.start);
    c.step(box_);
    EXPECT_EQ(c.expected, Y());
    EXPECT_EQ(0, box_->GetScrollPos().width);
  }
}

TEST_F(ScrollingTest, TwoAnimatedLineStepsEndTwiceAsFar) {
  box_->LineDown(30, true);
  box_->LineDown(30, true);
  EXPECT_TRUE(box_->scroll_animation().IsPlaying());
  EXPECT_EQ(60, box_->scroll_animation().GetEndValue());
  int previous = Y();
  // Nineteen ticks of 16 ms make 304 ms, enough for the animation to finish before the final
  // checks.
  for (int t = 0; t < 300; t += 16) {
    timers_.Advance(16);
    EXPECT_GE(Y(), previous) << "never turns back";
    EXPECT_LE(Y(), 60) << "never overshoots";
    previous = Y();
  }
  EXPECT_EQ(60, Y());
  EXPECT_FALSE(box_->scroll_animation().IsPlaying());

  // Up from 20 by a line of 30 ends at the top, not at -10.
  SetY(20);
  box_->LineUp(-1, true);
  timers_.Advance(300);
  EXPECT_EQ(0, Y());
  EXPECT_FALSE(box_->scroll_animation().IsPlaying());
}

TEST_F(ScrollingTest, OutOfRangePositionClampsAndResetsTheAnimation) {
  SetY(200);
  box_->LineDown(100, true);
  timers_.Advance(16);
  ASSERT_TRUE(box_->scroll_animation().IsPlaying());
  // The animation was heading for 300. A position below the range must both land on 0 and stop it,
  // or the next ticks would pull the box away again.
  box_->SetScrollPos(Size{0, -5});
  EXPECT_EQ(0, Y());
  EXPECT_FALSE(box_->scroll_animation().IsPlaying());
  timers_.Advance(500);
  EXPECT_EQ(0, Y()) << "the stopped animation moves nothing";

  box_->SetScrollPos(Size{0, 5000});
  EXPECT_EQ(400, Y());
}

TEST_F(ScrollingTest, ScrollChangeOnlyOnAChangeAndNeverWhileMuted) {
  SetY(0);
  EXPECT_EQ(0, scroll_changes_) << "no change, no event";
  SetY(50);
  EXPECT_EQ(1, scroll_changes_);
  // -3 clamps to 0, which is a change from 50 and counts once; the following 0 changes nothing.
  SetY(-3);
  SetY(0);
  EXPECT_EQ(2, scroll_changes_);

  box_->scroll_notify_muted = true;
  SetY(70);
  // Starts from 70, so it ends at 130. The mute has to last through every tick of the animation
  // and is lifted when it completes.
  box_->LineDown(60, true);
  timers_.Advance(400);
  EXPECT_EQ(130, Y());
  EXPECT_EQ(2, scroll_changes_) << "muted";
  EXPECT_FALSE(box_->scroll_notify_muted) << "the completed line animation clears the mute";
  SetY(10);
  EXPECT_EQ(3, scroll_changes_);
}

TEST_F(ScrollingTest, WheelStepsByItsDeltaInPixels) {
  // A unit of 7 must not affect the wheel: a delta of -120 still moves 120 pixels.
  box_->SetAttribute(L"vscrollunit", L"7");
  Wheel(-120, 50, 50);
  EXPECT_EQ(120, box_->scroll_animation().GetEndValue());
  timers_.Advance(400);
  EXPECT_EQ(120, Y());
  // 120 - 240 would be -120, so the box stops at 0.
  Wheel(240, 50, 50);
  timers_.Advance(400);
  EXPECT_EQ(0, Y());

  box_->SetMouseWheelEnabled(false);
  Wheel(-120, 50, 50);
  timers_.Advance(400);
  EXPECT_EQ(0, Y()) << "the wheel switched off";
}

TEST_F(ScrollingTest, KeysScrollTheFocusedBox) {
  window_.SetFocusControl(box_);
  ASSERT_EQ(box_, window_.GetFocusControl());
  struct Case {
    int start;
    WPARAM key;
    int expected;
  } const cases[] = {{0, VK_NEXT, 100}, {150, VK_PRIOR, 50}, {300, VK_HOME, 0},
                     {0, VK_DOWN, 30},  {100, VK_UP, 70},    {0, 'A', 0}};
  for (const Case& c : cases) {
    SetY(c.start);
    Send(WM_KEYDOWN, c.key, 0);
    // Lets a key's animated step finish before the position is read; 'A' is there to show that
    // other keys move nothing.
    timers_.Advance(300);
    EXPECT_EQ(c.expected, Y()) << c.key;
  }
  box_->SetKeyboardEnabled(false);
  SetY(0);
  Send(WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_EQ(0, Y()) << "keyboard off";
}

TEST_F(ScrollingTest, EndJumpsAndTheContentSlidesWithin650Ms) {
  window_.SetFocusControl(box_);
  SetY(0);
  Send(WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(400, Y()) << "the position jumps at once";
  EXPECT_TRUE(box_->render_offset_animation().IsPlaying());
  timers_.Advance(32);
  EXPECT_LT(box_->GetRenderOffset().y, 0) << "the content is drawn shifted back";
  timers_.Advance(300);
  EXPECT_LT(box_->GetRenderOffset().y, 0) << "still sliding";
  // 332 ms have passed already, so this reaches 666 ms, one 16 ms tick beyond the slide's 650.
  timers_.Advance(650 - 332 + 16);
  EXPECT_EQ(0, box_->GetRenderOffset().y);
  EXPECT_FALSE(box_->render_offset_animation().IsPlaying());
}

TEST_F(ScrollingTest, TouchDragFollowsTheFinger) {
  SetY(100);
  Touch(ui::kEvPointerDown, 50, 80);
  Touch(ui::kEvPointerMove, 50, 80);
  EXPECT_EQ(100, Y());
  // The finger went from 80 to 40, so 100 + 40 gives 140. At 60 it is 20 above where it went down,
  // giving 120; the touch move event continues the same drag as the pointer moves.
  Touch(ui::kEvPointerMove, 50, 40);
  EXPECT_EQ(140, Y()) << "40 pixels up raise the position by 40";
  Touch(ui::kEvTouchMove, 50, 60);
  EXPECT_EQ(120, Y());
  Touch(ui::kEvPointerUp, 50, 60);
  // A drag still running would have put the position at 180.
  Touch(ui::kEvPointerMove, 50, 0);
  EXPECT_EQ(120, Y()) << "no drag after the finger lifted";
}

TEST_F(ScrollingTest, OwnedBarStepsTheBoxAndRepeatsFromAbout300Ms) {
  ui::ScrollBar* bar = box_->GetVerticalScrollBar();
  bar->SetVisible(true);
  ASSERT_TRUE(test::PumpUntil([&] { return !window_.IsLayoutPending(); }));
  const Rect button2 = bar->GetButton2Rect();
  ASSERT_FALSE(button2.IsEmpty());
  Send(WM_LBUTTONDOWN, MK_LBUTTON, MakePoint(button2.left + 3, button2.top + 3));
  EXPECT_EQ(30, box_->scroll_animation().GetEndValue()) << "one line at once";
  // Stops short of the repeat: at 250 ms only the first line has been scrolled, and the next 50 ms
  // bring the second.
  timers_.Advance(250, 50);
  EXPECT_EQ(30, Y());
  timers_.Advance(50, 50);
  EXPECT_EQ(60, box_->scroll_animation().GetEndValue()) << "the repeat starts";
  Send(WM_LBUTTONUP, 0, MakePoint(button2.left + 3, button2.top + 3));
  timers_.Advance(500, 50);
  EXPECT_EQ(60, Y());

  // Dragging the thumb asks the box for the position.
  const Rect thumb = bar->GetThumbRect();
  const int x = thumb.left + 3;
  const int y = (thumb.top + thumb.bottom) / 2;
  Send(WM_LBUTTONDOWN, MK_LBUTTON, MakePoint(x, y));
  Send(WM_MOUSEMOVE, MK_LBUTTON, MakePoint(x, y + 10));
  timers_.Advance(50, 50);
  // The thumb's travel is the bar's 100 pixels less the thumb and the two end buttons, each as
  // long as the bar is wide. Ten pixels of it scroll 10 * 400 / track, rounded down; a travel of
  // 50 would add 80 to the 60 already scrolled.
  const int track = 100 - thumb.Height() - 2 * bar->GetFixedWidth();
  EXPECT_EQ(60 + 10 * 400 / track, Y());
  Send(WM_LBUTTONUP, 0, MakePoint(x, y + 10));
}

// Needs no window: SetPos gives the box its size. The box is destroyed while its animation is
// under way, and the clock, which outlives it, then runs on for a second. A timer left queued
// would call into freed memory, so the queue must end up empty.
TEST(ScrollingLifetime, ABoxDyingMidAnimationIsNeverCalledBack) {
  test::ManualTimers timers;
  auto box = std::make_unique<ui::VScrollableBox>();
  box->SetTimerManager(timers.manager());
  box->SetAttribute(L"vscrollbar", L"true");
  box->Add(RecordingControl::Sized(-1, 1000, L"tall"));
  box->SetPos(Rect(0, 0, 100, 100));
  box->LineDown(300, true);
  box->ScrollToBottom(false, true);
  box.reset();
  timers.Advance(1000);
  EXPECT_EQ(0u, timers.manager()->queued());
}

}  // namespace
