// Window painting on real layered and ordinary windows: presents per
// invalidation and per layout change, a tab move with a layout pending, the
// alpha a layered window hands to the screen (read from its
// offscreen render, not from the X screen), the whole bitmap repainted after
// a resize, a present the system refuses, no back buffer kept while hidden,
// and the alpha-restore rectangle as plain arithmetic.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/ui/window_fixture.h"
#include "ui/box/box.h"
#include "ui/core/window.h"
#include "ui/render/render_context.h"

namespace {

using test::CountingWindow;

// BGRA of the offscreen bitmap at (x, y).
struct Pixel {
  int b, g, r, a;
};
Pixel PixelAt(ui::IRenderContext* context, int x, int y) {
  const uint8_t* p = context->GetBits() + (static_cast<size_t>(y) * context->GetWidth() + x) * 4;
  return Pixel{p[0], p[1], p[2], p[3]};
}

class WindowPaintTest : public test::UiTest {
 protected:
  // A layered 128 x 128 window: a 14-pixel shadow of the fixture image with
  // alpha round a root filled with a translucent colour.
  void MakeShadowedWindow() {
    ui::UiGlobals::AddTextColor(L"translucent_red", 0x40FF0000);
    ASSERT_NE(nullptr, window_.CreateAndBind(ui::Rect(30, 30, 158, 158), true));
    window_.SetShadowImage(std::wstring(L"file='") + TVL_FIXTURE_IMAGE_DIR + L"/alpha.png'");
    root_ = new ui::VBox();
    root_->SetBkColor(L"translucent_red");
    window_.AttachRoot(window_.AttachShadow(root_));
    window_.ShowWindow(true, false);
    ASSERT_TRUE(test::PumpUntil([&] { return window_.GetPresentCount() > 0; }));
    // The first paint fades the window in; let the fade end.
    ASSERT_TRUE(test::PumpUntil([&] { return window_.GetWindowAlpha() == 255; }));
    test::PumpFor(100);
  }

