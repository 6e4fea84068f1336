// A control painting into an offscreen render context, checked by pixel
// probes (within 2 per channel): alpha 0, backgrounds that fill the repainted
// part or the whole control, borders, missing images; GIF playback on the
// timer manager; and the fade, slide and hide animations played on real
// timers, including a control destroyed while its fade runs.
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/argb_probe.h"
#include "tests/ui/hostile_images.h"
#include "tests/ui/manual_timers.h"
#include "tests/ui/scoped_dpi_scale.h"
#include "tests/ui/window_fixture.h"
#include "ui/box/box.h"
#include "ui/control/control.h"
#include "ui/control/control_image_source.h"
#include "ui/core/animation_player.h"
#include "ui/core/image_descriptor.h"
#include "ui/core/image_info.h"
#include "ui/core/timer_manager.h"
#include "ui/core/ui_globals.h"
#include "ui/render/render_context.h"
#include "ui/render/render_factory.h"

namespace {

// Paints controls into a small offscreen context and reads pixels back, so a check sees what was
// drawn and not just what was stored; other tests here follow timers, measuring and focus. Markup
// strings name the colours that SetUp registers. Image tests swap the loader for one that records
// the paths it is asked for, and TearDown takes it out again. Animation tests either pump real
// messages until a condition holds or step manual timers to a chosen moment. A control needs
// SetPos before it is painted, and the context needs Clear between paints, because old pixels
// stay.
constexpr uint32_t kRed = 0xFFFF0000;
// An alpha of 0x80 is about half, which makes this the translucent case beside the opaque red.
constexpr uint32_t kHalfBlue = 0x800000FF;

class ControlPaintTest : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ui::UiGlobals::AddTextColor(L"red", kRed);
    ui::UiGlobals::AddTextColor(L"halfblue", kHalfBlue);
    ui::UiGlobals::AddTextColor(L"green", 0xFF00FF00);
    context_ = ui::UiGlobals::GetRenderFactory()->CreateRenderContext();
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the context
    // without checking it.
    ASSERT_TRUE(context_);
    // Larger than the controls painted here, so there are pixels outside them that can be probed.
    context_->Resize(60, 60);
    // Cleared pixels read as 0, alpha included. The tests rely on that value to mean that nothing
    // was painted.
    context_->Clear();
  }
  // The test body has ended by now, and its loader lambda refers to locals that are gone, so the
  // loader is removed before anything could call it again. The context goes before the base class
  // tears down what SetUp built on.
  void TearDown() override {
    context_.reset();
    ui::SetControlImageLoaderForTesting(nullptr);
    UiTest::TearDown();
  }
  // BGRA as 0xAARRGGBB.
  uint32_t Pixel(int x, int y) { return test::ArgbAt(context_.get(), x, y); }
  static bool Near(uint32_t a, uint32_t b) { return test::NearArgb(a, b); }
  std::unique_ptr<ui::IRenderContext> context_;
};

TEST_F(ControlPaintTest, AlphaZeroPaintsNeitherItselfNorItsChildren) {
  ui::Box box;
  box.SetAttribute(L"bkcolor", L"red");
  auto* child = new ui::Control();
  child->SetAttribute(L"bkcolor", L"green");
  box.Add(child);
  box.SetPos(ui::Rect(0, 0, 40, 40));
  box.PaintBlended(context_.get(), ui::Rect(0, 0, 60, 60));
  // Proves first that the tree does paint, with the child covering the box. Without this, the
  // zeros below could come from a control that never drew.
  ASSERT_TRUE(Near(0xFF00FF00, Pixel(20, 20))) << std::hex << Pixel(20, 20);
  context_->Clear();
  box.SetAlpha(0);
  box.PaintBlended(context_.get(), ui::Rect(0, 0, 60, 60));
  EXPECT_EQ(0u, Pixel(20, 20));
  EXPECT_EQ(0u, Pixel(2, 2));
}

