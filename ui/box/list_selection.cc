/*
 * Stateless arithmetic that turns keys, wheel deltas and child insertions or removals into
 * selection indexes, and rectangles into scroll deltas and visible areas.
 */
#include "ui/box/list_selection.h"

#include <windows.h>

namespace ui {

bool SelectionSearchForKey(wchar_t key, int32_t selection, int32_t count, SelectionSearch* search) {
  switch (key) {
    case VK_END:
      *search = SelectionSearch{count - 1, true};
      return true;
    case VK_HOME:
      *search = SelectionSearch{0, false};
      return true;
    case VK_UP:
      *search = SelectionSearch{selection - 1, false};
      return true;
    // With nothing selected, -1 + 1 starts the search at child 0. From the last of 5 children the
    // start is 5, the case SearchRunsPastEnd reports.
    case VK_DOWN:
      *search = SelectionSearch{selection + 1, true};
      return true;
    default:
      return false;
  }
}

bool SearchRunsPastEnd(const SelectionSearch& search, int32_t count) {
  return search.forward && search.start >= count;
}

SelectionSearch SelectionSearchForWheel(int32_t delta, int32_t selection) {
  if (delta > 0)
    return SelectionSearch{selection - 1, false};
  return SelectionSearch{selection + 1, true};
}

int32_t SelectionAfterInsert(int32_t selection, int32_t index) {
  // With selection 2, an insertion at 2 gives 3 and one at 3 leaves 2. A selection of -1 stays -1.
  return selection >= 0 && selection >= index ? selection + 1 : selection;
}

int32_t SelectionAfterRemoveOther(int32_t selection, int32_t index) {
  return selection >= 0 && index < selection ? selection - 1 : selection;
}

bool RectInside(const Rect& rect, const Rect& area) {
  return rect.left >= area.left && rect.right <= area.right && rect.top >= area.top &&
         rect.bottom <= area.bottom;
}

Size EnsureVisibleScrollDelta(const Rect& rect, const Rect& area) {
  Size delta;
  if (RectInside(rect, area))
    return delta;
  if (rect.right > area.right)
    delta.width = rect.right - area.right;
  else if (rect.left < area.left)
    delta.width = rect.left - area.left;
  // A rectangle from 10 to 160 in an area from 20 to 120 gives 40, although its top also sticks
  // out: the bottom is tested first, and the top ends up at -30.
  if (rect.bottom > area.bottom)
    delta.height = rect.bottom - area.bottom;
  else if (rect.top < area.top)
    delta.height = rect.top - area.top;
  return delta;
}

Rect ListVisibleArea(const Rect& pos, const Rect& padding, int32_t horizontal_bar_height) {
  Rect area(pos.left + padding.left, pos.top + padding.top, pos.right - padding.right,
            pos.bottom - padding.bottom);
  area.bottom -= horizontal_bar_height;
  return area;
}

}  // namespace ui
