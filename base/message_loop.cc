#include "base/message_loop.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "base/default_message_pump.h"
#include "base/message_loop_proxy.h"
#include "base/tick_clock.h"
#include "base/tls_slots.h"
#include "base/win_ui_message_pump.h"

namespace pbase {
namespace {

// Destroying a task may post new ones; tear-down gives up after this many
// rounds so a task that always re-posts cannot keep the loop alive.
constexpr int kMaxDeletePasses = 100;

}  // namespace

MessageLoop::MessageLoop() : MessageLoop(kDefaultLoop, std::make_shared<DefaultMessagePump>()) {}

MessageLoop::MessageLoop(Type type, std::shared_ptr<MessagePump> pump)
    : type_(type), pump_(std::move(pump)) {
  ::TlsSetValue(GetMessageLoopTlsSlot(), this);
  proxy_ = MessageLoopProxy::Create(this);
}

MessageLoop::~MessageLoop() {
  for (int pass = 0; pass < kMaxDeletePasses; ++pass) {
    DeletePendingTasks();
    ReloadWorkQueue();
    if (!DeletePendingTasks())
      break;
  }

  proxy_->WillDestroyCurrentMessageLoop();
  proxy_.reset();
  if (::TlsGetValue(GetMessageLoopTlsSlot()) == this)
    ::TlsSetValue(GetMessageLoopTlsSlot(), nullptr);

  // Whatever is still queued is destroyed unrun, a batch at a time, so that
  // tasks posted by dying tasks never land in a queue being destroyed.
  for (int round = 0;; ++round) {
    TaskQueue incoming;
    {
      AutoLock hold(incoming_lock_);
      incoming.swap(incoming_queue_);
    }
    TaskQueue work;
    work.swap(work_queue_);
    TaskQueue deferred;
    deferred.swap(deferred_non_nestable_queue_);
    std::vector<PendingTask> delayed;
    delayed.swap(delayed_queue_);
    if (incoming.empty() && work.empty() && deferred.empty() && delayed.empty())
      break;
    if (round == kMaxDeletePasses) {
      // Tasks that re-post for ever are left behind, neither run nor
      // destroyed, rather than keep this destructor going.
      new TaskQueue(std::move(incoming));
      new TaskQueue(std::move(work));
      new TaskQueue(std::move(deferred));
      new std::vector<PendingTask>(std::move(delayed));
      break;
    }
  }
}

// static
MessageLoop* MessageLoop::current() {
  return static_cast<MessageLoop*>(::TlsGetValue(GetMessageLoopTlsSlot()));
}

bool MessageLoop::PostTask(std::function<void()> task) {
  return Post(std::move(task), false, TimeDelta(), true);
}

bool MessageLoop::PostDelayedTask(std::function<void()> task, TimeDelta delay) {
  return Post(std::move(task), true, delay, true);
}

bool MessageLoop::PostNonNestableTask(std::function<void()> task) {
  return Post(std::move(task), false, TimeDelta(), false);
}

bool MessageLoop::PostNonNestableDelayedTask(std::function<void()> task, TimeDelta delay) {
  return Post(std::move(task), true, delay, false);
}

bool MessageLoop::Post(std::function<void()> task, bool delayed, TimeDelta delay, bool nestable) {
  if (!task)
    return false;
  int64_t run_time = 0;
  if (delayed)
    run_time = TickClockNow() + std::max<int64_t>(delay.ToMicroseconds(), 0);
  return AddToIncomingQueue(PendingTask(std::move(task), run_time, nestable));
}

bool MessageLoop::AddToIncomingQueue(PendingTask task) {
  std::shared_ptr<MessagePump> pump;
  bool was_empty = false;
  {
    AutoLock hold(incoming_lock_);
    was_empty = incoming_queue_.empty();
    incoming_queue_.push_back(std::move(task));
    pump = pump_;
  }
  // Waking is edge-triggered: the loop takes the whole queue at once, so the
  // first post after that finds it empty again.
  if (was_empty && pump)
    pump->ScheduleWork();
  return true;
}

void MessageLoop::Run(WinMessagePump::Dispatcher* dispatcher) {
  RunState state;
  state.run_depth = run_state_ ? run_state_->run_depth + 1 : 1;
  state.quit_received = false;
  state.dispatcher = dispatcher;
  RunState* previous = run_state_;
  run_state_ = &state;
  // A nested run started by a task must be able to run tasks itself.
  bool nestable_before = nestable_tasks_allowed_;
  nestable_tasks_allowed_ = true;
  RunInternal();
  nestable_tasks_allowed_ = nestable_before;
  run_state_ = previous;
}

void MessageLoop::RunInternal() {
  if (type_ == kUILoop && run_state_->dispatcher) {
    if (auto* ui_pump = dynamic_cast<WinUIMessagePump*>(pump_.get())) {
      ui_pump->RunWithDispatcher(this, run_state_->dispatcher);
      return;
    }
  }
  pump_->Run(this);
}

void MessageLoop::Quit() {
  if (run_state_)
    run_state_->quit_received = true;
}

void MessageLoop::ReloadWorkQueue() {
  if (!work_queue_.empty())
    return;
  AutoLock hold(incoming_lock_);
  work_queue_.swap(incoming_queue_);
}

void MessageLoop::AddTaskObserver(TaskObserver* observer) {
  if (observer && std::find(task_observers_.begin(), task_observers_.end(), observer) ==
                      task_observers_.end()) {
    task_observers_.push_back(observer);
  }
}

void MessageLoop::RemoveTaskObserver(TaskObserver* observer) {
  task_observers_.erase(std::remove(task_observers_.begin(), task_observers_.end(), observer),
                        task_observers_.end());
}

void MessageLoop::RunTask(PendingTask& task) {
  nestable_tasks_allowed_ = false;
  // Keep the closure alive even if the task touches the queues.
  std::function<void()> closure = std::move(task.closure);
  // By index: a call may add or remove observers (a removed one may then miss
  // this task's call, never get a call after its removal).
  for (size_t i = 0; i < task_observers_.size(); ++i)
    task_observers_[i]->WillProcessTask();
  closure();
  for (size_t i = 0; i < task_observers_.size(); ++i)
    task_observers_[i]->DidProcessTask();
  nestable_tasks_allowed_ = true;
}

bool MessageLoop::AddToDelayedQueue(PendingTask task) {
  int sequence_num = static_cast<int>(next_sequence_num_++);
  task.sequence_num = sequence_num;
  delayed_queue_.push_back(std::move(task));
  std::push_heap(delayed_queue_.begin(), delayed_queue_.end(), PendingTaskLater());
  return delayed_queue_.front().sequence_num == sequence_num;
}

PendingTask MessageLoop::PopDelayedQueue() {
  std::pop_heap(delayed_queue_.begin(), delayed_queue_.end(), PendingTaskLater());
  PendingTask task = std::move(delayed_queue_.back());
  delayed_queue_.pop_back();
  return task;
}

bool MessageLoop::DoWork() {
  if (!nestable_tasks_allowed_)
    return false;
  for (;;) {
    ReloadWorkQueue();
    if (work_queue_.empty())
      return false;
    while (!work_queue_.empty()) {
      PendingTask task = std::move(work_queue_.front());
      work_queue_.pop_front();
      if (task.delayed_run_time != 0) {
        int64_t run_time = task.delayed_run_time;
        if (AddToDelayedQueue(std::move(task)))
          pump_->ScheduleDelayedWork(run_time);
      } else if (task.nestable || run_depth() == 1) {
        RunTask(task);
        return true;
      } else {
        deferred_non_nestable_queue_.push_back(std::move(task));
      }
    }
  }
}

bool MessageLoop::DoDelayedWork(int64_t* next_run_time) {
  if (!nestable_tasks_allowed_ || delayed_queue_.empty()) {
    recent_time_ = 0;
    *next_run_time = 0;
    return false;
  }
  int64_t run_time = delayed_queue_.front().delayed_run_time;
  if (run_time > recent_time_) {
    recent_time_ = TickClockNow();
    if (run_time > recent_time_) {
      *next_run_time = run_time;
      return false;
    }
  }
  PendingTask task = PopDelayedQueue();
  if (!delayed_queue_.empty())
    *next_run_time = delayed_queue_.front().delayed_run_time;
  if (task.nestable || run_depth() == 1) {
    RunTask(task);
    return true;
  }
  deferred_non_nestable_queue_.push_back(std::move(task));
  return false;
}

bool MessageLoop::DoIdleWork() {
  if (run_depth() == 1 && !deferred_non_nestable_queue_.empty()) {
    PendingTask task = std::move(deferred_non_nestable_queue_.front());
    deferred_non_nestable_queue_.pop_front();
    RunTask(task);
    return true;
  }
  if (run_state_ && run_state_->quit_received)
    pump_->Quit();
  return false;
}

bool MessageLoop::DeletePendingTasks() {
  // Tasks are moved out of the queues before they die, since their
  // destruction may post to this loop again.
  while (!work_queue_.empty()) {
    PendingTask task = std::move(work_queue_.front());
    work_queue_.pop_front();
    if (task.delayed_run_time != 0)
      AddToDelayedQueue(std::move(task));
  }
  while (!deferred_non_nestable_queue_.empty()) {
    PendingTask task = std::move(deferred_non_nestable_queue_.front());
    deferred_non_nestable_queue_.pop_front();
  }
  bool had_delayed = !delayed_queue_.empty();
  while (!delayed_queue_.empty())
    PopDelayedQueue();
  return had_delayed;
}

}  // namespace pbase
