// One element of a list box: a box with the option behaviour (text, images
// and state colours of a selected and an unselected look, activation by
// click, Space) that knows its index in its list and reaches the list
// through IListOwner. Selection belongs to the list: activating an element
// asks its list to select it, and only the list unselects it. Tag
// "ListContainerElement".
//
// Defaults that differ from an option box: single-line, vertically centred,
// unclipped text with an end ellipsis (0x8124), and pointer input is not
// taken as a press ("receivepointer" off).
//
// Skin attributes: those of the option template over a box ("group",
// "selected", the selected images and colours, the label's and the box's).
// Events raised: "doubleclick" (22) on a double click, "return" (45) on
// Return, "menu" (23) on a context-menu request (the element is selected
// first), "select"/"unselect" (42/43) as the list selects it, and the
// button's click (41).
//
// The owner is not owned and is cleared when the element leaves its list.
// Thread 0 only.
#pragma once

#include <stdint.h>

#include "ui/box/box.h"
#include "ui/control/option.h"

namespace ui {

class IListOwner;

class ListContainerElement : public OptionTemplate<Box> {
 public:
  ListContainerElement();
  ~ListContainerElement() override;

  // Overrides of the option box
  void SetVisibleAnimated(bool visible) override;
  void HandleEvent(EventArgs* args) override;
  // Selecting asks the owner to select this element (when it is enabled);
  // anything else does nothing: an element is unselected only by its list.
  void SetSelected(bool selected, bool trigger = false) override;

  // Sends "doubleclick" when the element has a window.
  void InvokeDoubleClick();

  IListOwner* GetOwner() const { return owner_; }
  void SetOwner(IListOwner* owner) { owner_ = owner; }
  int32_t GetIndex() const { return index_; }
  void SetIndex(int32_t index) { index_ = index; }

  // The list drops or gives back the selected look without the element's
  // own selection path (no event, no group walk).
  void ClearSelectedFlag();
  void MarkSelectedFlag();

 private:
  int32_t index_ = -1;
  IListOwner* owner_ = nullptr;
};

}  // namespace ui
