// Finding a named control inside an element built from a skin, before (or
// without) the element having a window. Thread 0.
#pragma once

#include <string>

#include "ui/box/box.h"

namespace MainComponents {

// The first control named `name` (any letter case) in `box`'s subtree, or
// null.
ui::Control* FindInBox(ui::Box* box, const std::wstring& name);

// The same, of type T, or null when the control is missing or of another
// type.
template <typename T>
T* FindInBoxAs(ui::Box* box, const std::wstring& name) {
  return dynamic_cast<T*>(FindInBox(box, name));
}

}  // namespace MainComponents
