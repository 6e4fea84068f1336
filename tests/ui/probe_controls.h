// The controls hostile-layout tests have the builder make through its
// create-control callback ("Probe" a plain control, "ProbeBox" a vertical
// box), each followed by its weak flag, so a test can tell whether any of
// them outlived the tree it went into. Thread 0, like the controls.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/box/box.h"
#include "ui/control/control.h"

namespace test {

class ProbeControls {
 public:
  // A new control for the two probe tags, null for any other.
  ui::Control* Make(const std::wstring& tag) {
    ui::Control* control = nullptr;
    if (tag == L"Probe")
      control = new ui::Control();
    else if (tag == L"ProbeBox")
      control = new ui::VBox();
    if (control)
      made_.push_back(control->GetWeakFlag());
    return control;
  }

  size_t Made() const { return made_.size(); }
  size_t Alive() const {
    size_t alive = 0;
    for (const auto& flag : made_)
      alive += flag.expired() ? 0 : 1;
    return alive;
  }
  // Forgets the controls followed so far.
  void Clear() { made_.clear(); }

 private:
  std::vector<std::weak_ptr<pbase::WeakFlag>> made_;
};

}  // namespace test
