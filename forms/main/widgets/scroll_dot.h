// One dot of the poster carousel ("main/scroll_dot.xml"): a list element
// holding the button "btn_dot". The main window shows the current poster's
// dot filled by selecting its element and disabling its dot, whose disabled
// image is the filled dot; it binds the dot itself with BindControls.
//
// Made and owned by the main window's dot list; the dot pointer is a plain
// cache into the element's subtree. Events raised: none of its own.
// Thread 0.
#pragma once

#include "ui/box/list_container_element.h"

namespace MainComponents {

class ScrollDot : public ui::ListContainerElement {
 public:
  // Binds "btn_dot"; null when the skin has none.
  void BindControls();
  ui::Control* GetDot() const { return dot_; }

 private:
  ui::Control* dot_ = nullptr;  // "btn_dot", in the subtree
};

}  // namespace MainComponents
