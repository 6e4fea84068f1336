// The skinned window base on the test skin: a missing skin reported and
// refused, the built window with its shadow and caption buttons, every piece
// of the skin painted, the hit-test table, maximise and restore, a DPI change
// sent by hand (and absurd ones ignored), the caption close, and a root that sizes the window to its
// content.
#include "ui/core/window_impl_base.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tooltip_window.h"
#include "tests/ui/scoped_dpi_scale.h"
#include "tests/ui/test_skin.h"
#include "tests/ui/window_fixture.h"
#include "tools/driver/real_input.h"
#include "ui/box/box.h"
#include "ui/core/state_image.h"
#include "ui/core/ui_globals.h"
#include "ui/core/window_shadow_box.h"
#include "ui/render/auto_clip.h"
#include "ui/render/render_context.h"
#include "ui/render/render_factory.h"
#include "ui/render/resized_pieces.h"

namespace {

using test::TestSkinWindow;

class WindowImplBaseTest : public test::UiTest {
 protected:
  void SetUp() override {
    test::UiTest::SetUp();
    ASSERT_TRUE(test::InstallTestSkin(TVL_TEST_SKIN_DIR, TVL_FIXTURE_IMAGE_DIR, dir_.path()));
    ui::UiGlobals::SetResourcePath(dir_.path());
    ui::UiGlobals::LoadGlobalResource();
    ui::UiGlobals::SetErrorReporter([this](const std::wstring& caption, const std::wstring& text) {
      reports_.push_back(caption + L"|" + text);
    });
  }
  void TearDown() override {
    if (form_alive_.lock() && form_ && ::IsWindow(form_->GetHWND()))
      ::DestroyWindow(form_->GetHWND());
    test::UiTest::TearDown();
  }