  CountingWindow window_;
  ui::VBox* root_ = nullptr;
};

TEST_F(WindowPaintTest, ContentIsOpaqueAndTheShadowKeepsItsDrawnAlpha) {
  MakeShadowedWindow();
  ui::IRenderContext* offscreen = window_.GetOffscreen();
  ASSERT_EQ(128, offscreen->GetWidth());
  EXPECT_EQ(ui::Rect(14, 14, 114, 114), root_->GetPos());
  struct Probe {
    const char* where;
    int x, y;
    int alpha;
  } probes[] = {
      {"content, drawn at alpha 0x40", 40, 40, 255},
      {"content corner inside the cross", 15, 60, 255},
      {"shadow over the image's transparent square", 3, 3, 0},
      {"shadow over the image's opaque half", 3, 60, 255},
      {"shadow over the image's half at alpha 128", 120, 60, 128},
  };
  for (const Probe& p : probes)
    EXPECT_NEAR(p.alpha, PixelAt(offscreen, p.x, p.y).a, 2) << p.where;
  EXPECT_EQ(255, window_.GetWindowAlpha());
}

// A present the system refuses leaves its copy of the surface stale: it is
// not counted, and the next present hands over the whole window rather than
// the next dirty strip only.
TEST_F(WindowPaintTest, AFailedPresentIsNotCountedAndTheNextIsWhole) {
  MakeShadowedWindow();
  std::vector<RECT> handed;
  bool refuse = true;
  struct Restore {
    ~Restore() { ui::SetLayeredPresentForTesting(nullptr); }
  } restore;
  ui::SetLayeredPresentForTesting([&](HWND hwnd, const UPDATELAYEREDWINDOWINFO* info) {
    handed.push_back(*info->prcDirty);
    return refuse ? FALSE : ::UpdateLayeredWindowIndirect(hwnd, info);
  });
  const int before = window_.GetPresentCount();
  window_.Invalidate(ui::Rect(20, 20, 40, 40));
  ASSERT_TRUE(test::PumpUntil([&] { return handed.size() == 1; }));
  EXPECT_EQ(before, window_.GetPresentCount());

  refuse = false;
  window_.Invalidate(ui::Rect(50, 50, 60, 60));
  ASSERT_TRUE(test::PumpUntil([&] { return window_.GetPresentCount() > before; }));
  ASSERT_EQ(2u, handed.size());
  EXPECT_EQ(ui::Rect(0, 0, 128, 128), ui::Rect(handed[1]));

  // Once the surface is whole again, presents are partial as before.
  window_.Invalidate(ui::Rect(50, 50, 60, 60));
  ASSERT_TRUE(test::PumpUntil([&] { return handed.size() == 3; }));
  EXPECT_EQ(ui::Rect(50, 50, 60, 60), ui::Rect(handed[2]));
}

TEST_F(WindowPaintTest, ALayeredWindowPresentsOncePerInvalidation) {
  MakeShadowedWindow();
  for (int round = 0; round < 3; ++round) {
    const int before = window_.GetPresentCount();
    window_.Invalidate(ui::Rect(20, 20, 40, 40));
    ASSERT_TRUE(test::PumpUntil([&] { return window_.GetPresentCount() > before; }));
    test::PumpFor(60);
    EXPECT_EQ(before + 1, window_.GetPresentCount()) << "round " << round;
  }
  // Nothing invalid, nothing presented.
  const int settled = window_.GetPresentCount();
  test::PumpFor(100);
  EXPECT_EQ(settled, window_.GetPresentCount());
}

// Changes made while a layered window waits for its paint share one posted
// WM_PAINT: a queue of them, one a change, held back whatever was posted
// after them (the player's input among it) for a whole paint each. A
// WM_PAINT with nothing left to draw is not asked again.
TEST_F(WindowPaintTest, ChangesWaitingForAPaintShareOnePostedPaint) {
  MakeShadowedWindow();
  constexpr UINT kMarker = WM_APP + 77;
  for (int k = 0; k < 200; ++k)
    window_.Invalidate(ui::Rect(k % 100, 20, k % 100 + 10, 30));
  ASSERT_TRUE(::PostMessageW(window_.GetHWND(), kMarker, 0, 0));
  int paints_before_marker = 0;
  bool marker_seen = false;
  const ULONGLONG deadline = ::GetTickCount64() + 5000;
  while (!marker_seen && ::GetTickCount64() < deadline) {
    MSG message;
    if (!::PeekMessageW(&message, window_.GetHWND(), 0, 0, PM_REMOVE)) {
      ::Sleep(1);
      continue;
    }
    if (message.message == kMarker)
      marker_seen = true;
    else if (message.message == WM_PAINT)
      ++paints_before_marker;
    ::DispatchMessageW(&message);
  }
  ASSERT_TRUE(marker_seen);
  EXPECT_LE(paints_before_marker, 2);

  test::PumpFor(100);
  int paints = 0;
  ::PostMessageW(window_.GetHWND(), WM_PAINT, 0, 0);
  const ULONGLONG quiet_until = ::GetTickCount64() + 300;
  while (::GetTickCount64() < quiet_until) {
    MSG message;
    if (!::PeekMessageW(&message, window_.GetHWND(), 0, 0, PM_REMOVE)) {
      ::Sleep(1);
      continue;
    }
    if (message.message == WM_PAINT)
      ++paints;
    ::DispatchMessageW(&message);
  }
  EXPECT_EQ(1, paints);
}

// The layout runs inside the paint and moves controls, which invalidate
// themselves: painted in the same present, not by a second one.
TEST_F(WindowPaintTest, ALayoutChangeIsPaintedInOnePresent) {
  MakeShadowedWindow();
  ui::UiGlobals::AddTextColor(L"blue", 0xFF0000FF);
  auto* child = new ui::Control();
  child->SetFixedWidth(20, true, false);
  child->SetFixedHeight(20, false);
  child->SetBkColor(L"blue");
  root_->Add(child);
  const int added = window_.GetPresentCount();
  ASSERT_TRUE(test::PumpUntil([&] { return window_.GetPresentCount() > added; }));
  test::PumpFor(60);
  ui::IRenderContext* offscreen = window_.GetOffscreen();
  const ui::Rect content = root_->GetPos();
  for (int width : {60, 30}) {
    const int before = window_.GetPresentCount();
    child->SetFixedWidth(width, true, false);
    ASSERT_TRUE(test::PumpUntil([&] { return window_.GetPresentCount() > before; }));
    test::PumpFor(60);
    EXPECT_EQ(before + 1, window_.GetPresentCount()) << width;
    EXPECT_EQ(width, child->GetPos().Width());
    EXPECT_NEAR(255, PixelAt(offscreen, content.left + width - 2, content.top + 10).b, 2) << width;
    EXPECT_NEAR(0, PixelAt(offscreen, content.left + width + 2, content.top + 10).b, 2) << width;
  }
}

// An animated picture repaints, frame by frame, only where it lies: a small
// control's own rectangle, and on the root (as large as the window) the
// picture's destination, not the whole window twenty times a second.
TEST_F(WindowPaintTest, AnAnimatedPictureRepaintsOnlyWhereItLies) {
  MakeShadowedWindow();
  auto* small = new ui::Control();
  small->SetFixedWidth(30, true, false);
  small->SetFixedHeight(30, false);
  root_->Add(small);
  const int added = window_.GetPresentCount();
  ASSERT_TRUE(test::PumpUntil([&] { return window_.GetPresentCount() > added; }));
  test::PumpFor(60);
  ASSERT_EQ(ui::Rect(14, 14, 44, 44), small->GetPos());

  const std::wstring gif = std::wstring(L"file='") + TVL_FIXTURE_IMAGE_DIR + L"/two_frames.gif'";
  struct Case {
    const char* where;
    ui::Control* control;
    std::wstring image;
    ui::Rect expected;
  } const cases[] = {
      {"a small control", small, gif, ui::Rect(14, 14, 44, 44)},
      {"the root, the picture at a destination", root_, gif + L" dest='10,10,26,26'",
       ui::Rect(24, 24, 40, 40)},
  };
  std::vector<ui::Rect> handed;
  struct Restore {
    ~Restore() { ui::SetLayeredPresentForTesting(nullptr); }
  } restore;
  ui::SetLayeredPresentForTesting([&](HWND hwnd, const UPDATELAYEREDWINDOWINFO* info) {
    handed.push_back(ui::Rect(*info->prcDirty));
    return ::UpdateLayeredWindowIndirect(hwnd, info);
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    // The new picture is painted whole once; every frame after it only
    // where it lies.
    const int before = window_.GetPresentCount();
    c.control->SetBackgroundImage(c.image);
    ASSERT_TRUE(test::PumpUntil([&] { return window_.GetPresentCount() > before; }));
    handed.clear();
    test::PumpFor(800);
    c.control->SetBackgroundImage(L"");
    ASSERT_GE(handed.size(), 3u) << "frames of 100 and 250 ms in 800 ms";
    for (const ui::Rect& rect : handed)
      EXPECT_EQ(c.expected, rect);
    test::PumpFor(60);
  }
}

// A tab page switch moves the focus while its layout is pending: the paint
// that lays the tree out is asked for, and nothing else is invalidated.
TEST_F(WindowPaintTest, ATabMoveWithALayoutPendingRepaintsNothingButLaysOut) {
  MakeShadowedWindow();
  const HWND hwnd = window_.GetHWND();
  ::ValidateRect(hwnd, nullptr);
  window_.SetLayoutPending();
  EXPECT_TRUE(window_.SetNextTabControl(true));
  RECT update = {};
  ::GetUpdateRect(hwnd, &update, FALSE);
  EXPECT_TRUE(ui::Rect(update).IsEmpty());
  EXPECT_TRUE(test::PumpUntil([&] { return !window_.IsLayoutPending(); }));
}

// Hidden, the window gives its back buffer up; shown again, it is painted
// and presented whole at once, the same picture as before it was hidden.
TEST_F(WindowPaintTest, AHiddenWindowKeepsNoBackBufferAndIsWholeAgainWhenShown) {
  MakeShadowedWindow();
  ui::IRenderContext* offscreen = window_.GetOffscreen();
  ASSERT_NE(nullptr, offscreen->GetBits());
  const std::vector<uint8_t> shown(offscreen->GetBits(), offscreen->GetBits() + 128 * 128 * 4);

  window_.ShowWindow(false, false);
  EXPECT_EQ(nullptr, offscreen->GetBits());
  test::PumpFor(100);
  EXPECT_EQ(nullptr, offscreen->GetBits());

  std::vector<RECT> handed;
  struct Restore {
    ~Restore() { ui::SetLayeredPresentForTesting(nullptr); }
  } restore;
  ui::SetLayeredPresentForTesting([&](HWND hwnd, const UPDATELAYEREDWINDOWINFO* info) {
    handed.push_back(*info->prcDirty);
    return ::UpdateLayeredWindowIndirect(hwnd, info);
  });
  window_.ShowWindow(true, false);
  ASSERT_TRUE(test::PumpUntil([&] { return !handed.empty(); }));
  EXPECT_EQ(ui::Rect(0, 0, 128, 128), ui::Rect(handed[0]));
  ASSERT_NE(nullptr, offscreen->GetBits());
  ASSERT_EQ(128, offscreen->GetWidth());
  ASSERT_EQ(128, offscreen->GetHeight());
  EXPECT_TRUE(std::equal(shown.begin(), shown.end(), offscreen->GetBits()));
}

TEST_F(WindowPaintTest, AResizeRepaintsTheWholeBitmap) {
  ui::UiGlobals::AddTextColor(L"green", 0xFF00FF00);
  ASSERT_NE(nullptr, window_.CreateAndBind(ui::Rect(30, 30, 130, 130), false));
  window_.SetShadowAttached(false);
  root_ = new ui::VBox();
  root_->SetBkColor(L"green");
  window_.AttachRoot(root_);
  window_.ShowWindow(true, false);
  ASSERT_TRUE(test::PumpUntil([&] { return window_.GetPresentCount() > 0; }));
  test::PumpFor(30);
  // Spoil the old bitmap where the system will not ask for a repaint.
  ui::IRenderContext* offscreen = window_.GetOffscreen();
  std::fill(offscreen->GetBits(), offscreen->GetBits() + 100 * 100 * 4, uint8_t{0});
  const int before = window_.GetPresentCount();
  ::SetWindowPos(window_.GetHWND(), nullptr, 0, 0, 140, 120,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(test::PumpUntil([&] { return window_.GetPresentCount() > before; }));
  ASSERT_EQ(140, offscreen->GetWidth());
  for (ui::Point p : {ui::Point{5, 5}, ui::Point{95, 95}, ui::Point{135, 115}}) {
    const Pixel px = PixelAt(offscreen, p.x, p.y);
    EXPECT_NEAR(255, px.g, 2) << p.x << "," << p.y;
    EXPECT_NEAR(0, px.r, 2) << p.x << "," << p.y;
  }
  EXPECT_EQ(ui::Rect(0, 0, 140, 120), root_->GetPos());
}

TEST(LayeredRestoreRect, FirstMatchingRuleDecides) {
  const ui::Rect dirty(0, 0, 200, 200);
  const ui::Rect content(10, 10, 190, 190);
  struct Case {
    const char* name;
    bool shadow;
    ui::Rect alpha_fix;
    ui::Size previous;
    bool restore;
    ui::Rect expected;
  } cases[] = {
      {"shadow: the dirty part of the content", true, {}, {}, true, {10, 10, 190, 190}},
      {"alpha-fix corner insets the content", false, {2, 3, 4, 5}, {}, true, {12, 13, 186, 185}},
      {"centred previous size less the edging", false, {}, {100, 80}, true, {51, 62, 147, 133}},
      {"nothing applies", false, {}, {}, false, {}},
  };
  for (const Case& c : cases) {
    bool restore = !c.restore;
    ui::Rect rect = ui::LayeredRestoreRect(dirty, content, c.alpha_fix, c.shadow, c.previous,
                                           ui::Size{200, 200}, ui::Rect(1, 2, 3, 7), &restore);
    EXPECT_EQ(c.restore, restore) << c.name;
    if (c.restore)
      EXPECT_EQ(c.expected, rect) << c.name;
  }
}

// A partial present is only safe while the layered surface already holds
// everything outside the dirty rectangle: never for the first present, after
// a size change or while the window alpha moves (a fade).
TEST(LayeredPresentRect, OnlyWhatChangedOnceTheSurfaceHoldsTheRest) {
  const ui::Rect dirty(10, 20, 110, 23);
  const ui::Size client{400, 300};
  const ui::Rect whole(0, 0, 400, 300);
  struct Case {
    const char* name;
    ui::Rect dirty;
    bool presented_before;
    ui::Size last_client;
    int32_t alpha;
    int32_t last_alpha;
    ui::Rect expected;
  } cases[] = {
      {"same size and alpha: the dirty part", dirty, true, client, 255, 255, dirty},
      {"the first present: everything", dirty, false, client, 255, 255, whole},
      {"a new width: everything", dirty, true, {399, 300}, 255, 255, whole},
      {"a new height: everything", dirty, true, {400, 301}, 255, 255, whole},
      {"a fading window: everything", dirty, true, client, 128, 96, whole},
      {"dirty beyond the client: clipped",
       {380, 290, 420, 320},
       true,
       client,
       255,
       255,
       {380, 290, 400, 300}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, ui::LayeredPresentRect(c.dirty, client, c.presented_before, c.last_client,
                                                 c.alpha, c.last_alpha))
        << c.name;
  }
}

}  // namespace
