// The process-wide map from small thread ids to running framework threads, and
// the posting of closures to a thread by its id.
//
// Id 0 is the UI thread, id 1 the worker. A framework thread registers itself
// (in Init) and unregisters itself (in Cleanup, before its loop is destroyed),
// so a registered id always has a live loop. The registry holds raw pointers
// only; every operation is static and safe on any thread.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "base/critical_section.h"
#include "base/time_delta.h"
#include "base/weak_callback.h"

namespace pbase {

class FrameworkThread;
class MessageLoopProxy;

class ThreadRegistry {
 public:
  using Closure = std::function<void()>;
  using WeakClosure = WeakCallback<std::function<void()>>;

  static ThreadRegistry& GetInstance();

  // Registers the calling framework thread under `id`. False for a negative
  // id, on a thread this library did not start, and when another thread holds
  // the id. Registering the held id again counts: it then takes as many
  // UnregisterThread calls.
  static bool RegisterThread(int id);
  // Undoes one RegisterThread of the calling thread; the id is freed with the
  // last one. False when the thread is not registered.
  static bool UnregisterThread();
  // The calling thread's registered id, or -1.
  static int CurrentManagedThreadId();

  // The loop proxy of `id`, or empty when the id is not registered.
  static std::shared_ptr<MessageLoopProxy> GetMessageLoopProxy(int id);

  // Queue `task` on the thread `id`. False, with the task destroyed unrun,
  // when no such thread (or loop) exists.
  static bool PostTask(int id, Closure task);
  // A delay of 0 posts immediately.
  static bool PostDelayedTask(int id, Closure task, TimeDelta delay);

  // Runs `task` on `id` one `delay` after posting, then again one `delay`
  // after each run has ended, `times` times in all (-1: for ever). The runs
  // stop once the task's owner is gone.
  static void PostRepeatedTask(int id, const WeakClosure& task, TimeDelta delay, int times = -1);

  ThreadRegistry(const ThreadRegistry&) = delete;
  ThreadRegistry& operator=(const ThreadRegistry&) = delete;

 private:
  ThreadRegistry() = default;
  ~ThreadRegistry() = default;

  static void RunRepeatedly(int id, const WeakClosure& task, TimeDelta delay, int times);

  CriticalSection lock_;
  std::map<int, FrameworkThread*> threads_;
};

}  // namespace pbase
