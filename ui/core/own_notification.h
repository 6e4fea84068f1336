// Which WM_NOTIFY a window may read. The message's lParam is a pointer into
// the sender's memory that the system passes on as a bare number: any
// process can send or post one with any value, and reading it as a header
// would read whatever lies there, or fault. A window reads only a
// notification sent on its own thread, whose header lies in readable memory
// and names the window itself or one of its child windows as its sender
// (a windowless rich edit announces its links from its host window).
//
// Plain checks, no state; the window's thread.
#pragma once

#include <windows.h>

namespace ui {

// The header `lparam` of a WM_NOTIFY that `window` received, when it is one
// the window may read (above); null for any other.
const NMHDR* OwnNotification(HWND window, LPARAM lparam);

}  // namespace ui
