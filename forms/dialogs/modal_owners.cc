/*
 * Keeps one map from window handle to modal count; a handle is in it exactly while its count is
 * above 0, so Acquire and Release must pair.
 */
#include "forms/dialogs/modal_owners.h"

#include <map>

namespace {

std::map<HWND, int>& Counts() {
  static std::map<HWND, int> counts;
  return counts;
}

}  // namespace

void ModalOwners::Acquire(HWND owner) {
  if (!owner)
    return;
  ++Counts()[owner];
  ::EnableWindow(owner, FALSE);
}

bool ModalOwners::Release(HWND owner, bool focus) {
  auto found = Counts().find(owner);
  if (!owner || found == Counts().end())
    return false;
  // Two boxes: the first Release makes 2 into 1 and stops here.
  if (--found->second > 0)
    return false;
  Counts().erase(found);
  if (::IsWindow(owner)) {
    ::EnableWindow(owner, TRUE);
    if (focus)
      ::SetFocus(owner);
  }
  return true;
}

int ModalOwners::Count(HWND owner) {
  auto found = Counts().find(owner);
  return found == Counts().end() ? 0 : found->second;
}
