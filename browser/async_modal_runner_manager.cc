#include "browser/async_modal_runner_manager.h"

#include <utility>

#include "base/thread_registry.h"

namespace pux_comp {

AsyncModalRunnerManager* AsyncModalRunnerManager::GetInstance() {
  // Never destroyed: the launcher's own clean-up ends its dialogs (CloseAll)
  // while thread 0 still runs. A static destructor would do that inside
  // exit(), where the C++ runtime's clean-up holds its locks and a dialog
  // thread still ending can deadlock with it.
  static AsyncModalRunnerManager* manager = new AsyncModalRunnerManager();
  return manager;
}

AsyncModalRunnerManager::AsyncModalRunnerManager() : weak_self_(GetWeakFlag()) {}

AsyncModalRunnerManager::~AsyncModalRunnerManager() {
  CloseAll();
  ReleaseWeakFlag();
}

size_t AsyncModalRunnerManager::CloseAll(DWORD bound_ms) {
  size_t abandoned = 0;
  std::list<std::shared_ptr<AsyncModalRunner>> taken;
  {
    pbase::AutoLock hold(lock_);
    taken.swap(runners_);
  }
  // First ask every open dialog to close, so the threads end side by side.
  for (auto& runner : taken) {
    runner->ForgetDelegate();
    runner->PostQuit(true);
  }
  // One bound for all of them together: each waits only for what is left.
  const ULONGLONG deadline = ::GetTickCount64() + bound_ms;
  for (auto& runner : taken) {
    const ULONGLONG now = ::GetTickCount64();
    const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
    if (!runner->WaitEnded(left)) {
      // Still inside a dialog that ignores every request: leave the thread
      // and what it uses to the process's end instead of waiting for ever.
      new std::shared_ptr<AsyncModalRunner>(runner);
      ++abandoned;
    }
  }
  return abandoned;
}

bool AsyncModalRunnerManager::RunModal(std::unique_ptr<ModalWndBase> window) {
  if (!window)
    return false;
  auto runner = std::make_shared<AsyncModalRunner>(this);
  {
    pbase::AutoLock hold(lock_);
    runners_.push_back(runner);
  }
  runner->SetWindow(std::move(window));
  return runner->StartAndWait();
}

void AsyncModalRunnerManager::OnRunnerExiting(AsyncModalRunner* runner) {
  pbase::ThreadRegistry::PostTask(0, pbase::WeakCallback<std::function<void()>>(
                                         weak_self_, [this, runner] { RemoveRunner(runner); }));
}

void AsyncModalRunnerManager::RemoveRunner(AsyncModalRunner* runner) {
  std::shared_ptr<AsyncModalRunner> last;
  {
    pbase::AutoLock hold(lock_);
    for (auto it = runners_.begin(); it != runners_.end(); ++it) {
      if (it->get() == runner) {
        last = std::move(*it);
        runners_.erase(it);
        break;
      }
    }
  }
  // Destroyed here, outside the lock: its thread has left Run by now or is
  // about to, and is joined.
  last.reset();
}

size_t AsyncModalRunnerManager::runner_count() const {
  pbase::AutoLock hold(lock_);
  return runners_.size();
}

}  // namespace pux_comp
