/*
 * Keeps one locked map from ids to threads and posts work through it. Registration state is split:
 * the map holds the thread pointer, while the caller's thread-local record holds its id and a
 * count of registrations. Posting fetches the loop proxy under the lock and queues the task after
 * the lock is released. A repeated task posts its next run once the current one has ended.
 */
#include "base/thread_registry.h"

#include <utility>

#include "base/framework_thread.h"
#include "base/message_loop_proxy.h"

namespace pbase {

// static
ThreadRegistry& ThreadRegistry::GetInstance() {
  static ThreadRegistry registry;
  return registry;
}

// static
bool ThreadRegistry::RegisterThread(int id) {
  if (id < 0)
    return false;
  FrameworkThreadTlsData* tls = FrameworkThread::GetTlsData();
  if (!tls)
    return false;
  ThreadRegistry& registry = GetInstance();
  {
    AutoLock hold(registry.lock_);
    auto it = registry.threads_.find(id);
    if (it == registry.threads_.end())
      registry.threads_.emplace(id, tls->self);
    else if (it->second != tls->self)
      return false;
  }
  ++tls->managed;
  tls->managed_thread_id = id;
  return true;
}

// static
bool ThreadRegistry::UnregisterThread() {
  FrameworkThreadTlsData* tls = FrameworkThread::GetTlsData();
  if (!tls || tls->managed <= 0)
    return false;
  // Registered twice, the count goes 2, 1, 0: the first call returns here with the id still held,
  // the second frees it.
  if (--tls->managed > 0)
    return true;
  ThreadRegistry& registry = GetInstance();
  AutoLock hold(registry.lock_);
  auto it = registry.threads_.find(tls->managed_thread_id);
  if (it != registry.threads_.end() && it->second == tls->self)
    registry.threads_.erase(it);
  tls->managed_thread_id = -1;
  return true;
}

// static
int ThreadRegistry::CurrentManagedThreadId() {
  FrameworkThreadTlsData* tls = FrameworkThread::GetTlsData();
  return tls ? tls->managed_thread_id : -1;
}

// static
std::shared_ptr<MessageLoopProxy> ThreadRegistry::GetMessageLoopProxy(int id) {
  ThreadRegistry& registry = GetInstance();
  AutoLock hold(registry.lock_);
  auto it = registry.threads_.find(id);
  if (it == registry.threads_.end())
    return nullptr;
  // Read under the lock, which unregistering also takes, so the thread cannot leave the map during
  // this call.
  return it->second->message_loop_proxy();
}

// static
bool ThreadRegistry::PostTask(int id, Closure task) {
  std::shared_ptr<MessageLoopProxy> proxy = GetMessageLoopProxy(id);
  return proxy && proxy->PostTask(std::move(task));
}

// static
bool ThreadRegistry::PostDelayedTask(int id, Closure task, TimeDelta delay) {
  std::shared_ptr<MessageLoopProxy> proxy = GetMessageLoopProxy(id);
  return proxy && proxy->PostDelayedTask(std::move(task), delay);
}

// static
void ThreadRegistry::PostRepeatedTask(int id, const WeakClosure& task, TimeDelta delay, int times) {
  // A count of 0 (or any negative other than -1) leaves nothing to run;
  // counting it down would never reach 0 and repeat for ever.
  if (times == 0 || times < -1)
    return;
  // The closure holds a copy of the weak callback, so a queued run does not keep the owner alive.
  PostDelayedTask(
      id, [id, task, delay, times]() { RunRepeatedly(id, task, delay, times); }, delay);
}

// static
void ThreadRegistry::RunRepeatedly(int id, const WeakClosure& task, TimeDelta delay, int times) {
  if (task.Expired())
    return;
  task();
  // The owner may have been destroyed by the run itself.
  if (task.Expired())
    return;
  // Starting from 3, the count goes 2, 1, 0 after successive runs and posting stops at 0; -1 is
  // left as it is.
  if (times != -1)
    --times;
  if (times != 0)
    PostRepeatedTask(id, task, delay, times);
}

}  // namespace pbase