// Repaints only 10 by 10 of a 40 by 40 control. Opaque red stays inside the repainted part and
// leaves (30, 30) empty, while the half-transparent blue fills the control to its edges. The probe
// at (45, 45) lies in the context but outside the control.
TEST_F(ControlPaintTest, TranslucentBackgroundFillsTheWholeControl) {
  struct Case {
    const wchar_t* color;
    bool outside_repaint_filled;
  } const cases[] = {{L"red", false}, {L"halfblue", true}};
  for (const Case& c : cases) {
    context_->Clear();
    ui::Control control;
    control.SetAttribute(L"bkcolor", c.color);
    control.SetPos(ui::Rect(0, 0, 40, 40));
    control.PaintBlended(context_.get(), ui::Rect(0, 0, 10, 10));
    EXPECT_NE(0u, Pixel(5, 5)) << c.color;
    EXPECT_EQ(c.outside_repaint_filled, Pixel(30, 30) != 0) << c.color;
    EXPECT_EQ(0u, Pixel(45, 45)) << c.color << ": never outside the control";
  }
}

TEST_F(ControlPaintTest, BordersInsetAndSidesWin) {
  ui::Control control;
  control.SetAttribute(L"bordercolor", L"red");
  control.SetAttribute(L"bordersize", L"1");
  control.SetPos(ui::Rect(10, 10, 50, 50));
  control.PaintBlended(context_.get(), ui::Rect(0, 0, 60, 60));
  // The control covers columns 10 to 49, so a one-pixel border lies on columns 10 and 49. Column
  // 48 must be empty, or the line would be two pixels wide.
  EXPECT_TRUE(Near(kRed, Pixel(10, 30))) << std::hex << Pixel(10, 30);
  EXPECT_TRUE(Near(kRed, Pixel(30, 10)));
  // The odd width moves the right and bottom lines one pixel in, onto the
  // control's last column and row (its edge at 50 would be clipped away).
  EXPECT_TRUE(Near(kRed, Pixel(49, 30))) << std::hex << Pixel(49, 30);
  EXPECT_TRUE(Near(kRed, Pixel(30, 49)));
  EXPECT_EQ(0u, Pixel(48, 30));
  EXPECT_EQ(0u, Pixel(30, 30));

  context_->Clear();
  // The sides now replace the uniform border of 1. A left side of 2 colours columns 10 and 11,
  // column 12 is free, and the top row is empty although the uniform border drew there before.
  control.SetAttribute(L"bordersize", L"2,0,0,0");
  control.PaintBlended(context_.get(), ui::Rect(0, 0, 60, 60));
  EXPECT_TRUE(Near(kRed, Pixel(10, 30)));
  EXPECT_TRUE(Near(kRed, Pixel(11, 30)));
  EXPECT_EQ(0u, Pixel(12, 30));
  EXPECT_EQ(0u, Pixel(30, 10)) << "only the left side";
}

TEST_F(ControlPaintTest, MissingImageIsLookedUpOnce) {
  int lookups = 0;
  // An empty pointer stands for a file that cannot be loaded. The counter shows whether the
  // control remembers that answer between paints.
  ui::SetControlImageLoaderForTesting([&](const std::wstring&) {
    ++lookups;
    return std::shared_ptr<ui::ImageInfo>();
  });
  ui::Control control;
  control.SetAttribute(L"normalimage", L"missing.png");
  control.SetAttribute(L"bkimage", L"also_missing.png");
  control.SetPos(ui::Rect(0, 0, 20, 20));
  for (int i = 0; i < 3; ++i)
    control.PaintBlended(context_.get(), ui::Rect(0, 0, 60, 60));
  // Two names over three paints give 2 lookups; without a remembered failure there would be 6.
  EXPECT_EQ(2, lookups);
  // A new file name is tried again.
  control.SetAttribute(L"bkimage", L"third.png");
  control.PaintBlended(context_.get(), ui::Rect(0, 0, 60, 60));
  EXPECT_EQ(3, lookups);
}