  // Creates the test window (hidden unless `show`) at (100, 100).
  HWND CreateForm(const std::wstring& skin = L"skin.xml", bool show = true) {
    form_ = new TestSkinWindow(skin);
    form_alive_ = form_->GetWeakFlag();
    HWND hwnd = form_->Create(nullptr, L"Test", WS_POPUP | WS_CLIPCHILDREN, 0, true,
                              ui::Rect(100, 100, 200, 200));
    if (hwnd && show) {
      form_->ShowWindow(true, false);
      test::PumpUntil([&] { return form_->GetPresentCount() > 0; });
    }
    return hwnd;
  }
  LRESULT HitAt(int x, int y) {
    POINT p{x, y};
    ::ClientToScreen(form_->GetHWND(), &p);
    return ::SendMessageW(form_->GetHWND(), WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
  }
  ui::Control* Named(const wchar_t* name) { return form_->FindControlByName(name); }
  // A caption strip holding one control of each kind the hit test tells
  // apart, over an empty body.
  void WriteCaptionSkin() {
    dir_.WriteFile(L"test\\caption.xml",
                   "<Window size=\"400,200\" caption=\"0,0,0,40\" shadowattached=\"false\">"
                   "<VBox name=\"top\"><HBox height=\"40\">"
                   "<Label name=\"label\" width=\"50\" height=\"40\" text=\"Title\"/>"
                   "<Control name=\"plain\" width=\"50\" height=\"40\"/>"
                   "<Button name=\"button\" width=\"50\" height=\"40\"/>"
                   "<ButtonBox name=\"buttonbox\" width=\"50\" height=\"40\"/>"
                   "<Option name=\"option\" width=\"50\" height=\"40\"/>"
                   "<RichEdit name=\"edit\" width=\"50\" height=\"40\"/>"
                   "<Control name=\"closebtn\" width=\"50\" height=\"40\"/>"
                   "</HBox><Control/></VBox></Window>");
  }

  test::TempDir dir_;
  TestSkinWindow* form_ = nullptr;
  std::weak_ptr<pbase::WeakFlag> form_alive_;
  std::vector<std::wstring> reports_;
};

TEST_F(WindowImplBaseTest, AMissingSkinIsReportedAndTheWindowIsNotMade) {
  EXPECT_EQ(nullptr, CreateForm(L"missing.xml", false));
  ASSERT_EQ(1u, reports_.size());
  EXPECT_EQ(L"Tessel|Failed to load xml file test\\missing.xml", reports_[0]);
  // The window object went with its native window.
  EXPECT_TRUE(form_alive_.expired());
  EXPECT_TRUE(ui::UiGlobals::GetWindows().empty());
}

TEST_F(WindowImplBaseTest, TheSkinIsBuiltInsideTheShadowWithItsButtonsWired) {
  ASSERT_NE(nullptr, CreateForm());
  EXPECT_TRUE(reports_.empty());
  EXPECT_EQ(1, form_->init_calls);
  EXPECT_EQ(0, ::GetWindowLongW(form_->GetHWND(), GWL_STYLE) & WS_CAPTION);
  ASSERT_NE(nullptr, form_->GetShadowBox());
  EXPECT_EQ(static_cast<ui::Control*>(form_->GetShadowBox()), form_->GetRoot());
  RECT rect = {};
  ::GetWindowRect(form_->GetHWND(), &rect);
  EXPECT_EQ(480 + 28, rect.right - rect.left);
  EXPECT_EQ(320 + 28, rect.bottom - rect.top);
  EXPECT_EQ(ui::Rect(14, 14, 494, 334), Named(L"root")->GetPos());
  for (const wchar_t* name : {L"closebtn", L"minbtn", L"maxbtn", L"restorebtn"}) {
    ASSERT_NE(nullptr, Named(name)) << name;
    EXPECT_EQ(1u, Named(name)->code_events().count(ui::kEvClick)) << name;
  }
  EXPECT_EQ(0u, Named(L"title")->code_events().count(ui::kEvClick));
}

// Every piece of the test skin where its layout puts it, read from the
// offscreen render once the fading control has appeared and the GIF (which
// plays once) rests on its second frame. Coordinates include the 14-pixel
// shadow margin.
TEST_F(WindowImplBaseTest, TheTestSkinPaintsEveryPiece) {
  ASSERT_NE(nullptr, CreateForm());
  ui::IRenderContext* offscreen = form_->GetOffscreen();
  struct Bgra {
    int b, g, r, a;
  };
  auto at = [&](int x, int y) {
    const uint8_t* p =
        offscreen->GetBits() + (static_cast<size_t>(y) * offscreen->GetWidth() + x) * 4;
    return Bgra{p[0], p[1], p[2], p[3]};
  };
  ASSERT_TRUE(test::PumpUntil([&] {
    return Named(L"fader")->GetAlpha() == 255 && at(48, 154).g == 255 && at(130, 192).b > 200;
  }));
  ASSERT_EQ(508, offscreen->GetWidth());
  struct Probe {
    const char* where;
    int x, y;
    int r, g, b, a;
  } probes[] = {
      {"nine-grid, top-left corner", 43, 79, 200, 0, 0, 255},
      {"nine-grid, right edge", 217, 106, 200, 0, 200, 255},
      {"nine-grid, centre", 130, 106, 0, 200, 200, 255},
      {"nine-grid, bottom-right corner", 217, 133, 0, 50, 100, 255},
      {"GIF, its last frame", 48, 154, 0, 255, 0, 255},
      {"tiled pattern, dark square", 66, 148, 40, 40, 40, 255},
      {"tiled pattern, light square", 74, 148, 220, 220, 220, 255},
      {"faded-in control", 130, 192, 42, 125, 225, 255},
      {"left panel", 130, 280, 244, 244, 240, 255},
      {"state control, border", 253, 77, 128, 144, 160, 255},
      {"state control, normal colour", 360, 96, 42, 125, 225, 255},
      {"alpha image, transparent corner", 255, 129, 244, 244, 240, 255},
      {"alpha image, opaque half", 262, 150, 255, 0, 0, 255},
      {"alpha image, half at 128 over the panel", 276, 150, 122, 122, 248, 255},
      {"minimise button", 400, 32, 80, 96, 112, 255},
      {"close button", 476, 32, 208, 64, 64, 255},
      // The shadow runs along the sides too, not only round the corners.
      {"shadow, outer edge", 2, 170, 0, 0, 0, 0},
      {"shadow, left side", 10, 170, 0, 0, 0, 10},
      {"shadow, bottom side", 250, 337, 0, 0, 0, 10},
  };
  for (const Probe& p : probes) {
    const Bgra px = at(p.x, p.y);
    EXPECT_NEAR(p.r, px.r, 2) << p.where;
    EXPECT_NEAR(p.g, px.g, 2) << p.where;
    EXPECT_NEAR(p.b, px.b, 2) << p.where;
    EXPECT_NEAR(p.a, px.a, 2) << p.where;
  }
}

// Which controls of the test skin a paint covers with opaque pixels, the
// condition on which the shadow leaves out what lies under the skin's root.
TEST_F(WindowImplBaseTest, OnlyAnUnfadedOpaqueBackgroundOverTheWholeControlCountsAsCovering) {
  ASSERT_NE(nullptr, CreateForm());
  ASSERT_TRUE(test::PumpUntil([&] { return Named(L"fader")->GetAlpha() == 255; }));
  const struct {
    const wchar_t* name;
    bool covers;
  } cases[] = {
      {L"root", true},        // an opaque picture stretched over it
      {L"left", true},        // an opaque colour
      {L"fader", true},       // an opaque colour, faded in by now
      {L"ninegrid", false},   // a picture in nine pieces
      {L"pattern", false},    // a tiled picture
      {L"gif", false},        // an animation
      {L"title", false},      // nothing behind it
  };
  for (const auto& c : cases) {
    ASSERT_NE(nullptr, Named(c.name));
    EXPECT_EQ(c.covers, Named(c.name)->PaintsOpaqueBackground())
        << std::string(c.name, c.name + std::wcslen(c.name));
  }
  Named(L"root")->SetAlpha(200);
  EXPECT_FALSE(Named(L"root")->PaintsOpaqueBackground()) << "a faded root lets the shadow through";
}

// The shadow under an opaque root is left out, and what shows is the same,
// pixel for pixel, as when the whole shadow is painted first: the margin
// and the root's rounded corners still get their shadow.
TEST_F(WindowImplBaseTest, TheShadowLeftOutUnderAnOpaqueRootChangesNoPixel) {
  ASSERT_NE(nullptr, CreateForm());
  ui::IRenderContext* offscreen = form_->GetOffscreen();
  ASSERT_TRUE(test::PumpUntil([&] { return Named(L"fader")->GetAlpha() == 255; }));
  ui::ShadowBox* shadow = form_->GetShadowBox();
  ASSERT_NE(nullptr, shadow);
  ASSERT_TRUE(Named(L"root")->PaintsOpaqueBackground());
  const ui::Rect whole(0, 0, offscreen->GetWidth(), offscreen->GetHeight());
  auto render = [&](bool whole_shadow) {
    std::unique_ptr<ui::IRenderContext> context =
        ui::UiGlobals::GetRenderFactory()->CreateRenderContext();
    context->Resize(whole.Width(), whole.Height());
    context->Clear();
    {
      const ui::AutoClip clip(context.get(), whole);
      if (whole_shadow)
        shadow->Box::Paint(context.get(), whole);
      else
        shadow->Paint(context.get(), whole);
      shadow->PaintChildren(context.get(), whole);
    }
    const uint8_t* bits = context->GetBits();
    return std::vector<uint8_t>(bits, bits + static_cast<size_t>(whole.Width()) * whole.Height() * 4);
  };
  const std::vector<uint8_t> left_out = render(false);
  const std::vector<uint8_t> everything = render(true);
  ASSERT_EQ(everything.size(), left_out.size());
  const auto differs = std::mismatch(left_out.begin(), left_out.end(), everything.begin());
  EXPECT_TRUE(differs.first == left_out.end())
      << "first difference at pixel "
      << (differs.first - left_out.begin()) / 4 % whole.Width() << ","
      << (differs.first - left_out.begin()) / 4 / whole.Width();
}

// The parts the shadow is painted in under an opaque root: the margin and a
// corner square each side of the root's rounded corners, within the painted
// rectangle, never overlapping, and together all of it but the root's
// covered middle.
TEST(ShadowPaintParts, TheMarginAndTheRootsCornersWithinThePaintedRectangle) {
  const ui::Rect content(14, 14, 494, 334);
  const ui::Size round{3, 3};
  const struct {
    const char* what;
    ui::Rect rect;
    size_t parts;
  } cases[] = {
      {"the whole window", ui::Rect(0, 0, 508, 348), 8},
      {"a strip across the top", ui::Rect(0, 0, 508, 20), 5},
      {"the top-left corner", ui::Rect(10, 10, 16, 16), 3},
      {"inside the root, off its corners", ui::Rect(100, 100, 200, 200), 0},
      {"the left margin alone", ui::Rect(0, 100, 14, 200), 1},
  };
  for (const auto& c : cases) {
    const std::vector<ui::Rect> parts = ui::ShadowPaintParts(c.rect, content, round);
    EXPECT_EQ(c.parts, parts.size()) << c.what;
    int64_t area = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
      EXPECT_EQ(parts[i], parts[i].Intersect(c.rect)) << c.what;
      for (size_t j = i + 1; j < parts.size(); ++j)
        EXPECT_TRUE(parts[i].Intersect(parts[j]).IsEmpty()) << c.what;
      area += int64_t{parts[i].Width()} * parts[i].Height();
    }
    // Every pixel of the rectangle is in a part or in the covered middle.
    int64_t covered = 0;
    for (int y = c.rect.top; y < c.rect.bottom; ++y) {
      for (int x = c.rect.left; x < c.rect.right; ++x) {
        const bool in_part = std::any_of(parts.begin(), parts.end(),
                                         [&](const ui::Rect& r) { return r.Contains(ui::Point{x, y}); });
        const bool in_corner_x = x < content.left + 4 || x >= content.right - 4;
        const bool in_corner_y = y < content.top + 4 || y >= content.bottom - 4;
        const bool in_middle = content.Contains(ui::Point{x, y}) && !(in_corner_x && in_corner_y);
        EXPECT_NE(in_part, in_middle) << c.what << " at " << x << "," << y;
        covered += in_middle ? 1 : 0;
        if (in_part == in_middle)
          return;
      }
    }
    EXPECT_EQ(int64_t{c.rect.Width()} * c.rect.Height(), area + covered) << c.what;
  }
}

TEST_F(WindowImplBaseTest, HitTestsFollowTheCaptionTheSizeBoxAndTheButtons) {
  ASSERT_NE(nullptr, CreateForm());
  struct Probe {
    const char* where;
    int x, y;
    LRESULT expected;
  } probes[] = {
      {"shadow margin", 5, 5, HTCLIENT},
      {"shadow margin below", 200, 345, HTCLIENT},
      {"size box, top-left corner", 15, 15, HTTOPLEFT},
      {"size box, top edge", 200, 15, HTTOP},
      {"size box, right edge", 492, 200, HTRIGHT},
      {"size box, bottom-right corner", 492, 332, HTBOTTOMRIGHT},
      {"caption over the title", 100, 30, HTCAPTION},
      {"caption over the close button", 14 + 462, 30, HTCLIENT},
      {"caption over the minimise button", 14 + 390, 30, HTCLIENT},
      {"below the caption", 200, 200, HTCLIENT},
  };
  for (const Probe& p : probes)
    EXPECT_EQ(p.expected, HitAt(p.x, p.y)) << p.where;
}

// The caption strip drags through everything but buttons (of either kind,
// and the classes made from them) and rich edits, whether or not the control
// has a click handler of its own; the standard caption names are wired only
// on buttons.
TEST_F(WindowImplBaseTest, TheCaptionLetsButtonsAndEditsTakeTheirPress) {
  WriteCaptionSkin();
  ASSERT_NE(nullptr, CreateForm(L"caption.xml"));
  struct Probe {
    const wchar_t* name;
    LRESULT expected;
  } probes[] = {
      {L"label", HTCAPTION},      {L"plain", HTCAPTION}, {L"button", HTCLIENT},
      {L"buttonbox", HTCLIENT},   {L"option", HTCLIENT}, {L"edit", HTCLIENT},
      {L"closebtn", HTCAPTION},
  };
  for (const Probe& p : probes) {
    ui::Control* control = Named(p.name);
    ASSERT_NE(nullptr, control) << p.name;
    const ui::Rect r = control->GetPos();
    EXPECT_EQ(p.expected, HitAt((r.left + r.right) / 2, (r.top + r.bottom) / 2)) << p.name;
  }
  // A control that is no button gets no caption behaviour under a caption name.
  EXPECT_EQ(0u, Named(L"closebtn")->code_events().count(ui::kEvClick));
}

// A player's mouse: a real click on a caption button whose click a box
// further up handles reaches it and leaves the window where it is; a real
// press and drag on the caption's title moves the window by the drag's
// distance and lets go on release, so a later move carries nothing along.
TEST_F(WindowImplBaseTest, RealInputClicksCaptionButtonsAndDragsByTheTitle) {
  WriteCaptionSkin();
  ASSERT_NE(nullptr, CreateForm(L"caption.xml"));
  HWND hwnd = form_->GetHWND();
  std::vector<std::wstring> clicked;
  static_cast<ui::Box*>(Named(L"top"))->AttachBubbledEvent(ui::kEvClick, [&](ui::EventArgs* args) {
    clicked.push_back(args->sender->GetName());
    return true;
  });
  RECT before = {};
  ::GetWindowRect(hwnd, &before);
  auto centre = [&](const wchar_t* name) {
    return real_input::CentreOnScreen(hwnd, Named(name)->GetPos().ToRECT());
  };

  ASSERT_TRUE(real_input::Click(centre(L"button")));
  ASSERT_TRUE(test::PumpUntil([&] { return !clicked.empty(); }));
  EXPECT_EQ(L"button", clicked[0]);
  RECT after_click = {};
  ::GetWindowRect(hwnd, &after_click);
  EXPECT_TRUE(::EqualRect(&before, &after_click));

  const POINT from = centre(L"label");
  ASSERT_TRUE(real_input::Drag(from, POINT{from.x + 40, from.y + 30}, 4));
  RECT dragged = {};
  EXPECT_TRUE(test::PumpUntil([&] {
    ::GetWindowRect(hwnd, &dragged);
    return dragged.left == before.left + 40 && dragged.top == before.top + 30;
  })) << dragged.left << "," << dragged.top;
  ASSERT_TRUE(real_input::GlideTo(POINT{from.x + 140, from.y + 90}, 4));
  test::PumpFor(100);
  RECT later = {};
  ::GetWindowRect(hwnd, &later);
  EXPECT_TRUE(::EqualRect(&dragged, &later));
  EXPECT_EQ(1u, clicked.size());
  real_input::Rest();
}

// A player who rests on a button (its hover notice comes) and then moves
// straight into the caption strip leaves it: the system reports the leave,
// and the button is no longer lit.
TEST_F(WindowImplBaseTest, AButtonLeftForTheCaptionAfterItsHoverNoticeGoesOut) {
  WriteCaptionSkin();
  ASSERT_NE(nullptr, CreateForm(L"caption.xml"));
  HWND hwnd = form_->GetHWND();
  ui::Control* button = Named(L"button");
  bool hover_notice = false;
  button->AttachEvent(ui::kEvMouseHover, [&](ui::EventArgs*) {
    hover_notice = true;
    return true;
  });
  ASSERT_TRUE(real_input::MoveTo(real_input::CentreOnScreen(hwnd, button->GetPos().ToRECT())));
  ASSERT_TRUE(test::PumpUntil([&] { return hover_notice; }));
  EXPECT_EQ(ui::kControlStateHot, button->GetState());
  ASSERT_TRUE(
      real_input::MoveTo(real_input::CentreOnScreen(hwnd, Named(L"label")->GetPos().ToRECT())));
  EXPECT_TRUE(test::PumpUntil([&] { return button->GetState() == ui::kControlStateNormal; }));
  real_input::Rest();
}


// The pointer resting on a control with a tooltip shows the tooltip window
// with the control's text, and taking it away hides it again.
TEST_F(WindowImplBaseTest, ARealHoverShowsTheControlsTooltip) {
  ASSERT_NE(nullptr, CreateForm());
  HWND hwnd = form_->GetHWND();
  ASSERT_TRUE(
      real_input::MoveTo(real_input::CentreOnScreen(hwnd, Named(L"minbtn")->GetPos().ToRECT())));
  HWND tip = nullptr;
  ASSERT_TRUE(test::PumpUntil([&] { return (tip = test::ShownTooltipOf(hwnd)) != nullptr; }));
  wchar_t text[64] = {};
  ::SendMessageW(tip, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(L"Minimise", text);
  real_input::Rest();
  EXPECT_TRUE(test::PumpUntil([&] { return test::ShownTooltipOf(hwnd) == nullptr; }));
}

TEST(WindowImplBaseHitTest, PlainArithmetic) {
  const ui::Rect r(10, 10, 110, 110);
  const ui::Rect box(4, 4, 4, 4);
  const ui::Rect caption(0, 0, 0, 20);
  auto passes = [] { return true; };
  auto blocked = [] { return false; };
  struct Case {
    int x, y;
    bool maximized;
    bool control_passes;
    LRESULT expected;
  } cases[] = {
      {5, 50, false, true, HTCLIENT},       {11, 50, false, true, HTLEFT},
      {108, 50, false, true, HTRIGHT},      {115, 50, false, true, HTCLIENT},
      {11, 11, false, true, HTTOPLEFT},     {109, 11, false, true, HTTOPRIGHT},
      {11, 109, false, true, HTBOTTOMLEFT}, {50, 109, false, true, HTBOTTOM},
      {50, 20, false, true, HTCAPTION},     {50, 20, false, false, HTCLIENT},
      {50, 30, false, true, HTCLIENT},      {11, 11, true, true, HTCAPTION},
      {108, 50, true, true, HTCLIENT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, ui::WindowImplBase::HitTest(ui::Point{c.x, c.y}, r, c.maximized, box,
                                                      caption, c.control_passes ? passes : blocked))
        << c.x << "," << c.y << (c.maximized ? " maximised" : "");
  }
}

TEST_F(WindowImplBaseTest, MaximiseDropsTheShadowMarginAndRestoreBringsItBack) {
  ASSERT_NE(nullptr, CreateForm());
  ui::Control* root = Named(L"root");
  EXPECT_EQ((ui::Size{3, 3}), root->GetBorderRound());
  Named(L"maxbtn")->SendEvent(ui::kEvClick);
  EXPECT_TRUE(::IsZoomed(form_->GetHWND()));
  EXPECT_FALSE(Named(L"maxbtn")->IsVisible());
  EXPECT_TRUE(Named(L"restorebtn")->IsVisible());
  EXPECT_EQ(ui::Rect(), form_->GetShadowCorner());
  EXPECT_EQ(ui::Rect(), form_->GetShadowBox()->GetLayout()->GetPadding());
  EXPECT_EQ((ui::Size{0, 0}), root->GetBorderRound());

  Named(L"restorebtn")->SendEvent(ui::kEvClick);
  EXPECT_FALSE(::IsZoomed(form_->GetHWND()));
  EXPECT_TRUE(Named(L"maxbtn")->IsVisible());
  EXPECT_EQ(ui::Rect(14, 14, 14, 14), form_->GetShadowCorner());
  EXPECT_EQ(ui::Rect(14, 14, 14, 14), form_->GetShadowBox()->GetLayout()->GetPadding());
  EXPECT_EQ((ui::Size{3, 3}), root->GetBorderRound());
}

// Wine sends no WM_DPICHANGED: the test puts the monitor at 144 dpi and
// sends what Windows sends then.
TEST_F(WindowImplBaseTest, ADpiChangeSentByHandRescalesTheShadow) {
  ASSERT_NE(nullptr, CreateForm());
  test::ScopedDpiScale at_100(96);
  test::ScopedMonitorDpi monitor(144);
  RECT suggested = {100, 100, 800, 600};
  ::SendMessageW(form_->GetHWND(), 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(144, 144),
                 reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(150, ui::DpiManager::GetInstance()->GetScale());
  EXPECT_EQ(ui::Rect(21, 21, 21, 21), form_->GetShadowCorner());
  EXPECT_EQ(ui::Rect(21, 21, 21, 21), form_->GetShadowBox()->GetLayout()->GetPadding());
}

// Any process may send WM_DPICHANGED with any DPI: while the window's
// monitor stays at 96 dpi, a forged message (a DPI a display has, one no
// display has, or different ones across and down) leaves the scale, the
// shadow and the window's size as they were. A real change follows the
// monitor's DPI, whatever the message says.
TEST_F(WindowImplBaseTest, AForgedDpiChangeChangesNothing) {
  ASSERT_NE(nullptr, CreateForm());
  test::ScopedDpiScale at_100(96);
  test::ScopedMonitorDpi monitor(96);
  RECT suggested = {100, 100, 800, 600};
  RECT before = {};
  ::GetWindowRect(form_->GetHWND(), &before);
  const WPARAM forged[] = {MAKEWPARAM(144, 144), MAKEWPARAM(120, 120), MAKEWPARAM(192, 192),
                           MAKEWPARAM(0, 0),     MAKEWPARAM(1, 1),     MAKEWPARAM(65535, 65535),
                           MAKEWPARAM(144, 0),   MAKEWPARAM(144, 96),  MAKEWPARAM(4000, 4000)};
  for (WPARAM wparam : forged) {
    ::SendMessageW(form_->GetHWND(), 0x02E0 /* WM_DPICHANGED */, wparam,
                   reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(100, ui::DpiManager::GetInstance()->GetScale()) << wparam;
    EXPECT_EQ(ui::Rect(14, 14, 14, 14), form_->GetShadowCorner()) << wparam;
    EXPECT_EQ(ui::Rect(14, 14, 14, 14), form_->GetShadowBox()->GetLayout()->GetPadding())
        << wparam;
    RECT now = {};
    ::GetWindowRect(form_->GetHWND(), &now);
    EXPECT_EQ(before.right - before.left, now.right - now.left) << wparam;
    EXPECT_EQ(before.bottom - before.top, now.bottom - now.top) << wparam;
  }
  // The monitor at 120 dpi: the scale follows it, not the message's 192.
  monitor.Set(120);
  ::SendMessageW(form_->GetHWND(), 0x02E0, MAKEWPARAM(192, 192),
                 reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(125, ui::DpiManager::GetInstance()->GetScale());
}

TEST_F(WindowImplBaseTest, TheCloseButtonFadesAndClosesTheWindow) {
  ASSERT_NE(nullptr, CreateForm());
  HWND hwnd = form_->GetHWND();
  bool notified = false;
  form_->AttachWindowClose([&](ui::EventArgs*) {
    notified = true;
    return true;
  });
  Named(L"closebtn")->SendEvent(ui::kEvClick);
  EXPECT_TRUE(::IsWindow(hwnd));
  ASSERT_TRUE(test::PumpUntil([&] { return form_alive_.expired(); }));
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_TRUE(notified);
  EXPECT_TRUE(ui::UiGlobals::GetWindows().empty());
}

TEST_F(WindowImplBaseTest, AnAutoSizedRootSizesTheWindow) {
  dir_.WriteFile(L"test\\auto.xml",
                 "<Window shadowattached=\"false\"><VBox width=\"auto\" height=\"auto\">"
                 "<Control width=\"120\" height=\"80\"/><Control width=\"60\" height=\"10\"/>"
                 "</VBox></Window>");
  ASSERT_NE(nullptr, CreateForm(L"auto.xml", false));
  RECT rect = {};
  ::GetWindowRect(form_->GetHWND(), &rect);
  EXPECT_EQ(120, rect.right - rect.left);
  EXPECT_EQ(90, rect.bottom - rect.top);
}

}  // namespace
