// A list box for many data items of one fixed height: it holds only a few
// element controls, made by a data provider, and while there are more items
// than elements it re-uses them for whichever items are near the visible
// area, asking the provider to fill each as it moves. Its layout reports the
// full height of all items, so the scroll bar reflects the whole list. With
// no more items than elements it is a plain vertical list. Tag
// "VirtualListBox".
//
// Typical use: SetDataProvider, SetElementHeight, InitElements (enough to
// cover the visible height plus one), then Refresh whenever the data
// changes. End and Home jump; Up and Down go to hooks for subclasses.
// The selection belongs to a data item: it leaves an element that goes to
// show another item and comes back with the element that shows it again.
//
// Guards: an element height of 0 or less, or fewer elements than the
// visible height needs (height / element height + 1), places nothing, so
// the placement never divides by zero nor reaches before the first element.
//
// Ownership: the list owns its elements (a box's children); the provider is
// not owned and must outlive the list or be replaced first. Skin attributes
// and events: the list box's. Thread 0 only.
#pragma once

#include <stdint.h>

#include <vector>

#include "ui/box/layout.h"
#include "ui/box/list_box.h"

namespace ui {

// The program's side of a virtual list.
class VirtualListDataProvider {
 public:
  virtual ~VirtualListDataProvider() = default;
  // A new element (normally a ListContainerElement); the list takes it.
  virtual Control* CreateElement() = 0;
  // Shows data item `index` in `control`.
  virtual void FillElement(Control* control, int32_t index) = 0;
  virtual int32_t GetElementCount() = 0;
};

// Where each element of a virtual list goes: (element index, data item)
// pairs with the row of each, in content coordinates.
struct VirtualPlacement {
  int32_t element = 0;
  int32_t item = 0;  // below 0 or past the count: placed but not filled
  int32_t top = 0;   // row top relative to the list's top
};
// The rows of a full placement: the first visible item at `scroll_y`, with
// n - height / h - 1 elements above it. Empty when `element_height` is 0
// or less or the elements cannot cover `height`.
std::vector<VirtualPlacement> PlanVirtualFullPlacement(int32_t scroll_y,
                                                       int32_t height,
                                                       int32_t element_height,
                                                       int32_t elements);
// The rows of a downward placement: every element from the first visible
// item down. Empty when `element_height` is 0 or less.
std::vector<VirtualPlacement> PlanVirtualDownwardPlacement(int32_t scroll_y,
                                                           int32_t element_height,
                                                           int32_t elements);

class VirtualListBox;

// A vertical layout that, while its list is virtual, places nothing itself
// and answers the full height of all data items.
class VirtualLayout : public VLayout {
 public:
  Size ArrangeChildren(const std::vector<Control*>& children, Rect rect) override;
};

class VirtualListBox : public ListBox {
 public:
  VirtualListBox();

  // Overrides of the list box
  void SetPos(Rect rect) override;
  void HandleEvent(EventArgs* args) override;
  void RemoveAll() override;
  void SetScrollPos(Size pos) override;
  // Remembers the data item the selected element shows.
  bool SelectItem(int32_t index, bool take_focus = false, bool trigger = true) override;

  // The virtual list's own operations, in their fixed order
  virtual void SetDataProvider(VirtualListDataProvider* provider);
  virtual void SetElementHeight(int32_t height);
  // Makes up to `count` elements (no more than there are items) and fills
  // them with the first items; `count` is the element limit from then on.
  virtual void InitElements(int32_t count);
  // Follows the provider's count: removes elements from the front or adds
  // new ones up to the limit, then re-places and refills.
  virtual void Refresh();
  virtual void OnArrowKeyDown(wchar_t key) {}
  virtual void OnArrowKeyUp(wchar_t key) {}

  // Places the elements for the scroll position; `force` always re-places
  // them all.
  void ReArrange(bool force);

  VirtualListDataProvider* GetDataProvider() const { return provider_; }
  int32_t GetElementHeight() const { return element_height_; }
  int32_t GetElementLimit() const { return element_limit_; }
  // More data items than element controls.
  bool IsVirtual() const;
  // The provider's count, 0 without one.
  int32_t GetDataCount() const;

 private:
  void Apply(const std::vector<VirtualPlacement>& rows);
  // Has the provider show `item` in the element at `index`. An element that
  // moves to another item sheds the hot or pushed look of the one before,
  // and shows the selected look exactly while it shows the selected item.
  void FillElementAt(int32_t index, int32_t item);

  VirtualListDataProvider* provider_ = nullptr;
  int32_t element_height_ = 0;
  int32_t element_limit_ = 0;
  int32_t previous_scroll_ = 0;
  bool first_placement_done_ = false;
  // The data item each element shows (-1: none yet), and the selected one.
  std::vector<int32_t> element_items_;
  int32_t selected_item_ = -1;
};

}  // namespace ui
