/*
 * Looks a control up by running the window's name matcher over the box, on a local copy of the
 * name.
 */
#include "forms/main/widgets/find_in_box.h"

#include "ui/core/window.h"

namespace MainComponents {

ui::Control* FindInBox(ui::Box* box, const std::wstring& name) {
  if (box == nullptr || name.empty())
    return nullptr;
  std::wstring wanted = name;
  return box->FindControl(&ui::Window::MatchControlName, &wanted, 0);
}

}  // namespace MainComponents
