// The scrollable box's still half: bar ranges that follow the content after
// one layout, the bar's place, content narrowed by a non-floating bar, the
// bottom kept when "holdend" is on, child scroll offsets, hit tests in
// content coordinates, the bars shown and hidden with the pointer, and
// hostile attribute values.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/ui/window_fixture.h"
#include "ui/box/scrollable_box.h"
#include "ui/control/scroll_bar.h"
#include "ui/markup/markup_builder.h"
#include "ui/core/test_seam.h"
#include "ui/core/window.h"
#include "ui/render/render_context.h"

namespace {

using test::MakePoint;
using test::RecordingControl;
using ui::Rect;

// An offset is the previous offset plus the previous length plus the margin, so the last length
// never counts. With lengths 30, 0, 50 and margin -5 the sums run 0, 0 + 30 - 5 = 25, 25 + 0 - 5 =
// 20: a negative margin can make offsets go down. An empty list still gives one entry, 0.
TEST(ScrollableBoxMath, ChildScrollOffsetsAreRunningSums) {
  struct Case {
    std::vector<int32_t> lengths;
    int32_t margin;
    std::vector<int32_t> offsets;
  } const cases[] = {
      {{}, 10, {0}},
      {{100}, 10, {0}},
      {{100, 100, 100}, 10, {0, 110, 220}},
      {{30, 0, 50}, -5, {0, 25, 20}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.offsets, ui::ComputeChildScrollOffsets(c.lengths, c.margin));
}

// BGRA of the offscreen bitmap at (x, y).
struct Pixel {
  // Members stand in byte order, so a brace list reads blue first: {255, 0, 0} is blue.
  int b, g, r;
};
// Rows are taken as packed, 4 bytes a pixel with no padding, and the fourth byte is dropped. There
// is no bounds check, so x and y must lie inside the bitmap. The cast makes the row product size_t
// instead of int.
Pixel PixelAt(ui::IRenderContext* context, int x, int y) {
  const uint8_t* p = context->GetBits() + (static_cast<size_t>(y) * context->GetWidth() + x) * 4;
  return Pixel{p[0], p[1], p[2]};
}

class ScrollableBoxTest : public test::UiTest {
 protected:
  // A vertical box with a vertical bar and children of the given heights
  // (stretching across), not yet placed.
  static std::unique_ptr<ui::VScrollableBox> MakeBox(const std::vector<int>& heights) {
    // The bar has to be switched on here, as the tests read GetVerticalScrollBar() straight from
    // the result. Children are named by index, "child0" and up, and a width of -1 means stretch.
    auto box = std::make_unique<ui::VScrollableBox>();
    box->SetAttribute(L"vscrollbar", L"true");
    for (size_t i = 0; i < heights.size(); ++i)
      box->Add(RecordingControl::Sized(-1, heights[i], L"child" + std::to_wstring(i)));
    return box;
  }
};

// Content of 110 in a box of 100 overflows by 10, which must show up as the range of both the bar
// and the box.
TEST_F(ScrollableBoxTest, RangeFollowsTheOverflowAfterOneLayout) {
  auto box = MakeBox({110});
  box->SetAttribute(L"scrollbarpadding", L"1,2,3,4");
  ui::ScrollBar* bar = box->GetVerticalScrollBar();
  ASSERT_NE(nullptr, bar);
  EXPECT_EQ(0, bar->GetScrollRange()) << "a new bar has nothing to scroll";
  EXPECT_EQ(box.get(), bar->GetOwner());

  box->SetPos(Rect(0, 0, 100, 100));
  EXPECT_EQ(10, bar->GetScrollRange());
  EXPECT_EQ(10, box->GetScrollRange().height);
  // The padding reads left, top, right, bottom. With 1,2,3,4 the 16 wide bar spans 81 to 97 across
  // and 2 to 96 down.
  EXPECT_EQ(Rect(100 - 3 - 16, 2, 97, 96), bar->GetPos()) << "right edge, inside the padding";

  // The content shrinks to fit: position and range back to 0, bar hidden.
  box->SetScrollPos(ui::Size{0, 10});
  // The position must really be at 10 first, or the return to 0 below would prove nothing.
  ASSERT_EQ(10, box->GetScrollPos().height);
  // Shown by hand so that the later check for a hidden bar can only pass if the layout hid it.
  bar->SetVisible(true);
  // 50 in a box of 100 leaves 50 pixels spare, which must give a range of 0 and not -50. The child
  // is back at the top because the position of 10 no longer fits.
  box->GetItemAt(0)->SetFixedHeight(50, false);
  box->SetPos(Rect(0, 0, 100, 100));
  EXPECT_EQ(0, bar->GetScrollRange());
  EXPECT_EQ(0, bar->GetScrollPos());
  EXPECT_FALSE(bar->IsVisible());
  EXPECT_EQ(Rect(0, 0, 100, 50), box->GetItemAt(0)->GetPos());

  // Grows again past the box.
  box->GetItemAt(0)->SetFixedHeight(130, false);
  box->SetPos(Rect(0, 0, 100, 100));
  EXPECT_EQ(30, bar->GetScrollRange());
}

// A bar that does not float takes its 16 pixels from the content, 100 - 16 = 84, while a floating
// one lies over it. A value other than "true" counts as false.
TEST_F(ScrollableBoxTest, NonFloatingBarNarrowsTheContent) {
  struct Case {
    const wchar_t* value;
    int child_width;
  } const cases[] = {{L"true", 100}, {L"false", 84}, {L"other", 84}};
  for (const Case& c : cases) {
    auto box = MakeBox({150});
    box->SetAttribute(L"scrollbarfloat", c.value);
    box->SetPos(Rect(0, 0, 100, 100));
    EXPECT_EQ(c.child_width, box->GetItemAt(0)->GetPos().Width()) << c.value;
  }
  // Content that fits keeps its full width either way.
  auto box = MakeBox({50});
  // With no overflow the bar takes no room, so the width is 100 and not 84.
  box->SetAttribute(L"scrollbarfloat", L"false");
  box->SetPos(Rect(0, 0, 100, 100));
  EXPECT_EQ(100, box->GetItemAt(0)->GetPos().Width());
}

// 110 high while it gets 100 pixels of width or more, 80 when narrower.
class WrappingControl : public ui::Control {
 public:
  // The height depends on the width offered, so a layout that narrows the content must measure it
  // again: 100 wide gives 110, 84 wide gives 80.
  ui::Size MeasureSize(ui::Size available) override {
    return ui::Size{ui::kSizeStretch, available.width >= 100 ? 110 : 80};
  }
};

TEST_F(ScrollableBoxTest, ContentThatFitsBesideTheBarLeavesNoRange) {
  // The bar becomes active (overflow 10), narrows the content, which then
  // falls short by 20: no range, not a range of 20.
  auto box = std::make_unique<ui::VScrollableBox>();
  box->SetAttribute(L"vscrollbar", L"true");
  // Without this the bar would float, the content would stay 100 wide and 110 high, and the range
  // would rightly be 10.
  box->SetAttribute(L"scrollbarfloat", L"false");
  box->Add(new WrappingControl());
  box->SetPos(Rect(0, 0, 100, 100));
  ui::ScrollBar* bar = box->GetVerticalScrollBar();
  EXPECT_EQ(0, bar->GetScrollRange());
  EXPECT_EQ(0, bar->GetScrollPos());
  EXPECT_FALSE(bar->IsVisible());
  EXPECT_EQ(0, box->GetScrollRange().height);
}

// The content is 300 high, so the range is 300 less the box height: 200 at first, 250 for a box of
// 50, 150 for one of 150. Only a box with "holdend" that stood at its end moves with the range;
// the others keep their old position, which still fits the new range.
TEST_F(ScrollableBoxTest, HoldEndKeepsTheBottomWhenTheHeightChanges) {
  struct Case {
    const char* what;
    bool hold_end;
    int start;  // -1: the bottom
    int new_height;
    int expected;
  } const cases[] = {
      {"at the bottom, shorter box", true, -1, 50, 250},
      {"at the bottom, taller box", true, -1, 150, 150},
      {"scrolled elsewhere", true, 50, 50, 50},
      {"without holdend", false, -1, 50, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto box = MakeBox({100, 100, 100});
    box->SetAttribute(L"holdend", c.hold_end ? L"true" : L"false");
    box->SetPos(Rect(0, 0, 100, 100));
    // The starting point of 200 is what the "bottom" cases rely on, so a wrong range stops the
    // test here.
    ASSERT_EQ(200, box->GetScrollRange().height);
    if (c.start < 0)
      box->ScrollToBottom(false, false);
    else
      box->SetScrollPos(ui::Size{0, c.start});
    // Only the height changes, so the children keep their sizes and the range changes by the
    // height alone.
    box->SetPos(Rect(0, 0, 100, c.new_height));
    EXPECT_EQ(c.expected, box->GetScrollPos().height);
  }
}

// The box passes its children's heights and its margin through the same sums: 0, 100 + 10, 110 +
// 110. A lone child gives just 0, although it is three times as high as the box.
TEST_F(ScrollableBoxTest, ChildScrollOffsetsFollowChildrenAndMargin) {
  auto box = MakeBox({100, 100, 100});
  box->SetAttribute(L"childmargin", L"10");
  box->SetPos(Rect(0, 0, 100, 100));
  EXPECT_EQ((std::vector<int32_t>{0, 110, 220}), box->GetChildScrollOffsets());

  auto single = MakeBox({300});
  single->SetPos(Rect(0, 0, 100, 100));
  EXPECT_EQ((std::vector<int32_t>{0}), single->GetChildScrollOffsets());
}

TEST_F(ScrollableBoxTest, TagsBuildTheBoxesAndHostileAttributesAreHarmless) {
  for (const wchar_t* tag : {L"ScrollableBox", L"VScrollableBox", L"HScrollableBox"}) {
    // The unique_ptr frees the control after its round. The cast also proves that the tag made a
    // scrollable box and not some other control.
    std::unique_ptr<ui::Control> made(ui::MarkupBuilder::CreateControlByTag(tag));
    auto* box = dynamic_cast<ui::ScrollableBox*>(made.get());
    ASSERT_NE(nullptr, box) << tag;
    // The values cover empty text, non-numbers, too few fields, numbers beyond 32 bits, an
    // unclosed quote and a well-formed list where a single value is wanted. They pile up on the
    // same box, so later ones meet the state left by earlier ones.
    for (const wchar_t* value : {L"", L"abc", L"1,2", L"99999999999,-99999999999,x,", L"name=\"x",
                                 L"width=\"5\" hor=\"true\""}) {
      for (const wchar_t* name :
           {L"scrollbarpadding", L"vscrollunit", L"hscrollunit", L"vscrollbarstyle",
            L"hscrollbarstyle", L"scrollbarfloat", L"holdend", L"vscrollbar", L"hscrollbar"}) {
        box->SetAttribute(name, value);
      }
    }
    // Placing the box puts the stored values to use; setting them alone would test only the
    // parsing.
    box->SetPos(Rect(0, 0, 100, 100));
    // One coordinate lies below the range and the other far above it, in a box without children.
    // Only the lower bound of the height is checked.
    box->SetScrollPos(ui::Size{-5, 99999});
    EXPECT_GE(box->GetScrollPos().height, 0);
  }
  // "vscrollbarstyle" makes the bar and styles it.
  ui::VScrollableBox box;
  // No "vscrollbar" was set on this box, so the bar can only come from the style attribute.
  box.SetAttribute(L"vscrollbarstyle", L"width=\"9\" linesize=\"3\"");
  ASSERT_NE(nullptr, box.GetVerticalScrollBar());
  EXPECT_EQ(9, box.GetVerticalScrollBar()->GetFixedWidth());
  EXPECT_EQ(3, box.GetVerticalScrollBar()->GetLineSize());
  // "false" takes the bar away again, after which the getter returns null. Callers must be ready
  // for that.
  box.SetAttribute(L"vscrollbar", L"false");
  EXPECT_EQ(nullptr, box.GetVerticalScrollBar());
}

// A scrollable box as a window's root: three children of 100 with a
// margin of 10 in a box 100 high (range 220).
class ScrollableBoxWindowTest : public test::UiTest {
 protected:
  // The base set-up runs first. The real cursor is parked in the far corner of the screen so that
  // it does not hover over the window and show the bar by itself. The box is filled before it is
  // attached, and the tests start only once the layout has settled with range 3 * 100 + 2 * 10 -
  // 100 = 220.
  void SetUp() override {
    test::UiTest::SetUp();
    ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
    ASSERT_NE(nullptr, window_.CreateAndBind(Rect(300, 300, 400, 400)));
    box_ = new ui::VScrollableBox();
    box_->SetAttribute(L"vscrollbar", L"true");
    box_->SetAttribute(L"childmargin", L"10");
    for (int i = 0; i < 3; ++i)
      box_->Add(RecordingControl::Sized(-1, 100, L"child" + std::to_wstring(i)));
    window_.AttachRoot(box_);
    window_.ShowWindow(true, false);
    ASSERT_TRUE(test::PumpUntil([&] { return !window_.IsLayoutPending(); }));
    ASSERT_EQ(220, box_->GetScrollRange().height);
  }
  // SendMessage to a window of the same thread returns after the message is handled, so a test can
  // check the result at once without pumping. x and y are client coordinates.
  void Send(UINT message, WPARAM wparam, int x, int y) {
    ::SendMessageW(window_.GetHWND(), message, wparam, MakePoint(x, y));
  }

  test::CountingWindow window_;
  // A plain pointer to the root given to window_; the fixture never deletes it.
  ui::VScrollableBox* box_ = nullptr;
};

// The content y is the scroll position plus the window y. The children lie at 0 to 100, 110 to 210
// and 220 to 320. So 150 + 20 = 170 meets child1, 150 + 75 = 225 meets child2, and 5 + 97 = 102
// falls in the margin and finds the box itself.
TEST_F(ScrollableBoxWindowTest, HitTestsUseContentCoordinates) {
  struct Case {
    int scroll;
    int y;
    const wchar_t* expected;
  } const cases[] = {{0, 20, L"child0"},   {5, 97, L""},         {150, 20, L"child1"},
                     {150, 75, L"child2"}, {220, 95, L"child2"}, {60, 55, L"child1"}};
  for (const Case& c : cases) {
    box_->SetScrollPos(ui::Size{0, c.scroll});
    // x = 20 keeps clear of the bar at the right edge, which would otherwise be hit first.
    ui::Control* found = window_.FindControlAt(ui::Point{20, c.y});
    ASSERT_NE(nullptr, found);
    // An empty expected name stands for the box.
    const std::wstring name = found == box_ ? L"" : found->GetName();
    EXPECT_EQ(c.expected, name) << c.scroll << " " << c.y;
    if (found != box_) {
      // ContainsPoint takes the same window point as the search; the caller must not add the
      // scroll position.
      EXPECT_TRUE(found->ContainsPoint(ui::Point{20, c.y}));
    }
  }
}

TEST_F(ScrollableBoxWindowTest, AutoHidingBarFollowsThePointer) {
  ui::ScrollBar* bar = box_->GetVerticalScrollBar();
  // The rest of the test depends on auto-hide being on without any attribute asking for it.
  ASSERT_TRUE(bar->IsAutoHide());
  EXPECT_FALSE(bar->IsVisible());
  Send(WM_MOUSEMOVE, 0, 20, 20);
  EXPECT_TRUE(bar->IsVisible()) << "the pointer entered the box";
  // x = 92 lies within the 16 pixels of the bar, so the hover passes from a child to the bar,
  // which must not count as leaving the box.
  Send(WM_MOUSEMOVE, 0, 92, 50);
  EXPECT_EQ(bar, window_.GetHoverControl());
  EXPECT_TRUE(bar->IsVisible()) << "moving onto the bar stays inside the box";
  // Back over the content first, so that the pointer leaves the box from a child and not from the
  // bar.
  Send(WM_MOUSEMOVE, 0, 20, 50);
  Send(WM_MOUSEMOVE, 0, -1, -1);
  EXPECT_FALSE(bar->IsVisible()) << "the pointer left the box";
}

TEST_F(ScrollableBoxWindowTest, ReleaseOutsideTheBoxHidesAnAutoHidingBar) {
  ui::ScrollBar* bar = box_->GetVerticalScrollBar();
  // The pointer has to enter the box first, since a hidden bar could not be pressed.
  Send(WM_MOUSEMOVE, 0, 20, 20);
  ASSERT_TRUE(bar->IsVisible());
  const Rect thumb = bar->GetThumbRect();
  // A point a little inside the left edge and halfway down, so the press lands on the thumb
  // itself.
  const int x = thumb.left + 3;
  const int y = (thumb.top + thumb.bottom) / 2;
  Send(WM_MOUSEMOVE, 0, x, y);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
  EXPECT_EQ(ui::kControlStatePushed, bar->GetThumbState());
  // Off the bar but still inside the box, with the button not yet released.
  Send(WM_MOUSEMOVE, 0, 20, 50);
  EXPECT_TRUE(bar->IsVisible()) << "a pushed thumb keeps its bar";
  // x = 150 is outside the box, which is 100 wide. The bar still has to get this release: it ends
  // the pushed state, and only then may the bar hide.
  Send(WM_LBUTTONUP, 0, 150, 50);
  EXPECT_EQ(ui::kControlStateNormal, bar->GetThumbState());
  EXPECT_FALSE(bar->IsVisible());
}

// A scrolled box draws its bar where the bar lies, so the thumb turning hot
// under the pointer must repaint those pixels, not a strip moved up by the
// box's own scroll position (off the window at 150).
TEST_F(ScrollableBoxWindowTest, HoveredThumbOfAScrolledBoxRepaintsItsOwnPixels) {
  ui::ScrollBar* bar = box_->GetVerticalScrollBar();
  const std::wstring dir = TVL_FIXTURE_IMAGE_DIR;
  // The two states need clearly different colours, as the test tells them apart by a single pixel:
  // white for normal, red for hot.
  bar->SetAttribute(L"thumbnormalimage", L"file='" + dir + L"/opaque.png' source='10,10,20,20'");
  bar->SetAttribute(L"thumbhotimage", L"file='" + dir + L"/alpha.png' source='8,8,14,14'");
  box_->SetScrollPos(ui::Size{0, 150});
  // The pointer entering the box shows the bar.
  Send(WM_MOUSEMOVE, 0, 20, 20);
  ASSERT_TRUE(bar->IsVisible());
  const Rect thumb = bar->GetThumbRect();
  const int x = (thumb.left + thumb.right) / 2;
  const int y = (thumb.top + thumb.bottom) / 2;
  ASSERT_GT(y, 50) << "the thumb sits low in a box scrolled near its end";
  // Scripts find (and click) the bar where the seam says it is drawn.
  const Rect at = bar->GetPos();
  // The seam must report the bar's own rectangle, not one moved up by the scroll position of 150.
  const std::string rect = "\"rect\":[" + std::to_string(at.left) + "," + std::to_string(at.top) +
                           "," + std::to_string(at.right) + "," + std::to_string(at.bottom) + "]";
  EXPECT_NE(std::string::npos, ui::TestSeam::DescribeControl(bar).find(rect)) << rect;
  Pixel px{};
  ASSERT_TRUE(test::PumpUntil([&] {
    // Asked for again on each try, so the wait does not hang on a paint that came before the thumb
    // was ready.
    window_.Invalidate(Rect(0, 0, 100, 100));
    px = PixelAt(window_.GetOffscreen(), x, y);
    return px.r > 240 && px.g > 240 && px.b > 240;
  })) << "the normal thumb is white, not " << px.r << "," << px.g << "," << px.b;

  // From here on the test invalidates nothing itself, so the pixel can turn red only through a
  // repaint that the hover asked for.
  Send(WM_MOUSEMOVE, 0, x, y);
  ASSERT_EQ(bar, window_.GetHoverControl());
  EXPECT_TRUE(test::PumpUntil([&] {
    px = PixelAt(window_.GetOffscreen(), x, y);
    // White has full blue as well, so the low blue is what tells red from white.
    return px.r > 200 && px.b < 50;
  })) << "the hot thumb is red where it is drawn, not " << px.r << "," << px.g << "," << px.b;
}

// The bars whose place the walk up the tree once got wrong: a box scrolled
// only sideways (its bar took the box's own scroll position) and a box
// scrolled to its end inside a scrolled box (its bar left out the outer
// box's position). Either way the thumb turning hot repainted a strip off
// the window and stayed white where it is drawn.
TEST_F(ScrollableBoxTest, HoveredThumbRepaintsWhereItIsDrawnInAnyScrolledBox) {
  const std::wstring dir = TVL_FIXTURE_IMAGE_DIR;
  // Auto-hide is off here, so the bar's showing does not depend on where the pointer is in the
  // nested boxes.
  const std::wstring thumbs = L" autohidescroll=\"false\" thumbnormalimage=\"file='" + dir +
                              L"/opaque.png' source='10,10,20,20'\" thumbhotimage=\"file='" + dir +
                              L"/alpha.png' source='8,8,14,14'\"";
  struct Case {
    const char* what;
    const wchar_t* markup;
    bool horizontal;
    ui::Size outer_scroll;  // of the box named "outer", when there is one
    ui::Size scroll;        // of the box named "box"
  } const cases[] = {
      {"a box scrolled sideways",
       L"<Window><HScrollableBox name=\"box\" hscrollbar=\"true\" childmargin=\"10\">"
       L"<Control width=\"100\"/><Control width=\"100\"/><Control width=\"100\"/>"
       L"</HScrollableBox></Window>",
       true, ui::Size{}, ui::Size{220, 0}},
      {"a box inside a scrolled box",
       L"<Window><VScrollableBox name=\"outer\" vscrollbar=\"true\" scrollbarfloat=\"false\">"
       L"<Control height=\"100\"/>"
       L"<VScrollableBox name=\"box\" height=\"100\" vscrollbar=\"true\" childmargin=\"10\">"
       L"<Control height=\"100\"/><Control height=\"100\"/><Control height=\"100\"/>"
       L"</VScrollableBox><Control height=\"100\"/></VScrollableBox></Window>",
       false, ui::Size{0, 100}, ui::Size{0, 220}},
  };
  ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::CountingWindow window;
    ASSERT_NE(nullptr, window.CreateAndBind(Rect(300, 300, 400, 400)));
    ui::MarkupBuilder builder;
    ui::Control* root = builder.Create(c.markup, nullptr, &window);
    ASSERT_NE(nullptr, root);
    window.AttachRoot(root);
    window.ShowWindow(true, false);
    ASSERT_TRUE(test::PumpUntil([&] { return !window.IsLayoutPending(); }));
    // Null in the sideways case, whose markup has no "outer".
    auto* outer = dynamic_cast<ui::ScrollableBox*>(window.FindControlByName(L"outer"));
    auto* box = dynamic_cast<ui::ScrollableBox*>(window.FindControlByName(L"box"));
    ASSERT_NE(nullptr, box);
    if (outer != nullptr)
      outer->SetScrollPos(c.outer_scroll);
    box->SetScrollPos(c.scroll);
    ASSERT_TRUE(test::PumpUntil([&] { return !window.IsLayoutPending(); }));
    // Both boxes hold 3 * 100 + 2 * 10 = 320 in 100 pixels, so 220 is exactly the end of the
    // range. A clamped position would make the case test something else.
    ASSERT_EQ(c.scroll, box->GetScrollPos());
    ui::ScrollBar* bar = c.horizontal ? box->GetHorizontalScrollBar() : box->GetVerticalScrollBar();
    ASSERT_NE(nullptr, bar);
    bar->ApplyAttributeList(thumbs);
    // The pointer entering the box shows the bar.
    ::SendMessageW(window.GetHWND(), WM_MOUSEMOVE, 0, MakePoint(20, 20));
    ASSERT_TRUE(bar->IsVisible());
    // Where the thumb is drawn: its place in the box, moved by the scroll
    // positions of the boxes around the box (not by the box's own).
    const Rect thumb = bar->GetThumbRect();
    const int x = (thumb.left + thumb.right) / 2 - c.outer_scroll.width;
    // In the nested case the inner box lies at 100 to 200 in the outer content, and the outer
    // scroll of 100 brings it to 0 to 100 in the window. A thumb centred at 180 would thus be
    // drawn at 80. In the sideways case nothing is subtracted.
    const int y = (thumb.top + thumb.bottom) / 2 - c.outer_scroll.height;
    ASSERT_TRUE(x > 0 && x < 100 && y > 0 && y < 100) << x << "," << y;
    Pixel px{};
    ASSERT_TRUE(test::PumpUntil([&] {
      window.Invalidate(Rect(0, 0, 100, 100));
      px = PixelAt(window.GetOffscreen(), x, y);
      return px.r > 240 && px.g > 240 && px.b > 240;
    })) << "the normal thumb is white, not " << px.r << "," << px.g << "," << px.b;
    // Nothing left to paint but what the hover asks for.
    ASSERT_TRUE(test::PumpUntil([&] {
      // GetUpdateRect returns zero once no update is pending. Leftovers from the loop above would
      // otherwise hide a wrong request from the hover.
      RECT pending = {};
      return !::GetUpdateRect(window.GetHWND(), &pending, FALSE);
    }));

    ::SendMessageW(window.GetHWND(), WM_MOUSEMOVE, 0, MakePoint(x, y));
    ASSERT_EQ(bar, window.GetHoverControl());
    // Read before any pumping, while the request is still pending; a paint would clear it.
    RECT asked = {};
    ::GetUpdateRect(window.GetHWND(), &asked, FALSE);
    EXPECT_TRUE(::PtInRect(&asked, POINT{x, y}))
        << "the hover asks to repaint " << asked.left << "," << asked.top << "," << asked.right
        << "," << asked.bottom << ", not the thumb at " << x << "," << y;
    // The update rectangle is only a bounding box, so the pixel is checked too, again without a
    // call to Invalidate.
    EXPECT_TRUE(test::PumpUntil([&] {
      px = PixelAt(window.GetOffscreen(), x, y);
      return px.r > 200 && px.b < 50;
    })) << "the hot thumb is red where it is drawn, not " << px.r << "," << px.g << "," << px.b;
  }
}

TEST_F(ScrollableBoxTest, ASkinBuildsTheBoxAndStylesItsBarByClass) {
  // The class has to exist before the markup is built, for the box's own bar to pick it up.
  ui::UiGlobals::AddClass(L"vscrollbar",
                          L"width=\"10\" autohidescroll=\"false\" showbutton1=\"false\"");
  test::CountingWindow window;
  ASSERT_NE(nullptr, window.CreateAndBind(Rect(300, 300, 400, 400)));
  ui::MarkupBuilder builder;
  ui::Control* root = builder.Create(
      L"<Window><VScrollableBox name=\"list\" vscrollbar=\"true\" vscrollunit=\"20\" "
      L"holdend=\"true\" scrollbarpadding=\"0,5,0,5\">"
      L"<Control height=\"80\"/><Control height=\"80\"/><ScrollBar name=\"loose\"/>"
      L"</VScrollableBox></Window>",
      nullptr, &window);
  ASSERT_NE(nullptr, root);
  window.AttachRoot(root);
  window.ShowWindow(true, false);
  ASSERT_TRUE(test::PumpUntil([&] { return !window.IsLayoutPending(); }));
  auto* box = dynamic_cast<ui::ScrollableBox*>(window.FindControlByName(L"list"));
  ASSERT_NE(nullptr, box);
  EXPECT_TRUE(box->IsHoldEnd());
  // Two children of 80 less the box's 100. The loose bar floats and adds nothing.
  EXPECT_EQ(60, box->GetScrollRange().height);
  ui::ScrollBar* bar = box->GetVerticalScrollBar();
  // The width of 10 comes from the class, the 5 pixels free above and below from the padding.
  EXPECT_EQ(Rect(90, 5, 100, 95), bar->GetPos());
  EXPECT_TRUE(bar->IsVisible()) << "a bar that does not hide shows with its range";
  // The step of 20 is the "vscrollunit" from the markup, so -1 here leaves the distance to the
  // box.
  box->LineDown(-1, false);
  EXPECT_EQ(20, box->GetScrollPos().height);
  // A "ScrollBar" inside the box is an ordinary floating child.
  auto* loose = dynamic_cast<ui::ScrollBar*>(window.FindControlByName(L"loose"));
  ASSERT_NE(nullptr, loose);
  // Having no owner sets it apart from the bar the box made for itself, whose owner is the box.
  EXPECT_EQ(nullptr, loose->GetOwner());
}

// The sideways range is 0 because the children stretch to the width of the box.
TEST_F(ScrollableBoxWindowTest, SeamDescribesScrollPositionAndRange) {
  box_->SetScrollPos(ui::Size{0, 70});
  const std::string json = ui::TestSeam::DescribeControl(box_);
  EXPECT_NE(std::string::npos, json.find("\"scrolly\":70")) << json;
  EXPECT_NE(std::string::npos, json.find("\"scrollrangey\":220")) << json;
  EXPECT_NE(std::string::npos, json.find("\"scrollrangex\":0")) << json;
}

// Counts how often the image pass loads and releases its background.
class ImageCountingControl : public ui::Control {
 public:
  // Neither override calls the base, so no image is touched and the counters show just the calls
  // of the pass.
  void LoadBackgroundImage() override { ++loads; }
  void ReleaseRenderCache() override { ++releases; }
  int loads = 0;
  int releases = 0;
};

TEST_F(ScrollableBoxTest, OnlyChildrenNearTheVisibleBandKeepTheirImages) {
  // The mark of the first pass is shared by all boxes, so an earlier test that painted a box would
  // otherwise have used it up.
  ui::ScrollableBox::ResetFirstPaintPassForTesting();
  std::vector<ImageCountingControl*> children;
  // Both calls append to the same list: children 0 to 29 belong to the first box, 30 to 59 to the
  // second. The lambda returns a value, so it can use only EXPECT, as ASSERT needs a void
  // function.
  auto make = [&children](test::CountingWindow* window, int top) {
    auto* box = new ui::VScrollableBox();
    box->SetAttribute(L"vscrollbar", L"true");
    for (int i = 0; i < 30; ++i) {
      auto* child = new ImageCountingControl();
      child->SetFixedHeight(100, false);
      box->Add(child);
      children.push_back(child);
    }
    EXPECT_NE(nullptr, window->CreateAndBind(Rect(300, top, 400, top + 100)));
    window->SetShadowAttached(false);
    window->AttachRoot(box);
    window->ShowWindow(true, false);
    // The first pass comes with painting, so the counters mean something only after a present.
    EXPECT_TRUE(test::PumpUntil([&] { return window->GetPresentCount() > 0; }));
    return box;
  };
  // Children 0 to 8 meet the band of 730 pixels round the box (0..100).
  test::CountingWindow first_window;
  ui::VScrollableBox* first = make(&first_window, 300);
  // The band reaches down to 100 + 730 = 830. Child 8 starts at 800 and meets it, child 9 starts
  // at 900 and does not. A child gets either one load or one release in a pass.
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(i <= 8 ? 1 : 0, children[i]->loads) << i;
    EXPECT_EQ(i <= 8 ? 0 : 1, children[i]->releases) << i;
  }
  // A second box painting first does not run the pass.
  test::CountingWindow second_window;
  make(&second_window, 420);
  for (int i = 30; i < 60; ++i)
    EXPECT_EQ(0, children[i]->loads + children[i]->releases) << i;
  // A scroll runs it again round the new band (270..1830: children 2 to 18).
  first->SetScrollPos(ui::Size{0, 1000});
  // The counts add up over both passes: child 5 has two loads, child 1 a load then a release,
  // child 12 a release then a load, child 25 two releases. Nothing is pumped in between, so the
  // pass must run within SetScrollPos.
  for (int i = 0; i < 30; ++i) {
    const bool in_band = i >= 2 && i <= 18;
    EXPECT_EQ((i <= 8 ? 1 : 0) + (in_band ? 1 : 0), children[i]->loads) << i;
    EXPECT_EQ((i <= 8 ? 0 : 1) + (in_band ? 0 : 1), children[i]->releases) << i;
  }
}

TEST_F(ScrollableBoxTest, ContentIsPaintedAndHitAtTheScrollPositionButFloatsStay) {
  ui::UiGlobals::AddTextColor(L"scroll_red", 0xFFFF0000);
  ui::UiGlobals::AddTextColor(L"scroll_green", 0xFF00FF00);
  ui::UiGlobals::AddTextColor(L"scroll_blue", 0xFF0000FF);
  ui::UiGlobals::AddTextColor(L"scroll_white", 0xFFFFFFFF);
  test::CountingWindow window;
  ASSERT_NE(nullptr, window.CreateAndBind(Rect(300, 300, 400, 400)));
  window.SetShadowAttached(false);
  auto* box = new ui::VScrollableBox();
  box->SetAttribute(L"vscrollbar", L"true");
  for (const wchar_t* color : {L"scroll_red", L"scroll_green", L"scroll_blue"}) {
    // The colour name is also the control's name, so the probes can check paint and hit with the
    // same words.
    RecordingControl* child = RecordingControl::Sized(-1, 100, color);
    child->SetBkColor(color);
    box->Add(child);
  }
  RecordingControl* badge = RecordingControl::Sized(20, 20, L"badge");
  // Floating takes the badge out of the column: it adds nothing to the range of 300 - 100 = 200
  // and stays put when the content scrolls.
  badge->SetFloat(true);
  badge->SetBkColor(L"scroll_white");
  box->Add(badge);
  window.AttachRoot(box);
  window.ShowWindow(true, false);
  ASSERT_TRUE(test::PumpUntil([&] { return window.GetPresentCount() > 0; }));
  ASSERT_EQ(200, box->GetScrollRange().height);
  ASSERT_EQ(Rect(0, 0, 20, 20), badge->GetPos());

  // Taken before the scroll, so that the wait below needs a new present and is not satisfied by
  // the first one.
  const int before = window.GetPresentCount();
  box->SetScrollPos(ui::Size{0, 150});
  ASSERT_TRUE(test::PumpUntil([&] { return window.GetPresentCount() > before; }));
  test::PumpFor(30);
  struct Probe {
    const char* where;
    int x, y;
    Pixel color;
    const wchar_t* hit;
  } const probes[] = {
      {"green at content 160", 50, 10, {0, 255, 0}, L"scroll_green"},
      {"blue at content 210", 50, 60, {255, 0, 0}, L"scroll_blue"},
      {"the floating badge, unshifted", 5, 5, {255, 255, 255}, L"badge"},
  };
  // Painting and hit testing use the same window point and must agree. At (5, 5) the content below
  // is 155, which is green, so white there shows that the badge was neither moved nor covered.
  for (const Probe& p : probes) {
    const Pixel px = PixelAt(window.GetOffscreen(), p.x, p.y);
    EXPECT_NEAR(p.color.r, px.r, 2) << p.where;
    EXPECT_NEAR(p.color.g, px.g, 2) << p.where;
    EXPECT_NEAR(p.color.b, px.b, 2) << p.where;
    ui::Control* found = window.FindControlAt(ui::Point{p.x, p.y});
    ASSERT_NE(nullptr, found) << p.where;
    EXPECT_EQ(p.hit, found->GetName()) << p.where;
  }
}

}  // namespace
