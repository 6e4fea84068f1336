// The list box: the selection arithmetic as plain functions, then the
// selection walk over real lists and elements, and real windows fed real key,
// wheel and mouse messages for the events, the focus and the scrolling that
// keeps the selection in view.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "tests/ui/window_fixture.h"
#include "ui/box/layout.h"
#include "ui/box/list_box.h"
#include "ui/box/list_container_element.h"
#include "ui/box/list_selection.h"
#include "ui/box/tile_layout.h"
#include "ui/markup/markup_builder.h"
#include "ui/core/test_seam.h"

namespace ui {
// Readable failures.
static void PrintTo(const Size& size, std::ostream* os) {
  *os << "(" << size.width << ", " << size.height << ")";
}
// gtest finds PrintTo by argument-dependent lookup, so these overloads have to sit in namespace ui
// beside the types they print; in another namespace a failed comparison would show raw bytes
// instead of coordinates.
static void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
}  // namespace ui

namespace {

// Plain arithmetic

TEST(ListSelectionMath, KeysStartTheirSearch) {
  // The list has six elements, so valid indices run from 0 to 5. start is the raw place to begin,
  // before the search clamps it or skips elements, which is why -1, -2 and 6 are legal here. In
  // the rows with handled false, start and forward are filler and are not compared.
  struct Case {
    wchar_t key;
    int32_t selection;
    bool handled;
    int32_t start;
    bool forward;
  } const cases[] = {
      {VK_END, 2, true, 5, true},     // the last element, forward: -1 when it cannot be selected
      {VK_HOME, 4, true, 0, false},   // backward from 0 falls back to the first selectable
      {VK_UP, 3, true, 2, false},     //
      {VK_UP, 0, true, -1, false},    // clamped to 0 by the search: the first is chosen again
      {VK_UP, -1, true, -2, false},   // no selection: the first selectable
      {VK_DOWN, 5, true, 6, true},    // past the end: nothing (see below)
      {VK_DOWN, -1, true, 0, true},   //
      {VK_PRIOR, 3, false, 0, true},  // page keys scroll
      {VK_SPACE, 3, false, 0, true},
  };
  for (const Case& c : cases) {
    ui::SelectionSearch search;
    EXPECT_EQ(c.handled, ui::SelectionSearchForKey(c.key, c.selection, 6, &search)) << c.key;
    // For a key that is not handled the test asks nothing of search, so its fields must not be
    // read past this point.
    if (!c.handled)
      continue;
    EXPECT_EQ(c.start, search.start) << c.key << " from " << c.selection;
    EXPECT_EQ(c.forward, search.forward) << c.key << " from " << c.selection;
  }
}

// The one case with no result is a forward search whose start has reached the count: start 6 of 6,
// or 0 of 0. Start 5 of 6 still has an element to look at, and a backward search may begin outside
// the list on either side because it falls back to a selectable element.
TEST(ListSelectionMath, OnlyAForwardSearchPastTheEndFindsNothing) {
  EXPECT_TRUE(ui::SearchRunsPastEnd(ui::SelectionSearch{6, true}, 6));
  EXPECT_TRUE(ui::SearchRunsPastEnd(ui::SelectionSearch{0, true}, 0)) << "an empty list";
  EXPECT_FALSE(ui::SearchRunsPastEnd(ui::SelectionSearch{5, true}, 6));
  EXPECT_FALSE(ui::SearchRunsPastEnd(ui::SelectionSearch{6, false}, 6)) << "backward falls back";
  EXPECT_FALSE(ui::SearchRunsPastEnd(ui::SelectionSearch{-1, false}, 6));
}

// A positive wheel delta means the wheel turned away from the user. From selection 2 a delta of
// 120 starts at 2 - 1 = 1 and goes backward, -120 starts at 2 + 1 = 3 and goes forward.
TEST(ListSelectionMath, WheelAwayFromTheUserSelectsThePrevious) {
  EXPECT_EQ(1, ui::SelectionSearchForWheel(120, 2).start);
  EXPECT_FALSE(ui::SelectionSearchForWheel(120, 2).forward);
  EXPECT_EQ(3, ui::SelectionSearchForWheel(-120, 2).start);
  EXPECT_TRUE(ui::SelectionSearchForWheel(-120, 2).forward);
  EXPECT_TRUE(ui::SelectionSearchForWheel(0, 2).forward) << "a zero delta counts as toward";
}

// An insert at or before the selection moves it up by one; a removal before it moves it down by
// one. With selection 2, insert at 2 gives 3, but remove at 2 gives 2 unchanged, because
// SelectionAfterRemoveOther is about removing some other element.
TEST(ListSelectionMath, SelectionFollowsInsertAndRemove) {
  struct Case {
    int32_t selection;
    int32_t index;
    int32_t after_insert;
    int32_t after_remove;
  } const cases[] = {
      {2, 0, 3, 1},     // before the selection
      {2, 2, 3, 2},     // at it: an insert pushes it; removing it is the list's own case
      {2, 3, 2, 2},     // after it
      {-1, 0, -1, -1},  // no selection stays none
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.after_insert, ui::SelectionAfterInsert(c.selection, c.index))
        << c.selection << "/" << c.index;
    EXPECT_EQ(c.after_remove, ui::SelectionAfterRemoveOther(c.selection, c.index))
        << c.selection << "/" << c.index;
  }
}

