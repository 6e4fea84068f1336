// Which WM_NOTIFY a window may read. The message's lParam is a pointer into
// the sender's memory that the system passes on as a bare number: any
// process can send or post one with any value, and reading it as a header
// would read whatever lies there, or fault. A window reads only a
// notification sent on its own thread whose whole record lies in readable
// memory (the header, then as much as a receiver reads for its code) and
// names the window itself or one of its child windows as its sender (a
// windowless rich edit announces its links from its host window).
//
// Plain checks, no state; the window's thread.
#pragma once

#include <windows.h>

#include <richedit.h>

#include <stddef.h>

namespace ui {

// The bytes a receiver reads from the record of a notification of `code`:
// the rich edit's own structures for its codes (the text host passes them
// on from the text services), the header alone for any other code.
constexpr size_t NotificationRecordSize(UINT code) {
  switch (code) {
    case EN_MSGFILTER:
      return sizeof(MSGFILTER);
    case EN_REQUESTRESIZE:
      return sizeof(REQRESIZE);
    case EN_SELCHANGE:
      return sizeof(SELCHANGE);
    case EN_DROPFILES:
      return sizeof(ENDROPFILES);
    case EN_PROTECTED:
      return sizeof(ENPROTECTED);
    case EN_CORRECTTEXT:
      return sizeof(ENCORRECTTEXT);
    case EN_SAVECLIPBOARD:
      return sizeof(ENSAVECLIPBOARD);
    case EN_OLEOPFAILED:
      return sizeof(ENOLEOPFAILED);
    case EN_OBJECTPOSITIONS:
      return sizeof(OBJECTPOSITIONS);
    case EN_LINK:
      return sizeof(ENLINK);
    default:
      return sizeof(NMHDR);
  }
}

// The header `lparam` of a WM_NOTIFY that `window` received, when it is one
// the window may read (above); null for any other.
const NMHDR* OwnNotification(HWND window, LPARAM lparam);

}  // namespace ui
