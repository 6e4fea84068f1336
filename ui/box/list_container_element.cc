/*
 * Turns input on one element into events and into requests to its list. Selecting goes out through
 * the owner's SelectItem with the stored index, and the list answers through the option template's
 * SetSelected, not the override here, which would ask the list again.
 */
#include "ui/box/list_container_element.h"

#include <windows.h>

#include <memory>

#include "ui/box/list_box.h"
#include "ui/core/event_type.h"
#include "ui/core/window.h"

namespace ui {

ListContainerElement::ListContainerElement() {
  SetTextStyle(DT_SINGLELINE | DT_VCENTER | DT_NOCLIP | DT_END_ELLIPSIS);
  // A pen or finger on an element scrolls its list; it is no press.
  SetReceivePointer(false);
}

ListContainerElement::~ListContainerElement() = default;

// Changes the flag alone; the caller repaints.
void ListContainerElement::ClearSelectedFlag() {
  selected_ = false;
}

void ListContainerElement::MarkSelectedFlag() {
  selected_ = true;
}

void ListContainerElement::SetSelected(bool selected, bool trigger) {
  if (!IsEnabled() || !selected || owner_ == nullptr)
    return;
  owner_->SelectItem(index_, false, trigger);
}

// Hiding the selected element also clears the list's selection; the flag goes first, so the
// element is unselected even without an owner.
void ListContainerElement::SetVisibleAnimated(bool visible) {
  std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
  OptionTemplate<Box>::SetVisibleAnimated(visible);
  if (alive.expired() || IsVisible() || !IsSelected())
    return;
  ClearSelectedFlag();
  if (owner_ != nullptr)
    owner_->SelectItem(-1, false, true);
}

void ListContainerElement::InvokeDoubleClick() {
  if (window_ != nullptr)
    SendEvent(kEvDoubleClick, 0, 0, 0, window_->GetLastMousePos());
}

void ListContainerElement::HandleEvent(EventArgs* args) {
  const EventType type = args->type;
  if (!IsMouseEnabled() && IsMouseEventType(type)) {
    if (owner_ != nullptr)
      owner_->DispatchEvent(args);
    else
      Control::HandleEvent(args);
    return;
  }
  if (type == kEvInnerDoubleClick) {
    if (CanActivate())
      InvokeDoubleClick();
    return;
  }
  // An enabled element uses up Return even when it cannot activate; other keys go on to the option
  // template.
  if (type == kEvKeyDown && IsEnabled() && args->key == VK_RETURN) {
    if (CanActivate() && window_ != nullptr)
      SendEvent(kEvReturn, 0, 0, 0, window_->GetLastMousePos());
    return;
  }
  if (type == kEvInnerMenu && IsEnabled()) {
    // Selecting and "menu" both run handlers that may delete the element, so the flag is tested
    // after each.
    std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
    SetSelected(true, true);
    if (alive.expired())
      return;
    if (window_ != nullptr)
      SendEvent(kEvMenu, 0, 0, 0, window_->GetLastMousePos());
    if (!alive.expired())
      Invalidate();
    return;
  }
  OptionTemplate<Box>::HandleEvent(args);
}

}  // namespace ui
