/*
 * Posts WM_CLOSE to a thread's windows, so the caller never waits on that thread.
 */
#include "browser/modal_wnd_base.h"

namespace {

BOOL CALLBACK PostClose(HWND window, LPARAM) {
  ::PostMessageW(window, WM_CLOSE, 0, 0);
  return TRUE;
}

}  // namespace

void ModalWndBase::RequestCloseFromOtherThread(DWORD thread_id) {
  if (thread_id != 0)
    ::EnumThreadWindows(thread_id, &PostClose, 0);
}
