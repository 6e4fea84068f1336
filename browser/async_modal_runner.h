// One thread that shows one modal dialog (ModalWndBase) and then ends. The
// runner owns the dialog; when the dialog has closed the thread tells its
// delegate (the manager), which has thread 0 destroy the runner.
//
// Made, started and destroyed on thread 0; Run is the runner's own thread.
// Destroying a runner whose thread still shows the dialog posts WM_QUIT to
// that thread (which ends the dialog's modal loop), then waits for it.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>

#include "base/critical_section.h"
#include "base/scoped_win_handle.h"
#include "base/thread.h"
#include "browser/modal_wnd_base.h"

namespace pux_comp {

class AsyncModalRunner : public pbase::Thread {
 public:
  class Delegate {
   public:
    virtual ~Delegate() = default;
    // Runner thread, after the dialog has closed; the last thing it does.
    virtual void OnRunnerExiting(AsyncModalRunner* runner) = 0;
  };

  explicit AsyncModalRunner(Delegate* delegate);
  ~AsyncModalRunner() override;

  // Takes the dialog to show; a dialog held already is deleted.
  void SetWindow(std::unique_ptr<ModalWndBase> window);
  // Starts the thread and waits until it runs. True when it does.
  bool StartAndWait();

  // Thread 0: posts WM_QUIT to a running thread once; with `close_dialog`
  // (at exit, while the dialog may still be open) also asks the dialog to
  // close.
  void PostQuit(bool close_dialog);
  // Waits up to `ms` for the thread to end, answering the messages other
  // threads send to this one meanwhile; true when it has ended (or never
  // ran). Joins it then.
  bool WaitEnded(DWORD ms);

  // Thread 0: the delegate is not told any more (the manager is going).
  void ForgetDelegate();

  bool running() const { return running_; }
  bool quit_posted() const { return quit_posted_; }

 protected:
  void Run() override;

 private:
  bool running_ = false;
  bool quit_posted_ = false;
  // Guarded by delegate_lock_: the exit notice and ForgetDelegate never
  // overlap, so a manager that has gone is never called.
  pbase::CriticalSection delegate_lock_;
  Delegate* delegate_;
  pbase::ScopedWinHandle started_;
  std::unique_ptr<ModalWndBase> window_;
};

}  // namespace pux_comp
