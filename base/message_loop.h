// The per-thread task loop. Any thread may hand it closures (immediate or
// delayed, nestable or not); it runs them on its own thread between the work
// of its message pump, which sleeps while nothing is due.
//
// Order: immediate tasks in posting order; delayed tasks by run time, then by
// arrival; non-nestable tasks never inside a nested run. A loop is made and
// destroyed on its thread and is that thread's current loop meanwhile. It owns
// its pump (shared) and its queues; tasks left at destruction are destroyed
// unrun. Other threads post through the loop's MessageLoopProxy, which stays
// safe to use after the loop is gone.
#pragma once

#include <stdint.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "base/critical_section.h"
#include "base/message_pump.h"
#include "base/pending_task.h"
#include "base/time_delta.h"
#include "base/win_message_pump.h"

namespace pbase {

class MessageLoopProxy;

class MessageLoop : public MessagePump::Delegate {
 public:
  enum Type { kDefaultLoop = 0, kUILoop = 1, kIOLoop = 2, kCustomLoop = 3 };

  // Told around every task the loop runs, on the loop's thread. An owner of
  // periodic work uses it to learn that something was handed to the thread
  // (a task may have made work for it) without wrapping every post.
  class TaskObserver {
   public:
    virtual void WillProcessTask() {}
    virtual void DidProcessTask() = 0;

   protected:
    virtual ~TaskObserver() = default;
  };

  struct RunState {
    int run_depth = 0;
    bool quit_received = false;
    WinMessagePump::Dispatcher* dispatcher = nullptr;
  };

  // A plain loop on a DefaultMessagePump, current for the calling thread.
  MessageLoop();
  ~MessageLoop() override;
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;

  // The calling thread's loop, or null.
  static MessageLoop* current();

  // Posting, from any thread that holds a live pointer (others use the
  // proxy). False only for an empty closure, which is dropped.
  bool PostTask(std::function<void()> task);
  bool PostDelayedTask(std::function<void()> task, TimeDelta delay);
  bool PostNonNestableTask(std::function<void()> task);
  bool PostNonNestableDelayedTask(std::function<void()> task, TimeDelta delay);

  // Runs the loop on its thread until Quit is called from inside this run.
  // Called from inside a task it is a nested run: tasks posted as nestable
  // run in it, non-nestable ones wait until the outermost run is idle.
  void Run(WinMessagePump::Dispatcher* dispatcher = nullptr);
  // Ends the innermost run once it has no immediate work left; delayed tasks
  // that are not yet due do not hold it back.
  void Quit();

  // On the loop's thread only. An observer is not owned and must be removed
  // before it dies; adding or removing one from inside a task is allowed.
  void AddTaskObserver(TaskObserver* observer);
  void RemoveTaskObserver(TaskObserver* observer);

  Type type() const { return type_; }
  int run_depth() const { return run_state_ ? run_state_->run_depth : 0; }
  bool os_modal() const { return os_modal_; }
  void set_os_modal(bool os_modal) { os_modal_ = os_modal; }
  const std::shared_ptr<MessageLoopProxy>& message_loop_proxy() const { return proxy_; }

  // Queues a prepared task; safe on any thread. Wakes the pump when the
  // incoming queue was empty.
  virtual bool AddToIncomingQueue(PendingTask task);

  // MessagePump::Delegate
  bool DoWork() override;
  bool DoDelayedWork(int64_t* next_run_time) override;
  bool DoIdleWork() override;

 protected:
  MessageLoop(Type type, std::shared_ptr<MessagePump> pump);

  // Runs the pump for the run state already pushed.
  void RunInternal();

  MessagePump* pump() const { return pump_.get(); }

 private:
  using TaskQueue = std::deque<PendingTask>;

  bool Post(std::function<void()> task, bool delayed, TimeDelta delay, bool nestable);
  void ReloadWorkQueue();
  void RunTask(PendingTask& task);
  // True when the task is now the first one due.
  bool AddToDelayedQueue(PendingTask task);
  PendingTask PopDelayedQueue();
  bool DeletePendingTasks();

  Type type_;
  RunState* run_state_ = nullptr;
  std::shared_ptr<MessagePump> pump_;
  bool os_modal_ = false;
  bool nestable_tasks_allowed_ = true;

  CriticalSection incoming_lock_;
  TaskQueue incoming_queue_;  // the only part other threads touch

  TaskQueue work_queue_;
  TaskQueue deferred_non_nestable_queue_;
  std::vector<PendingTask> delayed_queue_;  // a heap ordered by PendingTaskLater
  uint32_t next_sequence_num_ = 0;
  int64_t recent_time_ = 0;

  std::vector<TaskObserver*> task_observers_;

  std::shared_ptr<MessageLoopProxy> proxy_;
};

}  // namespace pbase