// A hover picture at fade 0 is neither decoded nor drawn; once the fade
// moves it is decoded and shows in proportion.
TEST_F(ControlPaintTest, HotImageIsDecodedOnlyOnceItsFadeShows) {
  std::vector<std::wstring> asked;
  // Records the path, then loads the real picture, since this test needs its pixels as well as the
  // count.
  ui::SetControlImageLoaderForTesting([&](const std::wstring& path) {
    asked.push_back(path);
    return ui::UiGlobals::GetImage(path);
  });
  const std::wstring dir = TVL_FIXTURE_IMAGE_DIR;
  ui::Control control;
  // opaque.png is white at (12, 20), alpha.png opaque red there.
  control.SetAttribute(L"normalimage", dir + L"\\opaque.png");
  control.SetAttribute(L"hotimage", dir + L"\\alpha.png");
  // The control is never pushed, so this image must not be loaded at all. It shares its file with
  // the hot image, and an extra load would raise the count checked at the end.
  control.SetAttribute(L"pushedimage", dir + L"\\alpha.png");
  control.SetPos(ui::Rect(0, 0, 32, 32));
  auto hot_asked = [&] {
    int n = 0;
    for (const std::wstring& path : asked)
      n += path.find(L"alpha.png") != std::wstring::npos ? 1 : 0;
    return n;
  };
  struct Case {
    int hot_alpha;
    bool hot_decoded;
    // Red over white leaves the green channel as the measure of the fade: at 128 of 255 it is
    // about 127, inside 100 to 150. The wide ranges leave room for blending and rounding.
    int green_min, green_max;  // of the probe at (12, 20)
  } const cases[] = {
      {0, false, 240, 255},   // white: the normal picture alone
      {128, true, 100, 150},  // half way to red
      {255, true, 0, 10},     // red
      {0, true, 240, 255},    // back to white
  };
  // One control goes through all rows, so the order of the table counts. The last row returns to
  // alpha 0 but expects the image still decoded, because the count never falls.
  for (const Case& c : cases) {
    control.SetHotAlpha(c.hot_alpha);
    context_->Clear();
    control.PaintBlended(context_.get(), ui::Rect(0, 0, 60, 60));
    EXPECT_EQ(c.hot_decoded, hot_asked() > 0) << c.hot_alpha;
    const uint32_t probe = Pixel(12, 20);
    const int green = static_cast<int>((probe >> 8) & 0xFF);
    // The mix of the two pictures has to stay opaque. Fading one out while the other fades in must
    // not let the empty context show through.
    EXPECT_EQ(0xFFu, probe >> 24) << c.hot_alpha;
    EXPECT_GE(green, c.green_min) << c.hot_alpha << std::hex << " " << probe;
    EXPECT_LE(green, c.green_max) << c.hot_alpha << std::hex << " " << probe;
  }
  EXPECT_EQ(1, hot_asked()) << "decoded once, kept after";
}

// Forward slashes become backslashes and a doubled one collapses, but the ".." stays in the path.
// The loader only notes what it is asked for, so none of these files has to exist.
TEST_F(ControlPaintTest, ImagePathsResolveAgainstTheRootWithoutAWindow) {
  std::wstring asked;
  ui::SetControlImageLoaderForTesting([&](const std::wstring& path) {
    asked = path;
    return std::shared_ptr<ui::ImageInfo>();
  });
  ui::UiGlobals::SetResourcePath(L"C:\\skin\\");
  ui::Control control;
  control.SetAttribute(L"bkimage", L"file='main/../public//bk.png' corner='1,1,1,1'");
  control.SetPos(ui::Rect(0, 0, 20, 20));
  control.PaintBlended(context_.get(), ui::Rect(0, 0, 60, 60));
  EXPECT_EQ(L"C:\\skin\\main\\..\\public\\bk.png", asked);
}

// Image file names a skin gives reach the image loader only when the skin
// may open them: not in UNC or device form, not outside the resource root,
// not climbing out of it with ".." from the window's skin folder (the root
// itself for a control without a window).
TEST_F(ControlPaintTest, ImageNamesReachTheLoaderOnlyBelowTheResourceRoot) {
  std::vector<std::wstring> asked;
  ui::SetControlImageLoaderForTesting([&](const std::wstring& path) {
    asked.push_back(path);
    return std::shared_ptr<ui::ImageInfo>();
  });
  ui::UiGlobals::SetResourcePath(L"C:\\skin\\");
  struct Case {
    const wchar_t* name;
    bool asked;
  } const cases[] = {
      {L"a.png", true},
      {L"main/../public/a.png", true},
      {L"../public/a.png", false},
      {L"..\\..\\..\\windows\\win.ini", false},
      {L"sub/./../../a.png", false},
      {L"C:\\skin\\main\\a.png", true},
      {L"C:\\other\\a.png", false},
      {L"C:\\skin\\..\\other\\a.png", false},
      {L"\\\\host\\share\\a.png", false},
      {L"\\\\?\\C:\\skin\\a.png", false},
      {L"\\\\.\\C:\\skin\\a.png", false},
      {L"main\\nul.png", false},
  };
  for (const Case& c : cases) {
    asked.clear();
    // A fresh control per row, because a control does not ask again for a name that has already
    // failed.
    ui::Control control;
    control.SetAttribute(L"bkimage", std::wstring(L"file='") + c.name + L"'");
    control.SetPos(ui::Rect(0, 0, 20, 20));
    control.PaintBlended(context_.get(), ui::Rect(0, 0, 60, 60));
    EXPECT_EQ(c.asked, !asked.empty()) << c.name;
  }
}