// The delta is what to add to the scroll position, worked out for each axis on its own. For "below
// and left" the bottom is 330 - 210 = 120 too low and the left edge is 0 - 10 = -10 outside,
// giving {-10, 120}. When both edges of an axis stick out, bottom and right decide: 260 - 210 =
// 50, although the top is also above the area.
TEST(ListSelectionMath, EnsureVisibleScrollsExactly) {
  const ui::Rect area(10, 10, 110, 210);  // 100 x 200
  struct Case {
    const char* what;
    ui::Rect rect;
    ui::Size delta;
  } const cases[] = {
      {"inside", {10, 50, 110, 80}, {0, 0}},
      {"edges touch", {10, 10, 110, 210}, {0, 0}},
      {"below", {10, 200, 110, 230}, {0, 20}},
      {"above", {10, -15, 110, 15}, {0, -25}},
      {"right", {50, 20, 130, 40}, {20, 0}},
      {"left", {0, 20, 40, 40}, {-10, 0}},
      {"below and left", {0, 300, 40, 330}, {-10, 120}},
      {"taller than the area: the bottom wins", {10, 0, 110, 260}, {0, 50}},
      {"wider than the area: the right wins", {0, 20, 130, 40}, {20, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.delta, ui::EnsureVisibleScrollDelta(c.rect, area)) << c.what;
    ui::Rect moved = c.rect;
    // Scrolling forward moves the content the other way, hence the minus signs: the "below" rect
    // at 200 .. 230 with delta 20 ends at 180 .. 210, flush with the area's bottom.
    moved.Offset(-c.delta.width, -c.delta.height);
    // A rect larger than the area cannot fit inside it after any scroll, so the two oversized
    // cases are checked for their delta alone.
    if (c.rect.Height() <= area.Height() && c.rect.Width() <= area.Width()) {
      EXPECT_TRUE(ui::RectInside(moved, area)) << c.what << ": scrolled into view";
    }
  }
}

TEST(ListSelectionMath, VisibleAreaLosesPaddingAndTheHorizontalBar) {
  // Padding comes off each side and the bar's height off the bottom as well: left 10 + 2, top 20 +
  // 3, right 100 - 4, bottom 180 - 5 - 4 = 171.
  EXPECT_EQ(ui::Rect(12, 23, 96, 171),
            ui::ListVisibleArea(ui::Rect(10, 20, 100, 180), ui::Rect(2, 3, 4, 5), 4));
  EXPECT_EQ(ui::Rect(10, 20, 100, 180),
            ui::ListVisibleArea(ui::Rect(10, 20, 100, 180), ui::Rect(), 0));
}

// Lists and elements in real windows

using Log = std::vector<std::string>;

// A 200 x `height` window whose root is a vertical list with a vertical bar
// and one element 40 pixels high per character of `states` ('e' enabled,
// 'd' disabled, 'h' hidden). Every element and the list write their events
// into `log`.
class ListWindow {
 public:
  // The handlers attached here and in MakeElement capture this, so a ListWindow has to stay where
  // it was built; the tests keep it as a local and pass it by reference.
  explicit ListWindow(const std::string& states, int height = 120) {
    EXPECT_NE(nullptr, window.CreateAndBind(ui::Rect(0, 0, 200, height)));
    list = new ui::ListBox(new ui::VLayout());
    list->SetAttribute(L"vscrollbar", L"true");
    window.AttachRoot(list);
    for (size_t i = 0; i < states.size(); ++i) {
      // The tag equals the starting index and stays with the element. After a removal or a move,
      // "e4" in the log still means the element that began at place 4, whatever its index is by
      // then.
      ui::ListContainerElement* element = MakeElement(static_cast<int>(i));
      if (states[i] == 'd')
        element->SetEnabled(false);
      if (states[i] == 'h')
        element->SetVisible(false);
      EXPECT_TRUE(list->Add(element));
    }
    // Lays the elements out at once, so that tests can rely on their positions and on the scroll
    // range without waiting for a paint.
    list->SetPos(ui::Rect(0, 0, 200, height));
    // Logs the new index, then the previous one: "list:select 2/1" is a move from 1 to 2. Both are
    // cast to int so that a previous selection of -1 prints as -1.
    list->AttachEvent(ui::kEvSelect, [this](ui::EventArgs* args) {
      log.push_back("list:select " + std::to_string(static_cast<int>(args->wparam)) + "/" +
                    std::to_string(static_cast<int>(args->lparam)));
      return true;
    });
  }

  // An element 40 pixels high named "e<tag>" that logs its events as
  // "e<tag>:<event>".
  ui::ListContainerElement* MakeElement(int tag) {
    // The element is returned without a parent. The caller either adds it to a list or, if the
    // list refuses it, still has to free it.
    auto* element = new ui::ListContainerElement();
    element->SetName(L"e" + std::to_wstring(tag));
    element->SetFixedHeight(40, false);
    const std::string name = "e" + std::to_string(tag);
    const std::pair<ui::EventType, const char*> events[] = {
        {ui::kEvSelect, "select"},           {ui::kEvUnselect, "unselect"}, {ui::kEvClick, "click"},
        {ui::kEvDoubleClick, "doubleclick"}, {ui::kEvReturn, "return"},     {ui::kEvMenu, "menu"}};
    for (const auto& event : events) {
      // The entry is built here and captured by value, since name and event are gone by the time
      // the handler runs.
      const std::string entry = name + ":" + event.second;
      element->AttachEvent(event.first, [this, entry](ui::EventArgs*) {
        log.push_back(entry);
        return true;
      });
    }
    return element;
  }

  ui::ListContainerElement* Element(int index) {
    // Gives null when the child at that place is not a ListContainerElement. Most callers use the
    // result directly, so they must pass an index that exists in the list at that moment.
    return dynamic_cast<ui::ListContainerElement*>(list->GetItemAt(static_cast<size_t>(index)));
  }
  // SendMessageW returns after the window has handled the message, so the log and the selection
  // can be read right after the call.
  void Key(WPARAM key) { ::SendMessageW(window.GetHWND(), WM_KEYDOWN, key, 0); }
  // The window is at the screen's origin: client and screen points agree.
  void Wheel(int delta, int x, int y) {
    ::SendMessageW(window.GetHWND(), WM_MOUSEWHEEL,
                   MAKEWPARAM(0, static_cast<WORD>(static_cast<int16_t>(delta))),
                   test::MakePoint(x, y));
  }
  // The first message is a parameter so that a double click can be sent as WM_LBUTTONDBLCLK
  // followed by the ordinary button-up.
  void Press(UINT down, UINT up, int x, int y) {
    ::SendMessageW(window.GetHWND(), down, 0, test::MakePoint(x, y));
    ::SendMessageW(window.GetHWND(), up, 0, test::MakePoint(x, y));
  }
  // Every element's index equals its place and names this list; only the
  // selection looks selected.
  void ExpectNumberedAndOneSelected() {
    // With no selection GetCurSel is -1, which equals no i, so the loop then demands that no
    // element looks selected. The ASSERT leaves this helper alone, not the test that called it.
    for (int i = 0; i < list->GetCount(); ++i) {
      ui::ListContainerElement* element = Element(i);
      ASSERT_NE(nullptr, element);
      EXPECT_EQ(i, element->GetIndex());
      EXPECT_EQ(list, element->GetOwner());
      EXPECT_EQ(i == list->GetCurSel(), element->IsSelected()) << "element " << i;
    }
  }

  test::CountingWindow window;
  ui::ListBox* list = nullptr;
  // One log for the list and its elements, so the order between their events can be compared too.
  // Tests clear it after their setup to keep the setup's own events out.
  Log log;
};

class ListBoxTest : public test::UiTest {};

TEST_F(ListBoxTest, KeysWalkTheSelection) {
  // A change logs the old element's unselect, the new one's select, then the list's select with
  // both indices. A search that finds nothing logs the unselect alone and leaves -1: End with
  // element 5 disabled starts at 5 going forward and has nowhere to go. Up from 2 with 0 and 1
  // disabled finds nothing backward, falls forward to 2 and so selects the same element again.
  struct Case {
    const char* what;
    const char* states;
    int selection;
    WPARAM key;
    int expected;
    Log events;
  } const cases[] = {
      {"down on the last clears", "eeeeee", 5, VK_DOWN, -1, {"e5:unselect"}},
      {"up on the first selects it again",
       "eeeeee",
       0,
       VK_UP,
       0,
       {"e0:unselect", "e0:select", "list:select 0/0"}},
      {"down", "eeeeee", 1, VK_DOWN, 2, {"e1:unselect", "e2:select", "list:select 2/1"}},
      {"down skips disabled",
       "eedeee",
       1,
       VK_DOWN,
       3,
       {"e1:unselect", "e3:select", "list:select 3/1"}},
      {"down skips hidden",
       "eeheee",
       1,
       VK_DOWN,
       3,
       {"e1:unselect", "e3:select", "list:select 3/1"}},
      {"up skips disabled", "eedeee", 3, VK_UP, 1, {"e3:unselect", "e1:select", "list:select 1/3"}},
      {"up with nothing before falls forward",
       "ddeeee",
       2,
       VK_UP,
       2,
       {"e2:unselect", "e2:select", "list:select 2/2"}},
      {"home skips disabled",
       "ddeeee",
       4,
       VK_HOME,
       2,
       {"e4:unselect", "e2:select", "list:select 2/4"}},
      {"end", "eeeeee", 1, VK_END, 5, {"e1:unselect", "e5:select", "list:select 5/1"}},
      {"end on a disabled last clears", "eeeeed", 1, VK_END, -1, {"e1:unselect"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListWindow w(c.states);
    ASSERT_TRUE(w.list->SelectItem(c.selection, true, false));
    // Drops the events of the selection made just above, so c.events holds what the key alone
    // caused.
    w.log.clear();
    w.Key(c.key);
    EXPECT_EQ(c.expected, w.list->GetCurSel());
    EXPECT_EQ(c.events, w.log);
    w.ExpectNumberedAndOneSelected();
  }
}

TEST_F(ListBoxTest, SelectingScrollsExactlyFarEnoughToShowTheElement) {
  // Six elements of 40 in a list 120 high: content 240, range 120; with a
  // padding of 10 above and below the view is 100 high and the range 140.
  struct Case {
    // Element i covers 40i .. 40i + 40 of the content. Showing element 4 from scroll 0 needs its
    // bottom, 200, at the view's bottom: 200 - 120 = 80, or 200 - 100 = 100 with the padding.
    // Element 1 from scroll 120 needs its top, 40. At scroll 40 the view shows 40 .. 160, which
    // already holds element 2 at 80 .. 120.
    const char* what;
    const wchar_t* padding;
    int start;  // the scroll position before
    int select;
    int expected;
  } const cases[] = {
      {"below: its bottom meets the view's bottom", L"0,0,0,0", 0, 4, 80},
      {"above: its top meets the view's top", L"0,0,0,0", 120, 1, 40},
      {"inside: no scroll", L"0,0,0,0", 40, 2, 40},
      {"the last", L"0,0,0,0", 0, 5, 120},
      {"padding: below", L"0,10,0,10", 0, 4, 100},
      {"padding: above", L"0,10,0,10", 140, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListWindow w("eeeeee");
    w.list->SetAttribute(L"padding", c.padding);
    // ListWindow laid the list out before the padding was set, so it is laid out again here; the
    // range of 140 that the last case starts from depends on it.
    w.list->SetPos(ui::Rect(0, 0, 200, 120));
    w.list->SetScrollPos(ui::Size{0, c.start});
    // Makes sure the start was reached and not clamped, otherwise the expected position would be
    // measured from the wrong place.
    ASSERT_EQ(c.start, w.list->GetScrollPos().height);
    ASSERT_TRUE(w.list->SelectItem(c.select, false, true));
    EXPECT_EQ(c.expected, w.list->GetScrollPos().height);
  }
}

TEST_F(ListBoxTest, AListInsideAnElementMakesTheOuterListShowItsSelection) {
  ListWindow w("eeeeee");
  // Element 4 (y 160 .. 200, below the view) holds a list of two 20-pixel
  // elements, which shows both without scrolling.
  auto* inner = new ui::ListBox(new ui::VLayout());
  for (int i = 0; i < 2; ++i) {
    // Tags 10 and 11 keep the inner elements apart from the outer e0 to e5 in names and log.
    ui::ListContainerElement* element = w.MakeElement(10 + i);
    element->SetFixedHeight(20, false);
    ASSERT_TRUE(inner->Add(element));
  }
  ASSERT_TRUE(w.Element(4)->Add(inner));
  // A new layout pass after the inner list was added gives it and its elements their positions;
  // the next assertion checks them because the expected scroll is computed from them.
  w.list->SetPos(ui::Rect(0, 0, 200, 120));
  ASSERT_EQ(ui::Rect(0, 180, 200, 200), inner->GetItemAt(1)->GetPos());
  ASSERT_TRUE(inner->SelectItem(1, false, true));
  EXPECT_EQ(0, inner->GetScrollPos().height);
  // The chosen inner element ends at y 200 and the outer view is 120 high, so the outer list has
  // to scroll by 200 - 120 = 80. The inner list is 40 high, just enough for its two elements, and
  // stays at 0.
  EXPECT_EQ(80, w.list->GetScrollPos().height) << "the outer list scrolled to its bottom";
  EXPECT_EQ(-1, w.list->GetCurSel()) << "the outer selection is not touched";
}

// The content is 240 high in a view of 120, so the scroll range ends at 120. Element 2 begins at
// 80 and can reach the top. Element 5 begins at 200 and cannot, yet the call still succeeds and
// stops at 120.
TEST_F(ListBoxTest, ScrollItemToTopAndTheTopItem) {
  ListWindow w("eeeeee");
  EXPECT_TRUE(w.list->ScrollItemToTop(w.Element(2)));
  EXPECT_EQ(80, w.list->GetScrollPos().height);
  EXPECT_TRUE(w.list->ScrollItemToTopByName(L"e5")) << "past the range: clamped";
  EXPECT_EQ(120, w.list->GetScrollPos().height);
  // Position 50 lies within element 1 (40 .. 80), and 90 below lies within element 2 (80 .. 120):
  // the top item is the one that covers the scroll position, even if partly cut off.
  w.list->SetScrollPos(ui::Size{0, 50});
  EXPECT_EQ(w.Element(1), w.list->GetTopItem()) << "the element cut at the top";
  w.list->SetScrollPos(ui::Size{0, 90});
  EXPECT_EQ(w.Element(2), w.list->GetTopItem());
  EXPECT_FALSE(w.list->ScrollItemToTopByName(L"nobody"));
  ui::Control stranger;
  EXPECT_FALSE(w.list->ScrollItemToTop(&stranger));

  // Two elements take 80 of 120 pixels, so there is no range and the call reports false even for
  // an element of this list.
  ListWindow fits("ee");
  EXPECT_FALSE(fits.list->ScrollItemToTop(fits.Element(1))) << "nothing to scroll";
}

TEST_F(ListBoxTest, RemovingAnElementKeepsTheSelectionOnTheRightOne) {
  // Removing the selected element first moves the selection one place back without a select event,
  // then tries the element that took the freed place. Removing 3 gives an interim 2, then index 3,
  // which is now e4: "list:select 3/2". Removing 0 gives an interim -1, so nothing is unselected.
  // If the freed place is empty or its element disabled, the interim one is selected again; with 4
  // disabled the list settles on 2 and does not look on to e5. The removed element itself logs no
  // unselect.
  struct Case {
    const char* what;
    const char* states;
    int selection;
    int remove;
    bool select_next;
    int expected;
    Log events;
  } const cases[] = {
      // The element before the removed one sees the interim selection go.
      {"the selected 3 of 6: the new 3",
       "eeeeee",
       3,
       3,
       true,
       3,
       {"e2:unselect", "e4:select", "list:select 3/2"}},
      {"the selected first: the new first",
       "eeeeee",
       0,
       0,
       true,
       0,
       {"e1:select", "list:select 0/-1"}},
      {"the selected last: the one before",
       "eeeeee",
       5,
       5,
       true,
       4,
       {"e4:unselect", "e4:select", "list:select 4/4"}},
      {"the next is disabled: the one before",
       "eeeede",
       3,
       3,
       true,
       2,
       {"e2:unselect", "e2:select", "list:select 2/2"}},
      {"select next off: none", "eeeeee", 3, 3, false, -1, {}},
      {"one before the selection", "eeeeee", 3, 1, true, 2, {}},
      {"one after the selection", "eeeeee", 3, 5, true, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListWindow w(c.states);
    w.list->SetSelectNextWhenActiveRemoved(c.select_next);
    ASSERT_TRUE(w.list->SelectItem(c.selection, false, false));
    // Fetched before the removal, because afterwards the same index names the next element or
    // none.
    ui::ListContainerElement* removed = w.Element(c.remove);
    w.log.clear();
    ASSERT_TRUE(w.list->RemoveElementAt(static_cast<size_t>(c.remove)));
    EXPECT_EQ(c.expected, w.list->GetCurSel());
    EXPECT_EQ(c.events, w.log);
    EXPECT_EQ(5, w.list->GetCount());
    w.ExpectNumberedAndOneSelected();
    // Still alive in the window's queue, but no longer the list's.
    EXPECT_EQ(nullptr, removed->GetOwner());
  }
}

TEST_F(ListBoxTest, RemoveByControlAndRemoveAll) {
  ListWindow w("eeee");
  ASSERT_TRUE(w.list->SelectItem(2, false, false));
  // Removing element 0, which lies before the selection, shifts the selection from 2 to 1 while it
  // stays on the same element.
  EXPECT_TRUE(w.list->Remove(w.Element(0)));
  EXPECT_EQ(1, w.list->GetCurSel());
  // Three elements are left, at 0 to 2, so index 3 is now one past the end and is refused.
  EXPECT_FALSE(w.list->RemoveElementAt(3));
  ui::Control stranger;
  EXPECT_FALSE(w.list->Remove(&stranger));
  w.ExpectNumberedAndOneSelected();
  w.list->RemoveAll();
  EXPECT_EQ(-1, w.list->GetCurSel());
  EXPECT_EQ(0, w.list->GetCount());
}

TEST_F(ListBoxTest, AnElementBelongsToOneList) {
  ListWindow w("eee");
  ui::ListBox other;
  // A refused element must keep its index and owner in the first list; a half-done add would show
  // up in the numbering check below.
  EXPECT_FALSE(other.Add(w.Element(1))) << "already a child of another list";
  EXPECT_FALSE(other.InsertElementAt(w.Element(1), 0));
  EXPECT_EQ(0, other.GetCount());
  w.ExpectNumberedAndOneSelected();
  // Selecting it still reaches its own list.
  w.Element(1)->SetSelected(true, true);
  EXPECT_EQ(1, w.list->GetCurSel());
  EXPECT_EQ(-1, other.GetCurSel());
}

TEST_F(ListBoxTest, InsertingMovesTheSelectionAndRenumbers) {
  ListWindow w("eeeeee");
  ASSERT_TRUE(w.list->SelectItem(2, false, false));
  w.log.clear();
  // The selection follows its element through three inserts: at 0 it moves from 2 to 3, at the end
  // (index 7 of 7) it stays, and at 3, its own place, it moves to 4. The name check then confirms
  // that it is still e2.
  EXPECT_TRUE(w.list->InsertElementAt(w.MakeElement(9), 0));
  EXPECT_EQ(3, w.list->GetCurSel());
  EXPECT_TRUE(w.list->InsertElementAt(w.MakeElement(8), 7)) << "at the count: appended";
  EXPECT_EQ(3, w.list->GetCurSel());
  EXPECT_TRUE(w.list->InsertElementAt(w.MakeElement(7), 3)) << "at the selection: pushed";
  EXPECT_EQ(4, w.list->GetCurSel());
  EXPECT_EQ(L"e2", w.list->GetItemAt(4)->GetName());
  EXPECT_TRUE(w.log.empty()) << "moving the selection raises nothing";
  w.ExpectNumberedAndOneSelected();

  // A refused insert leaves the element with the caller, so a unique_ptr holds it here and frees
  // it. The list has nine elements by now, so 9 would still append and 10 is the first index out
  // of range.
  std::unique_ptr<ui::ListContainerElement> refused(w.MakeElement(6));
  EXPECT_FALSE(w.list->InsertElementAt(refused.get(), 10));
  EXPECT_EQ(nullptr, refused->GetOwner());
  EXPECT_FALSE(w.list->InsertElementAt(w.Element(0), 1)) << "already a child";
  w.ExpectNumberedAndOneSelected();
}

TEST_F(ListBoxTest, MovingAnElementKeepsTheSelectionOnIt) {
  ListWindow w("eeeeee");
  ASSERT_TRUE(w.list->SelectItem(0, false, false));
  // Kept as a pointer because the element's index is what the test changes.
  ui::Control* selected = w.Element(0);
  EXPECT_TRUE(w.list->SetItemIndex(selected, 4));
  EXPECT_EQ(4, w.list->GetCurSel());
  EXPECT_EQ(selected, w.list->GetItemAt(4));
  w.ExpectNumberedAndOneSelected();
  // Another element moved across the selection pushes it.
  EXPECT_TRUE(w.list->SetItemIndex(w.Element(5), 0));
  // Moving the last element to the front shifts the others up by one, the selected one from 4 to
  // 5.
  EXPECT_EQ(5, w.list->GetCurSel());
  EXPECT_EQ(selected, w.list->GetItemAt(5));
  w.ExpectNumberedAndOneSelected();
  EXPECT_TRUE(w.list->SetItemIndex(selected, 5)) << "to its own place";
  // Unlike an insert, a move does not accept the count as a place: with six elements 5 is the last
  // valid target.
  EXPECT_FALSE(w.list->SetItemIndex(selected, 6));
}

TEST_F(ListBoxTest, MouseAndKeysOnElements) {
  // Element i spans y 40i .. 40i + 40; x 100 is inside every element.
  struct Case {
    const char* what;
    // Runs against a new window in which element 0 is already selected and the log is empty, so a
    // case can also change an element before it sends its input.
    std::function<void(ListWindow&)> act;
    int expected;
    Log events;
  } const cases[] = {
      {"a click selects through the list",
       [](ListWindow& w) { w.Press(WM_LBUTTONDOWN, WM_LBUTTONUP, 100, 60); },
       1,
       {"e1:click", "e0:unselect", "e1:select", "list:select 1/0"}},
      {"a click on the selected one selects it again",
       [](ListWindow& w) { w.Press(WM_LBUTTONDOWN, WM_LBUTTONUP, 100, 20); },
       0,
       {"e0:click", "e0:unselect", "e0:select", "list:select 0/0"}},
      {"a double click is its own event",
       [](ListWindow& w) { w.Press(WM_LBUTTONDBLCLK, WM_LBUTTONUP, 100, 60); },
       0,
       {"e1:doubleclick"}},
      {"Return is its own event", [](ListWindow& w) { w.Key(VK_RETURN); }, 0, {"e0:return"}},
      {"Space activates",
       [](ListWindow& w) { w.Key(VK_SPACE); },
       0,
       {"e0:click", "e0:unselect", "e0:select", "list:select 0/0"}},
      {"a context menu selects first",
       [](ListWindow& w) {
         // Point y 100 lies in element 2 (80 .. 120). The log must show the selection moving there
         // before the menu event, so that a menu handler finds the right element selected.
         w.Press(WM_RBUTTONDOWN, WM_RBUTTONUP, 100, 100);
         ::SendMessageW(w.window.GetHWND(), WM_CONTEXTMENU,
                        reinterpret_cast<WPARAM>(w.window.GetHWND()), test::MakePoint(100, 100));
       },
       2,
       {"e0:unselect", "e2:select", "list:select 2/0", "e2:menu"}},
      {"a disabled element takes no click",
       [](ListWindow& w) {
         // Disabled here and not through the states string, since the cases share one setup of
         // three enabled elements.
         w.Element(1)->SetEnabled(false);
         w.Press(WM_LBUTTONDOWN, WM_LBUTTONUP, 100, 60);
       },
       0,
       {}},
      {"a press on the list's own background does nothing",
       [](ListWindow& w) { w.Press(WM_LBUTTONDOWN, WM_LBUTTONUP, 100, 180); },
       0,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // At 200 high the window leaves 80 pixels free below the three elements; that gap is the
    // background which the last case presses at y 180.
    ListWindow w("eee", 200);
    ASSERT_TRUE(w.list->SelectItem(0, true, false));
    w.log.clear();
    c.act(w);
    EXPECT_EQ(c.expected, w.list->GetCurSel());
    EXPECT_EQ(c.events, w.log);
    w.ExpectNumberedAndOneSelected();
  }
}

TEST_F(ListBoxTest, WheelSelectsWithScrollSelectAndScrollsWithout) {
  ListWindow select("eeeeee");
  select.list->SetAttribute(L"scrollselect", L"true");
  ASSERT_TRUE(select.list->SelectItem(1, false, false));
  select.log.clear();
  // With scrollselect on, one wheel step moves the selection by one element in place of scrolling.
  // Element 2 (80 .. 120) is still fully in view at scroll 0, so the position does not change.
  select.Wheel(-120, 100, 20);
  EXPECT_EQ(2, select.list->GetCurSel()) << "toward the user: the next";
  EXPECT_EQ(0, select.list->GetScrollPos().height) << "the next is in view: no scroll";
  select.Wheel(120, 100, 20);
  select.Wheel(120, 100, 20);
  EXPECT_EQ(0, select.list->GetCurSel());
  EXPECT_EQ((Log{"e1:unselect", "e2:select", "list:select 2/1", "e2:unselect", "e1:select",
                 "list:select 1/2", "e1:unselect", "e0:select", "list:select 0/1"}),
            select.log);

  ListWindow scroll("eeeeee");
  ASSERT_TRUE(scroll.list->SelectItem(1, false, false));
  scroll.Wheel(-120, 100, 20);
  // The wheel's scroll is not complete when the message returns, so messages are pumped until it
  // arrives at 120, the end of the range (240 - 120). Reading the position at once would be too
  // early.
  EXPECT_TRUE(test::PumpUntil([&] { return scroll.list->GetScrollPos().height == 120; }))
      << scroll.list->GetScrollPos().height;
  EXPECT_EQ(1, scroll.list->GetCurSel());
}

TEST_F(ListBoxTest, HidingTheSelectedElementClearsTheSelection) {
  ListWindow w("eeee");
  ASSERT_TRUE(w.list->SelectItem(2, false, false));
  w.log.clear();
  w.Element(1)->SetVisibleAnimated(false);
  EXPECT_EQ(2, w.list->GetCurSel()) << "another element: the selection stays";
  // Hiding the selected element clears the selection and does not pass it to a neighbour, so the
  // log has the unselect and no list select.
  w.Element(2)->SetVisibleAnimated(false);
  EXPECT_EQ(-1, w.list->GetCurSel());
  EXPECT_FALSE(w.Element(2)->IsSelected());
  EXPECT_EQ(Log{"e2:unselect"}, w.log);
  EXPECT_FALSE(w.list->SelectItem(2, false, true)) << "a hidden element cannot be selected";
  EXPECT_FALSE(w.list->SelectItem(9, false, true));
}

TEST_F(ListBoxTest, AnElementRemovedByItsOwnClickSelectsNothingInItsOldPlace) {
  ListWindow w("eeee", 200);
  ASSERT_TRUE(w.list->SelectItem(0, false, false));
  // Added after the logging handler from MakeElement; both run, so "e1:click" is logged although
  // the element leaves the list during the same click.
  w.Element(1)->AttachEvent(ui::kEvClick, [&w](ui::EventArgs*) {
    w.list->RemoveElementAt(1);
    return true;
  });
  w.log.clear();
  w.Press(WM_LBUTTONDOWN, WM_LBUTTONUP, 100, 60);
  // A click normally goes on to select the clicked index. By then e2 has moved from place 2 to
  // place 1, so selecting by the old index would pick an element the user never clicked.
  EXPECT_EQ(0, w.list->GetCurSel()) << "the element that took place 1 stays unselected";
  EXPECT_EQ(Log{"e1:click"}, w.log);
  EXPECT_EQ(3, w.list->GetCount());
  w.ExpectNumberedAndOneSelected();
  // The element is not deleted inside its own click handler but later, while messages are pumped,
  // so that deletion also happens within this test.
  test::PumpFor(20);  // the removed element's deletion
}

TEST_F(ListBoxTest, SkinTagsBuildListsOfNumberedElements) {
  // Which layout each tag gives its list.
  enum Kind { kBase, kVertical, kHorizontal, kTile };
  // Tells the layouts apart by their runtime type; a layout that is none of the three counts as
  // kBase, the result expected of the plain ListBox tag.
  auto kind_of = [](ui::Layout* layout) {
    if (dynamic_cast<ui::VLayout*>(layout))
      return kVertical;
    if (dynamic_cast<ui::HLayout*>(layout))
      return kHorizontal;
    if (dynamic_cast<ui::TileLayout*>(layout))
      return kTile;
    return kBase;
  };
  const struct {
    const wchar_t* tag;
    Kind kind;
  } tags[] = {{L"ListBox", kBase},
              {L"VListBox", kVertical},
              {L"HListBox", kHorizontal},
              {L"TileListBox", kTile}};
  for (const auto& t : tags) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(t.tag)));
    // The plain Control in the middle is there on purpose: it takes index 1 without being a list
    // element, so b must be numbered 2, by its place among the children and not among the
    // elements.
    const std::wstring xml = std::wstring(L"<Window><") + t.tag +
                             L" scrollselect=\"true\"><ListContainerElement name=\"a\"/>"
                             L"<Control/><ListContainerElement name=\"b\"/></" +
                             t.tag + L"></Window>";
    ui::MarkupBuilder builder;
    std::unique_ptr<ui::Control> built(builder.Create(xml, nullptr, nullptr));
    // The builder hands back the control inside the Window tag, so the result is the list itself;
    // the unique_ptr frees it with its children at the end of each round.
    auto* list = dynamic_cast<ui::ListBox*>(built.get());
    ASSERT_NE(nullptr, list);
    EXPECT_TRUE(list->GetScrollSelect());
    EXPECT_EQ(t.kind, kind_of(list->GetLayout()));
    ASSERT_EQ(3, list->GetCount());
    auto* b = dynamic_cast<ui::ListContainerElement*>(list->GetItemAt(2));
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(2, b->GetIndex());
    EXPECT_EQ(list, b->GetOwner());
    // The search starts on the plain control at 1, passes over it and stops at b.
    EXPECT_EQ(2, list->FindSelectableIndex(1, true)) << "a plain control is not selectable";
  }
}

TEST_F(ListBoxTest, SeamShowsTheSelection) {
  ListWindow w("eee");
  ASSERT_TRUE(w.list->SelectItem(1, false, false));
  // Both checks look for plain substrings of the JSON: the list's selection, 1, and index 2, the
  // number of the last of the three elements.
  const std::string json = ui::TestSeam::DescribeControl(w.list);
  EXPECT_NE(std::string::npos, json.find("\"cursel\":1")) << json;
  EXPECT_NE(std::string::npos, json.find("\"index\":2")) << json;
}

}  // namespace
