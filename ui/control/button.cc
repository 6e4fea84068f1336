// The button template's behaviour, instantiated here for its two bases.
#include "ui/control/button.h"

#include <windows.h>

#include "ui/control/label_format.h"
#include "ui/core/window.h"

namespace ui {

template <typename B>
ButtonTemplate<B>::ButtonTemplate() {
  this->text_style_ = kButtonTextStyle;
  this->SetTextPadding(Rect(0, 0, 0, 5), true);
}

template <typename B>
bool ButtonTemplate<B>::CanTakeFocus() const {
  return this->IsKeyboardEnabled() && this->IsEnabled();
}

template <typename B>
void ButtonTemplate<B>::HandleEvent(EventArgs* args) {
  const EventType type = args->type;
  if (!this->IsMouseEnabled() && type >= kEvMouseMove && type <= kEvScrollWheel) {
    if (Box* parent = this->GetParent())
      parent->DispatchEvent(args);
    else
      B::HandleEvent(args);
    return;
  }
  if (type == kEvKeyDown && this->IsKeyboardEnabled() &&
      (args->key == VK_SPACE || args->key == VK_RETURN)) {
    this->Activate();
    return;
  }
  if (type == kEvInnerMenu) {
    // A button keeps its context menu to itself: without "menu" the request
    // ends here.
    if (this->IsContextMenuUsed()) {
      const Point point = this->window_ ? this->window_->GetLastMousePos() : Point();
      this->SendEvent(kEvMenu, args->wparam, args->lparam, 0, point);
    }
    return;
  }
  B::HandleEvent(args);
}

template class ButtonTemplate<Control>;
template class ButtonTemplate<Box>;

}  // namespace ui
