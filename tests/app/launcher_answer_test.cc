// The launcher's main window answers a player within half a second whatever
// an outside skin holds: under each shape of a skin met after the start (and
// one piece of as many pixels as an image may hold), a second thread sends
// the window WM_NULL every 100 ms from the moment it shows on the screen
// (its first paint done: a player can click nothing before) until 10 s after
// its update flow rests, and no answer may take 0.5 s on an idle machine. A
// real click on the gear, made 2 s after the window shows, while the skin's
// pieces are still being resampled, opens the settings window within a
// second. A busy machine stretches both bounds by the share of a processor
// it gives (reply_watch.h).
#include <windows.h>

#include <stdint.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "app/launcher_message.h"
#include "gtest/gtest.h"
#include "tests/app/late_skin_shapes.h"
#include "tests/app/launcher_process.h"
#include "tests/app/launcher_under_way.h"
#include "tests/app/outside_skin.h"
#include "tests/app/reply_watch.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/hostile_images.h"
#include "tests/ui/zip_builder.h"
#include "tools/driver/real_input.h"
#include "tools/driver/seam_client.h"
#include "ui/core/skin_limits.h"

namespace {

using test::LateShape;
using test::LauncherProcess;
using test::WaitUntil;
using test::ZipMember;

// What a player takes for an answer, and for a window that opens at once.
constexpr DWORD kAnswerBoundMs = 500;
constexpr DWORD kSettingsBoundMs = 1000;
// Below this share of a processor the machine is too busy for any bound.
constexpr double kLeastShare = 0.1;
// How long the window is left alone after it shows, and watched after its
// update flow rests.
constexpr DWORD kLeftAloneMs = 2000;
constexpr DWORD kWatchAfterRestMs = 10000;

// The side of a square picture of as many pixels as an image may hold.
constexpr uint32_t kLargestSquareSide = 8192;
static_assert(uint64_t{kLargestSquareSide} * kLargestSquareSide == ui::kMaxImagePixels,
              "the picture no longer holds the most pixels an image may");

// A shape that resamples more than those of the table shared with the
// fallback test: one piece that reads as many source pixels as an image may
// hold.
const LateShape kMoreResampling[] = {
    {"one control drawing a picture of the most pixels an image may hold, shrunk",
     [](std::vector<ZipMember>* m) {
       test::AddMember(m, "main/largest.png",
                       test::PngFile(kLargestSquareSide, kLargestSquareSide, true));
       test::IntoMainRootBox(
           m,
           "<Box float=\"true\" margin=\"0,240,0,0\" height=\"200\" mouse=\"false\" "
           "mousechild=\"false\"><Control width=\"900\" height=\"200\" mouse=\"false\" "
           "bkimage=\"largest.png\"/></Box>");
     }},
};

class LauncherAnswerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(::CopyFileW(TVL_LAUNCHER_EXE, dir_.Join(L"launcher.exe").c_str(), FALSE))
        << "cannot copy " << TVL_LAUNCHER_EXE;
    // The outside archive is read through a copy in the update folder.
    ASSERT_TRUE(::CreateDirectoryW(dir_.Join(L"update").c_str(), nullptr));
  }

  // Starts the launcher beside the outside skin of `shape`, watched from its
  // window's showing to 10 s after its flow rests, with the gear clicked once
  // it is laid out; says what it measured.
  void Watch(const LateShape& shape) {
    SCOPED_TRACE(shape.what);
    std::vector<ZipMember> members = test::OutsideSkin();
    shape.apply(&members);
    dir_.WriteFile(L"resources.zip", test::BuildZip(members));
    LauncherProcess launcher;
    ASSERT_TRUE(launcher.Start(dir_.path(), L"", dir_.Join(L"trace.txt"), L"launcher.exe",
                               L"TVL_UI_TEST_SEAM", L"1"));
    test::ReplyWatch watch(launcher.pid());
    HWND main = launcher.WaitForShownWindow();
    ASSERT_NE(nullptr, main) << "no main window; the launcher " << launcher.EndState();
    // Its first paints, answered or not, with no question of the test before
    // the player's in the window's queue.
    ::Sleep(kLeftAloneMs);
    ASSERT_TRUE(test::WaitLaidOut(main, "btn_settings"))
        << "the gear was never laid out; the launcher " << launcher.EndState();

    // The gear as the player sees it, clicked once. A window that gives no
    // tree in 5 s is watched on all the same, for the figures.
    std::string tree;
    seam::ControlInfo gear;
    DWORD settings_ms = 0;
    uint64_t busy_ms = 0;
    const bool gear_found = seam::Ask(main, seam::kTree, &tree) &&
                            seam::FindVisibleControl(tree, "btn_settings", &gear);
    EXPECT_TRUE(gear_found) << "the window gave no tree with the gear within 5 s";
    if (gear_found) {
      const DWORD clicked = ::GetTickCount();
      EXPECT_TRUE(real_input::ClickRect(main, gear.rect));
      HWND settings = test::WaitForSettings();
      settings_ms = ::GetTickCount() - clicked;
      EXPECT_NE(nullptr, settings) << "the gear's click opened no settings window";
      // The processor the launcher spends just after: the resampling the
      // click came in the middle of, while it still goes on.
      const uint64_t cpu_before = launcher.CpuMs();
      ::Sleep(1000);
      busy_ms = launcher.CpuMs() - cpu_before;
      if (settings) {
        ::PostMessageW(settings, WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_TRUE(
            WaitUntil([&] { return !::IsWindow(settings) || !::IsWindowVisible(settings); }));
      }
    }

    EXPECT_TRUE(test::WaitAtRest(main)) << "the update flow never came to rest";
    EXPECT_TRUE(seam::Sync(main)) << "the main window did not answer the seam";
    ::Sleep(kWatchAfterRestMs);
    watch.Stop();

    // Half a second on an idle machine; a machine that gives the window's
    // thread a third of a processor makes every paint three times as long.
    const double share = watch.ProcessorShare();
    const DWORD bound = static_cast<DWORD>(kAnswerBoundMs / std::max(share, kLeastShare));
    const test::ReplyWatch::Reply longest = watch.Longest();
    EXPECT_LT(longest.took_ms, bound) << "a thread was given " << share << " of a processor";
    if (gear_found) {
      EXPECT_LT(settings_ms, kSettingsBoundMs / std::max(share, kLeastShare))
          << "a thread was given " << share << " of a processor";
    }
    std::cout << shape.what << ": on the screen " << watch.FirstPaintMs()
              << " ms after it was made visible; longest answer " << longest.took_ms << " ms (sent "
              << longest.sent_ms << " ms after the window showed), "
              << watch.CountOver(kAnswerBoundMs) << " of " << watch.replies().size()
              << " over " << kAnswerBoundMs << " ms (" << watch.CountBehindTest()
              << " behind the test's own questions); settings "
              << (gear_found ? std::to_string(settings_ms) + " ms after the click"
                             : std::string("not clicked"))
              << ", the launcher busy " << busy_ms << " ms of the second after; a thread was given "
              << share << " of a processor\n";
    ::PostMessageW(main, LauncherMessage::kExitLauncher, 0, 0);
    EXPECT_EQ(0, launcher.WaitForExit());
  }

  test::TempDir dir_;
};

TEST_F(LauncherAnswerTest, TheMainWindowAnswersWithinHalfASecondUnderEachSkinShape) {
  for (const LateShape& shape : test::kLateShapes)
    Watch(shape);
  for (const LateShape& shape : kMoreResampling)
    Watch(shape);
}

}  // namespace
