// What the skin builds of one window have spent of the bounds in
// skin_limits.h: elements, controls, includes, bindings and the bytes of
// markup built from. A window's own skin and every child box that loads a file
// into it later, at any depth and at any time, spend from the window's one
// budget, so child boxes that each load further child boxes cannot multiply
// what one window may hold. A build that belongs to no window (a layout
// built alone, a row built before it joins a window) has a budget of its own
// for that build.
//
// A child box load that would pass the budget is undone (its controls go,
// what it spent comes back) and the window takes no further child box loads:
// the window keeps everything else and stays usable.
//
// The budgets live here, one per living window, found by the window and
// forgotten with it (a new window at the same address starts afresh); the
// markup builder and the window base spend from them. Thread 0 only.
#pragma once

#include <stdint.h>

namespace ui {

class Window;

struct BuildBudget {
  int elements = 0;
  int controls = 0;
  int includes = 0;
  int bindings = 0;
  // Bytes of markup built from, each build of a file counting its bytes.
  uint64_t markup_bytes = 0;
  // A child box load passed the budget: later ones are refused unmade.
  bool child_loads_refused = false;

  // What the counters held before a piece that may be undone.
  struct Spent {
    int elements;
    int controls;
    int includes;
    int bindings;
    uint64_t markup_bytes;
  };
  Spent spent() const { return Spent{elements, controls, includes, bindings, markup_bytes}; }
  void GiveBack(const Spent& before) {
    elements = before.elements;
    controls = before.controls;
    includes = before.includes;
    bindings = before.bindings;
    markup_bytes = before.markup_bytes;
  }
};

// The budget of `window`, untouched when the window has built nothing yet.
BuildBudget& BudgetOf(Window* window);
// Starts `window`'s budget afresh: its tree is built again from nothing.
void ResetBudgetOf(Window* window);

}  // namespace ui
