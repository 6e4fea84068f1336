#include "ui/core/build_budget.h"

#include <map>
#include <memory>

#include "ui/core/window.h"

namespace ui {

namespace {

struct Entry {
  // The window's weak flag: once it has expired, the address may belong to
  // another window.
  std::weak_ptr<pbase::WeakFlag> alive;
  BuildBudget budget;
};

std::map<const Window*, Entry>& Budgets() {
  static std::map<const Window*, Entry> budgets;
  return budgets;
}

}  // namespace

BuildBudget& BudgetOf(Window* window) {
  auto& budgets = Budgets();
  // Forget the budgets of windows that have gone.
  for (auto it = budgets.begin(); it != budgets.end();) {
    if (it->second.alive.expired())
      it = budgets.erase(it);
    else
      ++it;
  }
  Entry& entry = budgets[window];
  const std::weak_ptr<pbase::WeakFlag> flag = window->GetWeakFlag();
  if (entry.alive.owner_before(flag) || flag.owner_before(entry.alive)) {
    entry.alive = flag;
    entry.budget = BuildBudget();
  }
  return entry.budget;
}

void ResetBudgetOf(Window* window) {
  BudgetOf(window) = BuildBudget();
}

}  // namespace ui
