/*
 * Looks the dot up once, after the skin has filled the element.
 */
#include "forms/main/widgets/scroll_dot.h"

#include "forms/main/widgets/find_in_box.h"

namespace MainComponents {

void ScrollDot::BindControls() {
  dot_ = FindInBox(this, L"btn_dot");
}

}  // namespace MainComponents