// An image language replaces the language and is not added to it. With de_DE set and no such file,
// the answer is the plain bk.png and not the en_US picture, although the language is still en_US.
TEST_F(ControlPaintTest, AdaptedImageNamesTakeTheImageLanguageOverTheLanguage) {
  test::TempDir dir;
  for (const wchar_t* name : {L"bk.png", L"bk_en_US.png", L"bk_fr_FR.png"})
    dir.WriteFile(name, "x");
  ui::UiGlobals::SetResourcePath(dir.path() + L"\\");
  // The language is global, so the old value is kept and put back at the end, and the image
  // language is emptied, so that later tests do not pick adapted names.
  const std::wstring language = ui::UiGlobals::GetLanguage();
  ui::UiGlobals::SetLanguage(L"en_US");
  ui::Control control;
  control.SetAttribute(L"bkimageadaptlanguage", L"true");
  auto name_of = [](const std::wstring& path) { return path.substr(path.rfind(L'\\') + 1); };
  EXPECT_EQ(L"bk_en_US.png", name_of(control.ResolveImageFile(L"bk.png")));
  ui::UiGlobals::SetImageLanguage(L"fr_FR");
  EXPECT_EQ(L"bk_fr_FR.png", name_of(control.ResolveImageFile(L"bk.png")));
  ui::UiGlobals::SetImageLanguage(L"de_DE");
  EXPECT_EQ(L"bk.png", name_of(control.ResolveImageFile(L"bk.png"))) << "no such file";
  ui::UiGlobals::SetImageLanguage(L"");
  ui::UiGlobals::SetLanguage(language);
}

// GIF files give delays in hundredths of a second. The very short ones, 0 and 2, become 100 ms,
// while 3 to 5 become 50 ms, so 3 does not play at its literal 30 ms. From 10 on, the rows are the
// plain product: 25 gives 250 ms.
TEST_F(ControlPaintTest, GifFrameDelays) {
  struct Case {
    uint32_t hundredths;
    int ms;
  } const cases[] = {{0, 100}, {2, 100}, {3, 50}, {4, 50}, {5, 50}, {10, 100}, {25, 250}};
  for (const Case& c : cases)
    EXPECT_EQ(c.ms, ui::GifFrameDelayMs(c.hundredths)) << c.hundredths;
}

TEST_F(ControlPaintTest, GifWithPlayCountOneStopsOnItsLastFrame) {
  ui::Control control;
  control.SetAttribute(L"bkimage", std::wstring(L"file='") + TVL_FIXTURE_IMAGE_DIR +
                                       L"\\two_frames.gif' playcount='1'");
  control.SetPos(ui::Rect(0, 0, 16, 16));
  // Painting is what loads the picture and starts its playback, so nothing about the image can be
  // checked before this call.
  control.PaintBlended(context_.get(), ui::Rect(0, 0, 60, 60));
  ASSERT_TRUE(control.GetBackgroundImage().image);
  ASSERT_EQ(2u, control.GetBackgroundImage().image->frame_count());
  EXPECT_TRUE(control.GetBackgroundImage().playing);
  ASSERT_TRUE(test::PumpUntil([&] { return !control.GetBackgroundImage().playing; }, 5000));
  EXPECT_EQ(1, control.GetBackgroundImage().current_frame);
  // The finished count is remembered on the control. The hide, show and paint that follow find
  // playback no longer allowed and leave the last frame standing.
  EXPECT_FALSE(control.IsGifPlayAllowed());
  // Hiding and showing does not replay it.
  control.SetVisible(false);
  control.SetVisible(true);
  control.PaintBlended(context_.get(), ui::Rect(0, 0, 60, 60));
  EXPECT_FALSE(control.GetBackgroundImage().playing);
  EXPECT_TRUE(Near(0xFF00FF00, Pixel(8, 8))) << "the last (green) frame shows";
}

