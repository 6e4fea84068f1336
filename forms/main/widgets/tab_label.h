// One news tab header ("main/tab_label.xml"): a list element with the
// category name "tab_name" over the underline "tab_line". The name takes no
// mouse itself, so the whole element lights it up: entering the element
// shows the name in its hot colour, leaving an unselected element puts it
// back (a selected tab keeps it lit).
//
// Made and owned by the main window's tab-label list, which builds the skin,
// inserts the element, calls InitControls and then sets the name's text and
// handles presses and selection itself. The control pointers are plain
// caches into the subtree; the handlers are bound to the element's weak
// flag. Events raised: none of its own. Thread 0.
#pragma once

#include "ui/box/list_container_element.h"
#include "ui/control/label.h"

namespace MainComponents {

class TabLabel : public ui::ListContainerElement {
 public:
  void InitControls();

  ui::Label* GetNameLabel() const { return name_; }
  ui::Control* GetLine() const { return line_; }

 private:
  ui::Label* name_ = nullptr;    // "tab_name"
  ui::Control* line_ = nullptr;  // "tab_line"
};

}  // namespace MainComponents
