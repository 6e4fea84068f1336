// Modality by disabling the owner, counted per owner: every modal box over a
// window disables it on opening and gives one count back on closing; the
// owner is enabled again (and takes the keyboard focus) only when its last
// modal child has gone. A box opened over a window that another modal box
// already holds therefore leaves it disabled until that other box closes too.
//
// A process-wide table keyed by the owner's handle; thread 0 only (every
// launcher window lives there). A handle whose window has gone is dropped
// from the table when its count reaches 0, so the table never grows.
#pragma once

#include <windows.h>

class ModalOwners {
 public:
  // One more modal child over `owner`, which is disabled. Null does nothing.
  static void Acquire(HWND owner);
  // One modal child fewer; when none remain the owner is enabled and, with
  // `focus`, given the keyboard focus. True when this released the last
  // count. An owner never acquired is left alone.
  static bool Release(HWND owner, bool focus = true);
  // The modal children counted over `owner`.
  static int Count(HWND owner);
};