// A GIF whose frames all show one picture (2,000 of them, of no delay, as a
// skin may carry for a background) keeps no timer once it shows; one whose
// frames differ still plays.
TEST_F(ControlPaintTest, AGifWhoseFramesShowNothingNewKeepsNoTimer) {
  test::TempDir dir;
  dir.WriteFile(L"still.gif", test::GifFile(2000, 1, 1, 0));
  ui::Control still;
  still.SetAttribute(L"bkimage", L"file='" + dir.Join(L"still.gif") + L"'");
  still.SetPos(ui::Rect(0, 0, 16, 16));
  still.PaintBlended(context_.get(), ui::Rect(0, 0, 60, 60));
  ASSERT_TRUE(still.GetBackgroundImage().image);
  ASSERT_EQ(2000u, still.GetBackgroundImage().image->frame_count());
  // A zero delay counts as 100 ms, so 400 ms is time enough for several frame changes if the
  // picture had been put on a timer.
  test::PumpFor(400);
  // The id belongs to the shared timer manager, so 0 means that nothing in the process is waiting
  // for a tick.
  EXPECT_EQ(0u, ui::TimerManager::GetInstance().timer_id()) << "a still picture keeps a timer";
  EXPECT_EQ(0, still.GetBackgroundImage().current_frame);

  ui::Control moving;
  moving.SetAttribute(L"bkimage", std::wstring(L"file='") + TVL_FIXTURE_IMAGE_DIR +
                                      L"\\two_frames.gif'");
  moving.SetPos(ui::Rect(0, 0, 16, 16));
  moving.PaintBlended(context_.get(), ui::Rect(0, 0, 60, 60));
  ASSERT_TRUE(moving.GetBackgroundImage().image);
  // The counterpart to the still picture: a check that froze GIFs altogether would pass above and
  // time out here.
  EXPECT_TRUE(test::PumpUntil([&] { return moving.GetBackgroundImage().current_frame == 1; }, 5000));
}

// Animations on the real 16 ms timer.

TEST_F(ControlPaintTest, HideWithoutPlayersIsImmediate) {
  ui::Control control;
  // With no fade or slide set up there is no end of an animation to wait for, so the control is
  // hidden when the call returns, with no messages pumped.
  control.SetVisibleAnimated(false);
  EXPECT_FALSE(control.IsVisible());
}

TEST_F(ControlPaintTest, FadeOutHidesWhenAlphaReachesZero) {
  ui::Control control;
  control.SetAttribute(L"fadealpha", L"true");
  EXPECT_EQ(0, control.GetAlpha()) << "transparent until it appears";
  control.SetVisibleAnimated(true);
  ASSERT_TRUE(test::PumpUntil([&] { return control.GetAlpha() == 255; }, 5000));
  control.SetVisibleAnimated(false);
  // The hide is only under way here. The control has to count as visible until its alpha is 0, or
  // it would vanish on the first tick and not fade.
  EXPECT_TRUE(control.IsVisible());
  ASSERT_TRUE(test::PumpUntil([&] { return !control.IsVisible(); }, 5000));
  EXPECT_EQ(0, control.GetAlpha());
}

// A fade-out hides the control when it ends. Showing it again half way must cancel that ending as
// well as turn the alpha round, or the control would be hidden later on.
TEST_F(ControlPaintTest, TurningRoundMidFadeStaysVisible) {
  ui::Control control;
  control.SetAttribute(L"fadealpha", L"true");
  control.SetVisibleAnimated(true);
  ASSERT_TRUE(test::PumpUntil([&] { return control.GetAlpha() == 255; }, 5000));
  control.SetVisibleAnimated(false);
  // Waits until the fade-out has clearly begun, so that the turn happens in its middle and not
  // before its first tick.
  ASSERT_TRUE(test::PumpUntil([&] { return control.GetAlpha() < 200; }, 5000));
  control.SetVisibleAnimated(true);
  ASSERT_TRUE(test::PumpUntil([&] { return control.GetAlpha() == 255; }, 5000));
  // Alpha is already back at 255. The extra time gives a hide left over from the first fade the
  // chance to fire and be seen.
  test::PumpFor(400);
  EXPECT_TRUE(control.IsVisible());
  EXPECT_EQ(255, control.GetAlpha());
}

TEST_F(ControlPaintTest, SlideFromRightStartsOneHundredAwayWhenMeasuredZero) {
  ui::Control control;
  // A width of 0 gives no distance to slide, and 100 is used in its place. The slide runs from
  // -100 to the resting offset 0.
  control.SetFixedWidth(0, false, false);
  control.SetAttribute(L"fadeinoutxfromright", L"true");
  ui::AnimationPlayer* player = control.animator().GetPlayer(ui::kAnimationInoutXFromRight);
  ASSERT_NE(nullptr, player);
  EXPECT_EQ(-100, player->GetStartValue());
  EXPECT_EQ(0, player->GetEndValue());
}

