/*
 * Keeps one selection index in step with a changing list of children. Keys and, when asked, the
 * wheel become a SelectionSearch, which FindSearchTarget resolves to an index for SelectItem;
 * SelectItem unselects the old element, selects the new one, scrolls it into view and raises the
 * events. Every structural change made here also renumbers the elements and corrects the index,
 * since both are plain positions among the children. Event handlers may delete the list or an
 * element in the middle of a call, so weak flags are tested before members are touched again.
 */
#include "ui/box/list_box.h"

#include <windows.h>

#include <algorithm>
#include <memory>

#include "ui/box/list_container_element.h"
#include "ui/box/list_selection.h"
#include "ui/control/scroll_bar.h"
#include "ui/core/event_type.h"
#include "ui/core/test_seam.h"
#include "ui/core/window.h"

namespace ui {
namespace {

// Null for a null control as well as for a child of another type, so callers can pass a lookup
// result or parent_ straight in and test once.
ListContainerElement* AsElement(Control* control) {
  return dynamic_cast<ListContainerElement*>(control);
}

// The seam shows a list's selection and an element's index, so scripts can
// follow keys and clicks without reading pixels.
void DescribeListControl(Control* control, SeamFields* fields) {
  if (auto* list = dynamic_cast<ListBox*>(control))
    fields->Add("cursel", list->GetCurSel());
  else if (auto* element = dynamic_cast<ListContainerElement*>(control))
    fields->Add("index", element->GetIndex());
}

}  // namespace

// The comma expression calls AddDescriber and yields true; the static's initialiser runs once, so
// later lists do not register it again.
ListBox::ListBox(Layout* layout) : ScrollableBox(layout) {
  // Registered with the first list: no list, nothing to describe.
  static const bool registered = (TestSeam::AddDescriber(DescribeListControl), true);
  (void)registered;
}

ListBox::~ListBox() {
  // Children the box does not delete outlive the list: they forget it.
  for (Control* child : items()) {
    if (ListContainerElement* element = AsElement(child))
      element->SetOwner(nullptr);
  }
}

void ListBox::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"scrollselect")
    SetScrollSelect(value == L"true");
  else
    ScrollableBox::SetAttribute(name, value);
}

void ListBox::DispatchEvent(EventArgs* args) {
  ScrollableBox::DispatchEvent(args);
}

void ListBox::HandleEvent(EventArgs* args) {
  const EventType type = args->type;
  // Only mouse events are passed up by a mouse-disabled list; keys still go through the search
  // below.
  if (!IsMouseEnabled() && IsMouseEventType(type)) {
    if (parent_ != nullptr)
      parent_->DispatchEvent(args);
    else
      ScrollableBox::HandleEvent(args);
    return;
  }
  if (type == kEvKeyDown) {
    SelectionSearch search;
    // The key is used up even when the search finds nothing: the target is then -1 and SelectItem
    // clears the selection.
    if (SelectionSearchForKey(args->key, current_selection_, GetCount(), &search)) {
      SelectItem(FindSearchTarget(search), true, true);
      return;
    }
    ScrollableBox::HandleEvent(args);
    return;
  }
  // A press on the list's own background selects nothing.
  if (type == kEvButtonDown || type == kEvButtonUp)
    return;
  if (type == kEvScrollWheel && scroll_select_) {
    // The window stores the signed delta in wParam.
    const int32_t delta = static_cast<int32_t>(static_cast<intptr_t>(args->wparam));
    const SelectionSearch search = SelectionSearchForWheel(delta, current_selection_);
    SelectItem(FindSearchTarget(search), true, true);
    return;
  }
  ScrollableBox::HandleEvent(args);
}

int32_t ListBox::FindSearchTarget(const SelectionSearch& search) const {
  if (SearchRunsPastEnd(search, GetCount()))
    return -1;
  return FindSelectableIndex(search.start, search.forward);
}

// The base's press may run handlers that delete the list, so the result is kept in a local and
// StopScroll runs only while the list lives.
bool ListBox::OnButtonDown(EventArgs* args) {
  std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
  const bool pressed = ScrollableBox::OnButtonDown(args);
  // A press holds the content where it is.
  if (!alive.expired())
    StopScroll();
  return pressed;
}

void ListBox::SetSelectionQuietly(int32_t index) {
  if (index == current_selection_)
    return;
  if (ListContainerElement* previous =
          current_selection_ >= 0 ? AsElement(GetItemAt(static_cast<size_t>(current_selection_)))
                                  : nullptr) {
    previous->ClearSelectedFlag();
    previous->Invalidate();
  }
  ListContainerElement* element =
      index >= 0 ? AsElement(GetItemAt(static_cast<size_t>(index))) : nullptr;
  // An index whose child is not an element ends as -1, so the selection does not point at
  // something that cannot show it.
  current_selection_ = element != nullptr ? index : -1;
  if (element != nullptr) {
    element->MarkSelectedFlag();
    element->Invalidate();
  }
}

