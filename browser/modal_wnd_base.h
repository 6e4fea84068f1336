// The base of a dialog that a system function shows modally, with a message
// loop of its own that blocks its thread until the dialog closes (the
// system's folder browser). Such a dialog is never shown on thread 0: the
// modal runner (async_modal_runner_manager.h) owns it and shows it on a
// thread of its own, so that thread 0 keeps running its loop and its tasks.
//
// Made on thread 0 by its opener and handed to the runner, which shows it
// once on the runner's thread and deletes it on thread 0 after that thread
// has left SyncShowModal. The dialog hands its result to thread 0 itself, as
// a posted task that owns copies of what it needs.
#pragma once

#include <windows.h>

class ModalWndBase {
 public:
  virtual ~ModalWndBase() = default;

  // Runner thread: shows the dialog modally and returns once it has closed.
  virtual void SyncShowModal() = 0;

  // Thread 0, at process exit, while SyncShowModal may still run on the
  // thread `thread_id`: asks the dialog to close. The runner also posts
  // WM_QUIT to that thread, which ends the system's modal loops; this is for
  // dialogs that would not notice it. The default closes every top-level
  // window of that thread.
  virtual void RequestCloseFromOtherThread(DWORD thread_id);
};