TEST_F(ControlPaintTest, NoAnimationCallbackReachesADestroyedControl) {
  // Static because a member function of a local class cannot use the automatic variables of the
  // function around it.
  static int invalidations_after_death = 0;
  static bool dead = false;
  struct Watched : ui::Control {
    void Invalidate() override {
      if (dead)
        ++invalidations_after_death;
      ui::Control::Invalidate();
    }
  };
  test::ManualTimers timers;
  auto* control = new Watched();
  // The manual timers go in before the attributes create and start any fades, so that both fades
  // run on the clock this test steps.
  control->animator().SetTimerManager(timers.manager());
  control->SetAttribute(L"fadealpha", L"true");
  control->SetAttribute(L"hotcolor", L"red");
  control->SetVisibleAnimated(true);
  control->animator().MouseEnter();
  // Three ticks of 16 ms: far enough for the alpha to leave 0 and too early for it to reach 255,
  // so the control is deleted in mid-fade.
  timers.Advance(48);
  ASSERT_GT(control->GetAlpha(), 0);
  ASSERT_LT(control->GetAlpha(), 255) << "the fade is still running";
  // One entry for the alpha fade and one for the hot fade. The count shows that there was
  // something to cancel before the control goes.
  EXPECT_EQ(2u, timers.manager()->queued());
  delete control;
  // Set only after the delete, so a repaint asked for by the destructor itself is not counted.
  dead = true;
  timers.Advance(400);
  // The flag outlives the test as a static, and left set it would miscount when the test is
  // repeated in the same process.
  dead = false;
  EXPECT_EQ(0, invalidations_after_death);
  EXPECT_EQ(0u, timers.manager()->queued()) << "the ticks left with the control";
}

TEST_F(ControlPaintTest, ProcessTimerRunsExactlyAndStopsWhenIdle) {
  ui::TimerManager& timers = ui::TimerManager::GetInstance();
  pbase::WeakCallbackFlag owner;
  int calls = 0;
  // Every 20 ms, three times in all, tied to the weak flag of the owner declared above.
  timers.AddTimer(
      owner.GetWeakFlag(), [&] { ++calls; }, 20, 3);
  EXPECT_NE(0u, timers.timer_id()) << "the fast beat runs while something is due";
  ASSERT_TRUE(test::PumpUntil([&] { return calls == 3; }, 5000));
  // About seven more periods of 20 ms, in which a fourth call would show.
  test::PumpFor(150);
  EXPECT_EQ(3, calls);
  EXPECT_EQ(0u, timers.timer_id()) << "an idle UI keeps no system timer";
}

TEST_F(ControlPaintTest, HotFadeFollowsThePointer) {
  // Notes the hot alpha at each repaint request, which makes the course of the fade visible and
  // not just its end.
  struct Counting : ui::Control {
    void Invalidate() override {
      ++invalidations;
      hot_alphas.push_back(GetHotAlpha());
      ui::Control::Invalidate();
    }
    int invalidations = 0;
    std::vector<int> hot_alphas;
  };
  // Without a hot appearance the state changes without a repaint.
  Counting plain;
  plain.SendEvent(ui::kEvMouseEnter);
  EXPECT_EQ(ui::kControlStateHot, plain.GetState());
  EXPECT_EQ(0, plain.invalidations);

  test::ManualTimers timers;
  Counting hot;
  hot.animator().SetTimerManager(timers.manager());
  hot.SetAttribute(L"hotcolor", L"red");
  hot.SendEvent(ui::kEvMouseEnter);
  EXPECT_EQ(ui::kControlStateHot, hot.GetState());
  // Eight ticks of 16 ms, which leaves the fade somewhere between 0 and 255 when the pointer goes.
  timers.Advance(128);
  hot.SendEvent(ui::kEvMouseLeave);
  const int reached = hot.GetHotAlpha();
  EXPECT_GT(reached, 0);
  EXPECT_LT(reached, 255);
  // The state changes at once with the event, and only the alpha takes time to follow. Code that
  // asks for the state must not wait for the fade.
  EXPECT_EQ(ui::kControlStateNormal, hot.GetState());
  // Drops the values of the way in, so the loop below sees the way back alone.
  hot.hot_alphas.clear();
  timers.Advance(400);
  EXPECT_EQ(0, hot.GetHotAlpha());
  // The way back starts from where the fade had got to, not from 255.
  for (int alpha : hot.hot_alphas)
    EXPECT_LE(alpha, reached);
  EXPECT_FALSE(hot.animator().GetPlayer(ui::kAnimationHot)->IsPlaying());

  // A disabled control ignores the pointer.
  Counting disabled;
  disabled.SetEnabled(false);
  disabled.SendEvent(ui::kEvMouseEnter);
  EXPECT_EQ(ui::kControlStateDisabled, disabled.GetState());
}