// Choosing the element that is already current runs the whole path again: with a window it gets
// "unselect", then is selected anew, and "select" carries the same number twice.
bool ListBox::SelectItem(int32_t index, bool take_focus, bool trigger) {
  std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
  const int32_t old = current_selection_;
  if (old >= 0) {
    if (ListContainerElement* previous = AsElement(GetItemAt(static_cast<size_t>(old)))) {
      previous->ClearSelectedFlag();
      // The handler of "unselect" may delete the list or just this element, so each has its own
      // flag. The event is sent whatever `trigger` says, but needs a window for the mouse
      // position.
      std::weak_ptr<pbase::WeakFlag> previous_alive = previous->GetWeakFlag();
      if (previous->GetWindow() != nullptr) {
        previous->SendEvent(kEvUnselect, 0, 0, 0, previous->GetWindow()->GetLastMousePos());
      }
      if (alive.expired())
        return false;
      if (!previous_alive.expired())
        previous->Invalidate();
    }
  }
  // Cleared before the checks below: the old element has already lost its flag, so a refused index
  // must leave no selection.
  current_selection_ = -1;
  if (index < 0)
    return false;
  // Looked up only now because the "unselect" handler may have changed the children; `index`
  // counts against the list as it stands after it.
  ListContainerElement* element = AsElement(GetItemAt(static_cast<size_t>(index)));
  if (element == nullptr || !element->IsVisible() || !element->IsEnabled())
    return false;
  // Set before the element's own selection, so handlers that run from there already read the new
  // index from GetCurSel.
  current_selection_ = index;
  // The option's own selection (group, "select" to the element); the
  // element's override would only ask this list again.
  std::weak_ptr<pbase::WeakFlag> element_alive = element->GetWeakFlag();
  element->OptionTemplate<Box>::SetSelected(true, trigger);
  if (alive.expired())
    return false;
  if (!element_alive.expired()) {
    // Scrolling can raise "scrollchange", whose handler may remove the element, hence the second
    // look at its flag before the focus.
    EnsureVisible(element->GetPos(true));
    if (take_focus && !element_alive.expired())
      element->SetFocus();
  }
  if (alive.expired())
    return false;
  if (window_ != nullptr && trigger) {
    // Moving from 2 to 5 sends wParam 5 and lParam 2; a first selection sends lParam -1.
    SendEvent(kEvSelect, static_cast<WPARAM>(index), static_cast<LPARAM>(old), 0,
              window_->GetLastMousePos());
  }
  return true;
}

// Element positions do not include the scroll offset, so it is taken off before comparing with the
// visible area: an element at 350 in a list scrolled by 100 stands at 250. The delta is then added
// to the old scroll position, and a zero delta leaves that axis alone.
void ListBox::EnsureVisible(const Rect& content_rect) {
  const Size scroll = GetScrollPos();
  Rect rect = content_rect;
  rect.Offset(-scroll.width, -scroll.height);
  int32_t bar_height = 0;
  if (ScrollBar* bar = GetHorizontalScrollBar()) {
    if (bar->IsVisible())
      bar_height = bar->GetFixedHeight();
  }
  const Rect area = ListVisibleArea(GetPos(true), GetLayout()->GetPadding(), bar_height);
  if (RectInside(rect, area)) {
    // A list inside an element of another list: that list shows it too.
    if (ListContainerElement* holder = AsElement(parent_)) {
      if (IListOwner* outer = holder->GetOwner())
        outer->EnsureVisible(rect);
    }
    return;
  }
  const Size delta = EnsureVisibleScrollDelta(rect, area);
  SetScrollPos(Size{scroll.width + delta.width, scroll.height + delta.height});
}

void ListBox::StopScroll() {
  scroll_animation().Reset();
}

// With the list's top at 10 and a padding of 5, a child at 215 needs a scroll of 200 to stand at
// 15.
bool ListBox::ScrollItemToTop(Control* control) {
  if (control == nullptr || GetItemIndex(control) < 0 || GetScrollRange().height == 0)
    return false;
  const int32_t top = GetPos(true).top + GetLayout()->GetPadding().top;
  const int32_t target = control->GetPos(true).top - top;
  if (target < 0)
    return false;
  SetScrollPos(Size{GetScrollPos().width, target});
  return true;
}

bool ListBox::ScrollItemToTopByName(const std::wstring& name) {
  for (Control* child : items()) {
    if (child->GetName() == name)
      return ScrollItemToTop(child);
  }
  return false;
}

// Compares in content coordinates, so the scroll is added to the view's top: at 15 with a scroll
// of 200 the edge is 215, and a child from 190 to 230 is returned although it starts above it.
Control* ListBox::GetTopItem() {
  const int32_t top = GetPos(true).top + GetLayout()->GetPadding().top + GetScrollPos().height;
  for (Control* child : items()) {
    if (child->IsVisible() && !child->IsFloat() && child->GetPos(true).bottom >= top)
      return child;
  }
  return nullptr;
}

