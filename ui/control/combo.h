// A drop-down list: a box (tag "Combo") that paints the text of its selected
// element and, when activated, opens a popup window (CComboWnd, combo_wnd.h)
// that holds its list. Choosing an element there closes the popup and raises
// "select" on the combo.
//
// Ownership: the combo owns its list (a vertical ListBox built by the
// constructor, auto destroy off, so an element removed from the combo goes
// back to the caller). While the popup is open the list sits in the popup's
// root as a child the root does not own; it is given back when the popup
// loses the focus. The popup deletes itself; the combo only keeps a plain
// pointer to it, which the popup clears in its final message. A combo that
// dies with its popup open takes its list back, cuts the popup loose and
// closes it first, then deletes the elements still in its list. The list's
// vertical bar does not hide itself: it shows from the moment the drop-down
// opens whenever the list holds more than the drop-down shows.
//
// Skin attributes (before the box's):
//   "dropbox"      attribute list applied to the list at once
//   "vscrollbar"   ignored: the list scrolls, never the combo
//   "dropboxsize"  "width,height" of the drop-down (DPI-scaled); width 0 is
//                  the combo's width, height the most it may take (150)
//   "popuptop"     "true": always open above the combo
// Events raised: "click" (41) when the popup opens; "select" (42) when an
// element is chosen in the open list (wParam the new index, lParam -1).
// Adding, removing and SelectItem change the selection silently.
// Test seam fields: "cursel", "count", "open".
// Thread 0 only.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/box/box.h"
#include "ui/render/geometry.h"

namespace ui {

class CComboWnd;
class ListBox;
class ListContainerElement;

// The height of the drop-down: the elements' measured heights plus the
// list's padding above and below them (its frame, at the window's scale as
// the list lays itself out with it), at most `max_height`. A frame left out
// or taken at 100 % cuts the last row at a larger scale.
int32_t ComboDropHeight(const std::vector<int32_t>& element_heights,
                        const Rect& list_padding,
                        int32_t max_height);

// Where the drop-down goes, in screen pixels. `combo` is the combo's
// rectangle on the screen; `drop_width` 1 or more overrides the combo's
// width. Below the combo with a 1-pixel gap, unless that runs past
// `work_bottom` or `above` is asked: then directly on the combo's top edge.
Rect ComboDropRect(const Rect& combo,
                   int32_t drop_width,
                   int32_t height,
                   int32_t work_bottom,
                   bool above);

class Combo : public Box {
 public:
  Combo();
  ~Combo() override;

  void Activate() override;
  void Deactivate() override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void PaintText(IRenderContext* context) override;
  void FollowScaleChange(const ScaleChange& change) override;
  int32_t GetCount() const override;
  bool Add(Control* control) override;
  bool Remove(Control* control) override;
  bool RemoveAt(size_t index) override;
  void RemoveAll() override;

  // Shows element `index` without raising anything. False when the index is
  // outside the list or already the selection.
  bool SelectItem(int32_t index);
  ListBox* GetListBox() const { return list_.get(); }
  int32_t GetCurSel() const { return current_selection_; }
  // The list's "select" handler: closes the popup and, when the choice was
  // made in it, raises "select" on the combo. Always true, so later handlers
  // of the list run too.
  bool OnSelectItem(EventArgs* args);

  CComboWnd* GetPopup() const { return popup_; }
  Size GetDropBoxSize() const { return drop_box_size_; }
  const std::wstring& GetDropBoxAttributes() const { return drop_box_attributes_; }
  bool IsPopupTop() const { return popup_top_; }

  // The closed combo shows the chosen element's text in the combo's own
  // "font", "textpadding" and "normaltextcolor" where the skin gives them,
  // the element's otherwise (the rows of a list often use a smaller font).
  std::wstring GetShownFont() const;
  // The rectangle the chosen text is drawn in; empty without a choice.
  Rect GetShownTextRect() const;
  // The chosen text's one-line size in the shown font; empty without a
  // choice or a window.
  Size GetShownTextExtent() const;

 private:
  // The chosen element when it is a list element with an owner.
  ListContainerElement* ShownElement() const;

  friend class CComboWnd;

  CComboWnd* popup_ = nullptr;  // not owned: the popup deletes itself
  std::unique_ptr<ListBox> list_;
  int32_t current_selection_ = -1;
  Size drop_box_size_{0, 150};
  std::wstring drop_box_attributes_;
  bool popup_top_ = false;
  std::wstring font_id_;
  std::wstring text_color_;
  Rect text_padding_;
  bool has_text_padding_ = false;
};

}  // namespace ui
