// The list box: the selection arithmetic as plain functions, then the
// selection walk over real lists and elements, and real windows fed real key,
// wheel and mouse messages for the events, the focus and the scrolling that
// keeps the selection in view.
#include <windows.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ui/box/list_selection.h"

namespace ui {
// Readable failures.
static void PrintTo(const Size& size, std::ostream* os) {
  *os << "(" << size.width << ", " << size.height << ")";
}
static void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
}  // namespace ui

namespace {

// --- Plain arithmetic

TEST(ListSelectionMath, KeysStartTheirSearch) {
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
      {VK_DOWN, 5, true, 6, true},    // past the end: clamped to the last, forward
      {VK_DOWN, -1, true, 0, true},   //
      {VK_PRIOR, 3, false, 0, true},  // page keys scroll
      {VK_SPACE, 3, false, 0, true},
  };
  for (const Case& c : cases) {
    ui::SelectionSearch search;
    EXPECT_EQ(c.handled, ui::SelectionSearchForKey(c.key, c.selection, 6, &search)) << c.key;
    if (!c.handled)
      continue;
    EXPECT_EQ(c.start, search.start) << c.key << " from " << c.selection;
    EXPECT_EQ(c.forward, search.forward) << c.key << " from " << c.selection;
  }
}

TEST(ListSelectionMath, WheelAwayFromTheUserSelectsThePrevious) {
  EXPECT_EQ(1, ui::SelectionSearchForWheel(120, 2).start);
  EXPECT_FALSE(ui::SelectionSearchForWheel(120, 2).forward);
  EXPECT_EQ(3, ui::SelectionSearchForWheel(-120, 2).start);
  EXPECT_TRUE(ui::SelectionSearchForWheel(-120, 2).forward);
  EXPECT_TRUE(ui::SelectionSearchForWheel(0, 2).forward) << "a zero delta counts as toward";
}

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
    moved.Offset(-c.delta.width, -c.delta.height);
    if (c.rect.Height() <= area.Height() && c.rect.Width() <= area.Width()) {
      EXPECT_TRUE(ui::RectInside(moved, area)) << c.what << ": scrolled into view";
    }
  }
}

TEST(ListSelectionMath, VisibleAreaLosesPaddingAndTheHorizontalBar) {
  EXPECT_EQ(ui::Rect(12, 23, 96, 171),
            ui::ListVisibleArea(ui::Rect(10, 20, 100, 180), ui::Rect(2, 3, 4, 5), 4));
  EXPECT_EQ(ui::Rect(10, 20, 100, 180),
            ui::ListVisibleArea(ui::Rect(10, 20, 100, 180), ui::Rect(), 0));
}

}  // namespace