// An index is the position among all children, so a child that is no element uses up a number too.
// `last` may lie past the end, and a `first` beyond `last` does nothing.
void ListBox::Renumber(size_t first, size_t last) {
  const size_t count = items().size();
  for (size_t i = first; i <= last && i < count; ++i) {
    if (ListContainerElement* element = AsElement(items()[i]))
      element->SetIndex(static_cast<int32_t>(i));
  }
}

// Owner and index are set ahead of the base's Add, so the element already knows its list while
// that runs. The count before adding is the place it will take: 3 in a list of three.
bool ListBox::Add(Control* control) {
  ListContainerElement* element = AsElement(control);
  IListOwner* old_owner = element != nullptr ? element->GetOwner() : nullptr;
  const int32_t old_index = element != nullptr ? element->GetIndex() : -1;
  if (element != nullptr) {
    element->SetOwner(this);
    element->SetIndex(GetCount());
  }
  if (ScrollableBox::Add(control))
    return true;
  // Refused (it belongs to another box): it stays that box's element.
  if (element != nullptr) {
    element->SetOwner(old_owner);
    element->SetIndex(old_index);
  }
  return false;
}

// The base inserts first, so a refused insert leaves element, numbers and selection untouched.
// With 2 selected, inserting at 1 or 2 makes it 3; inserting at 3 leaves it.
bool ListBox::InsertElementAt(Control* control, size_t index) {
  if (!ScrollableBox::AddAt(control, index))
    return false;
  if (ListContainerElement* element = AsElement(control)) {
    element->SetIndex(static_cast<int32_t>(index));
    element->SetOwner(this);
  }
  Renumber(index + 1, items().size() - 1);
  current_selection_ = SelectionAfterInsert(current_selection_, static_cast<int32_t>(index));
  return true;
}

bool ListBox::Remove(Control* control) {
  const int32_t index = GetItemIndex(control);
  if (index < 0)
    return false;
  return RemoveElementAt(static_cast<size_t>(index));
}

bool ListBox::RemoveElementAt(size_t index) {
  Control* child = GetItemAt(index);
  if (child == nullptr)
    return false;
  ListContainerElement* element = AsElement(child);
  // A removed element may live on in the window's queue while its own
  // handlers finish; it must not select by its old index in this list.
  std::weak_ptr<pbase::WeakFlag> child_alive = child->GetWeakFlag();
  // The base may delete the child here, so `element` is used afterwards only while its flag lives.
  if (!ScrollableBox::Remove(child))
    return false;
  if (element != nullptr && !child_alive.expired()) {
    element->SetOwner(nullptr);
    element->SetIndex(-1);
  }
  // Done before a new selection is made, so handlers called from SelectItem see indices that match
  // the positions.
  Renumber(index, items().size());
  const int32_t removed = static_cast<int32_t>(index);
  if (current_selection_ >= 0 && removed == current_selection_) {
    if (select_next_on_remove_) {
      // The interim value unselects the element before the removed one;
      // the element now at the removed place is then chosen first.
      current_selection_ = removed - 1;
      // With 3 selected of five, removing it brings the old 4 to place 3; if that can be selected,
      // "select" carries 3 and, as the old index, 2. Handlers may delete the list here, and no
      // member is touched after it.
      SelectItem(FindSelectableIndex(removed, false), false, true);
    } else {
      current_selection_ = -1;
    }
  } else {
    // To stay on the same element, a selection of 4 must become 3 when child 1 goes. No selection
    // (-1) comes this way too.
    current_selection_ = SelectionAfterRemoveOther(current_selection_, removed);
  }
  return true;
}

// The elements are detached before the base call, which may delete them. No "unselect" is sent.
void ListBox::RemoveAll() {
  current_selection_ = -1;
  for (Control* child : items()) {
    if (ListContainerElement* element = AsElement(child)) {
      element->SetOwner(nullptr);
      element->SetIndex(-1);
    }
  }
  ScrollableBox::RemoveAll();
}

bool ListBox::SetItemIndex(Control* control, size_t index) {
  const int32_t old_index = GetItemIndex(control);
  if (old_index < 0)
    return false;
  if (static_cast<size_t>(old_index) == index)
    return true;
  if (index >= items().size())
    return false;
  // Remembered by pointer, since the move shifts positions; its new index is looked up afterwards.
  Control* selected =
      current_selection_ >= 0 ? GetItemAt(static_cast<size_t>(current_selection_)) : nullptr;
  if (!ScrollableBox::SetItemIndex(control, index))
    return false;
  // Only places between the two ends change: moving 5 to 2 renumbers 2 to 5.
  Renumber(std::min(static_cast<size_t>(old_index), index),
           std::max(static_cast<size_t>(old_index), index));
  if (current_selection_ >= 0)
    current_selection_ = GetItemIndex(selected);
  return true;
}

}  // namespace ui
