// The push button of the label family: a label (label.h) with its text
// centred on one line and 5 pixels of bottom padding, which takes the focus
// when keyboard-enabled and is activated by the mouse (button down and up
// inside it, see Control's events) or by Space and Return. Instantiated over
// Control (tag "Button") and over Box (tag "ButtonBox"); the check box and
// the option build on it.
//
// Skin attributes: the label's ("mouse", "keyboard" and "menu" of Control
// decide what reaches it). Events raised: click (41) from Activate; "menu"
// (23) for a context-menu request when "menu" is true. A mouse-disabled
// button hands its mouse events (14 to 24) to its parent.
//
// Thread 0 only.
#pragma once

#include "ui/control/label.h"

namespace ui {

template <typename B>
class ButtonTemplate : public LabelTemplate<B> {
 public:
  ButtonTemplate();

  bool CanTakeFocus() const override;
  void HandleEvent(EventArgs* args) override;
};

extern template class ButtonTemplate<Control>;
extern template class ButtonTemplate<Box>;

using Button = ButtonTemplate<Control>;
using ButtonBox = ButtonTemplate<Box>;

}  // namespace ui
