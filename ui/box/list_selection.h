// The arithmetic of a list box's selection and of keeping an element in
// view, as plain functions over indexes and rectangles: which search a key
// or a wheel notch starts (the list runs it with FindSelectableIndex), how
// the selection index follows an insertion, a removal or a move, and how far
// the list scrolls to show a rectangle. ListBox calls them; tests call them
// without a window. Pure values, any thread.
#pragma once

#include <stdint.h>

#include "ui/render/geometry.h"

namespace ui {

// Where a selection search starts and which way it walks
// (Box::FindSelectableIndex: a backward search that finds nothing falls
// back to a forward one from 0; a forward one does not, so walking past the
// last element clears the selection).
struct SelectionSearch {
  int32_t start = 0;
  bool forward = true;
};

// End, Home, Up and Down move the selection of a list of `count` children
// whose current selection is `selection` (-1 none); false for any other
// key, which the list leaves to its scrolling.
bool SelectionSearchForKey(wchar_t key, int32_t selection, int32_t count, SelectionSearch* search);

// Whether `search` can find nothing in a list of `count` children: a
// forward search from past the last child. Box's search would clamp such a
// start back onto the last child, which would select it again; walking down
// from the last element clears the selection instead.
bool SearchRunsPastEnd(const SelectionSearch& search, int32_t count);

// A wheel notch away from the user (delta above 0) selects the previous
// element, toward the user (0 or below) the next.
SelectionSearch SelectionSearchForWheel(int32_t delta, int32_t selection);

// The selection after a child was inserted at `index`: a selection at or
// after it moves up by one.
int32_t SelectionAfterInsert(int32_t selection, int32_t index);

// The selection after the child at `index`, which was not the selected one,
// left the list: a selection after it moves down by one.
int32_t SelectionAfterRemoveOther(int32_t selection, int32_t index);

// The scroll change (dx, dy) that brings `rect` into `area`, both in view
// coordinates: (0, 0) when it is inside already. On each axis the far edge
// wins: a rectangle taller than the area is aligned at its bottom.
Size EnsureVisibleScrollDelta(const Rect& rect, const Rect& area);

// Whether `rect` lies wholly inside `area` (edges may touch).
bool RectInside(const Rect& rect, const Rect& area);

// The part of a list that shows content: its rectangle minus the layout's
// padding, less `horizontal_bar_height` at the bottom when the horizontal
// bar shows.
Rect ListVisibleArea(const Rect& pos, const Rect& padding, int32_t horizontal_bar_height);

}  // namespace ui