// The size is the extent of the dest: 26 - 2 = 24 wide and 13 - 3 = 10 high. It replaces the
// automatic width and also the explicit height of 7.
TEST_F(ControlPaintTest, CompleteDestFixesTheControlsSize) {
  ui::Control control;
  control.SetAttribute(L"width", L"auto");
  control.SetAttribute(L"height", L"7");
  control.SetAttribute(L"bkimage", L"file='x.png' dest='2,3,26,13'");
  const ui::Size size = control.MeasureSize(ui::Size{500, 500});
  EXPECT_EQ(ui::Size({24, 10}), size);
  EXPECT_EQ(24, control.GetFixedWidth());
  EXPECT_EQ(10, control.GetFixedHeight()) << "even the side set before";
}

// The descriptor scales a dest once when it is parsed; measuring must take
// that size as it is, or a 24-unit radio image at 150 % (drawn 36 pixels)
// measures 54 and the row below it moves down.
TEST_F(ControlPaintTest, MeasuredSizeIsTheDrawnDestAtEveryScale) {
  struct Case {
    int dpi;
    const wchar_t* image;
    ui::Size measured;
  } const cases[] = {
      {96, L"file='x.png' dest='0,0,24,24'", {24, 24}},
      {144, L"file='x.png' dest='0,0,24,24'", {36, 36}},
      {144, L"file='x.png' dest='2,3,26,13'", {36, 15}},
      {192, L"file='x.png' dest='0,0,24,24'", {48, 48}},
      {144, L"file='x.png' destscale='false' dest='0,0,24,24'", {24, 24}},
  };
  for (const Case& c : cases) {
    // Has to stand before the attribute and the Parse below, as both scale the dest while reading
    // it.
    test::ScopedDpiScale scale(c.dpi);
    ui::Control control;
    control.SetAttribute(L"width", L"auto");
    control.SetAttribute(L"height", L"auto");
    control.SetAttribute(L"bkimage", c.image);
    ui::ImageDescriptor drawn;
    // A second descriptor, parsed on its own under the same scale, supplies the drawn extent, so
    // the measured size is held against the parser as well as the table.
    drawn.Parse(c.image);
    const ui::Size size = control.MeasureSize(ui::Size{500, 500});
    EXPECT_EQ(c.measured, size) << c.dpi << " " << c.image;
    EXPECT_EQ(ui::Size({drawn.dest.right - drawn.dest.left, drawn.dest.bottom - drawn.dest.top}),
              size)
        << "measured as drawn: " << c.dpi << " " << c.image;
  }
}

// The focus is kept by the window, so the control has to be attached to one before SetFocus means
// anything. Hiding clears the window's pointer, and showing the control leaves it cleared.
TEST_F(ControlPaintTest, HidingTheFocusedControlDropsTheFocus) {
  test::CountingWindow window;
  ASSERT_NE(nullptr, window.CreateAndBind(ui::Rect(0, 0, 100, 100)));
  auto* root = new ui::Box();
  auto* field = new ui::Control();
  root->Add(field);
  window.AttachRoot(root);
  field->SetFocus();
  ASSERT_EQ(field, window.GetFocusControl());
  EXPECT_TRUE(field->IsFocused());
  field->SetVisible(false);
  EXPECT_EQ(nullptr, window.GetFocusControl());
  field->SetVisible(true);
  EXPECT_EQ(nullptr, window.GetFocusControl()) << "showing does not restore the focus";
  // From here on SetFocus has no effect on this control, even though it is visible again.
  field->SetNoFocus();
  field->SetFocus();
  EXPECT_EQ(nullptr, window.GetFocusControl());
}

}  // namespace
