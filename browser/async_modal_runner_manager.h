// Shows modal system dialogs (ModalWndBase) each on a thread of its own, so
// that thread 0 keeps running its loop and its tasks while a dialog is open.
// Thread 0 blocks in RunModal only until the runner's thread has started.
//
// One instance per process (GetInstance), never destroyed: the launcher's
// clean-up on thread 0 ends its dialogs (CloseAll) before the process exits,
// never a static destructor. Tests make their own. It owns every runner still listed, each runner owns its
// dialog. RunModal and RemoveRunner run on thread 0, OnRunnerExiting on a
// runner's thread, which only posts the runner's removal to thread 0 (a weak
// callback that lapses once the manager has gone).
//
// At exit the manager asks every dialog still open to close (WM_QUIT to its
// thread and a close request to the dialog) and waits one bounded time for
// all their threads together: a dialog that does not close in time is
// abandoned with its runner rather than holding the process up.
#pragma once

#include <windows.h>

#include <list>
#include <memory>

#include "base/critical_section.h"
#include "base/weak_callback.h"
#include "browser/async_modal_runner.h"
#include "browser/modal_wnd_base.h"

namespace pux_comp {

class AsyncModalRunnerManager : public AsyncModalRunner::Delegate,
                                public pbase::SupportWeakCallback {
 public:
  // How long the exit waits for all the dialogs still open together. The
  // system's folder browser ends within a few tens of milliseconds of its
  // close request; this leaves room for a loaded machine within the two
  // seconds a player waits for the launcher to end.
  static constexpr DWORD kExitJoinMs = 1000;

  static AsyncModalRunnerManager* GetInstance();

  AsyncModalRunnerManager();
  ~AsyncModalRunnerManager() override;
  AsyncModalRunnerManager(const AsyncModalRunnerManager&) = delete;
  AsyncModalRunnerManager& operator=(const AsyncModalRunnerManager&) = delete;

  // Thread 0: shows `window` on a new runner thread, which owns it from now
  // on. True when the thread has started to show it; false for no window or
  // a thread that could not be started (the window is then deleted with its
  // runner, at the latest when the manager goes).
  bool RunModal(std::unique_ptr<ModalWndBase> window);

  // Runner thread: posts the runner's removal to thread 0.
  void OnRunnerExiting(AsyncModalRunner* runner) override;
  // Thread 0: unlists the runner and destroys it (outside the lock).
  void RemoveRunner(AsyncModalRunner* runner);

  // The exit's work (also the destructor's): asks every listed dialog to
  // close and joins its thread, all of them within `bound_ms` together.
  // Returns how many runners it had to abandon. The list is empty
  // afterwards.
  size_t CloseAll(DWORD bound_ms = kExitJoinMs);

  // The runners listed (started and not yet removed).
  size_t runner_count() const;

 private:
  mutable pbase::CriticalSection lock_;
  std::list<std::shared_ptr<AsyncModalRunner>> runners_;
  // Taken on thread 0 at construction, so runner threads only copy it.
  std::weak_ptr<pbase::WeakFlag> weak_self_;
};

}  // namespace pux_comp
