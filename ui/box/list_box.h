// A scrollable box whose children are selectable elements
// (ListContainerElement) with one current selection: keys and, when asked,
// the wheel move the selection, and the list scrolls just far enough to keep
// the selected element in view. The settings pages, the news and page lists,
// the combo box's drop-down and the tree build on it. Tags "ListBox" (base
// layout), "VListBox" (vertical), "HListBox" (horizontal), "TileListBox"
// (tiles).
//
// Elements reach their list through IListOwner: activating one asks the list
// to select it; the list numbers its elements (index) on every structural
// change it makes itself. Program code inserts and removes by index with
// InsertElementAt and RemoveElementAt; the inherited AddAt and RemoveAt
// neither number nor move the selection.
//
// Skin attributes: "scrollselect" ("true": the wheel moves the selection
// instead of scrolling), then the scrollable box's.
// Events raised: "select" (42) to the list itself with wParam the new index
// and lParam the old one (-1 none) when a selection is made with its trigger
// on; "unselect" (43) to the element that loses the selection; the
// scrollable box's "scrollchange" (50).
//
// Ownership: the list owns its children as any box; an element's owner
// pointer is plain and cleared when it leaves the list. Thread 0 only.
#pragma once

#include <stdint.h>

#include <string>

#include "ui/box/list_selection.h"
#include "ui/box/scrollable_box.h"
#include "ui/core/event_args.h"
#include "ui/render/geometry.h"

namespace ui {

// What an element needs of the list that holds it.
class IListOwner {
 public:
  virtual ~IListOwner() = default;
  // Index of the current selection, -1 when none.
  virtual int32_t GetCurSel() const = 0;
  // Makes the element at `index` the selection; -1 (or any index that is
  // not a visible, enabled element) clears it and answers false.
  virtual bool SelectItem(int32_t index, bool take_focus, bool trigger) = 0;
  // The list's own dispatch: elements pass up mouse events they do not take.
  virtual void DispatchEvent(EventArgs* args) = 0;
  // Scrolls so that `rect` (content coordinates) is inside the visible area.
  virtual void EnsureVisible(const Rect& rect) = 0;
  // Stops the list's scroll animation where it is.
  virtual void StopScroll() = 0;
};

class ListBox : public ScrollableBox, public IListOwner {
 public:
  // Takes `layout` (a base Layout when null).
  explicit ListBox(Layout* layout = nullptr);
  ~ListBox() override;

  // Overrides of the scrollable box
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void HandleEvent(EventArgs* args) override;
  void DispatchEvent(EventArgs* args) override;
  bool OnButtonDown(EventArgs* args) override;
  bool SetItemIndex(Control* control, size_t index) override;
  bool Add(Control* control) override;
  bool Remove(Control* control) override;
  void RemoveAll() override;

  // IListOwner
  int32_t GetCurSel() const override { return current_selection_; }
  bool SelectItem(int32_t index, bool take_focus = false, bool trigger = true) override;
  void EnsureVisible(const Rect& rect) override;
  void StopScroll() override;

  // The list's own virtual operations, in their fixed order
  // Scrolls a child's top to the list's top; false when it is no child,
  // nothing scrolls, or the child is above the top already.
  virtual bool ScrollItemToTop(Control* control);
  // The same for the first child of that name.
  virtual bool ScrollItemToTopByName(const std::wstring& name);
  // The first visible, non-floating child reaching into the view; null
  // when none.
  virtual Control* GetTopItem();

  // Inserts at `index`, numbers the elements from there on and moves a
  // selection at or after it up by one.
  bool InsertElementAt(Control* control, size_t index);
  // Removes the child at `index` (deleted now or later, as any box's) and
  // numbers the elements after it. Removing the selection selects the
  // element that takes its place (or the nearest selectable one before it)
  // unless SetSelectNextWhenActiveRemoved(false).
  bool RemoveElementAt(size_t index);

  bool GetScrollSelect() const { return scroll_select_; }
  void SetScrollSelect(bool value) { scroll_select_ = value; }
  bool GetSelectNextWhenActiveRemoved() const { return select_next_on_remove_; }
  void SetSelectNextWhenActiveRemoved(bool value) { select_next_on_remove_ = value; }

 protected:
  // Moves the selected look and the current selection to the element at
  // `index` (-1 or no element: none) without events, focus or scrolling.
  void SetSelectionQuietly(int32_t index);

 private:
  // The element a key or wheel search lands on, -1 for none.
  int32_t FindSearchTarget(const SelectionSearch& search) const;
  // Numbers the elements at `first` .. `last` (both included) by position.
  void Renumber(size_t first, size_t last);

  bool scroll_select_ = false;
  int32_t current_selection_ = -1;
  bool select_next_on_remove_ = true;
};

}  // namespace ui
