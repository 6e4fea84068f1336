// The thread-safe, shared handle through which any thread posts to a message
// loop. It outlives its loop: once the loop is destroyed every post returns
// false and the closure is destroyed unrun.
//
// Made by the loop and held by shared pointers (the loop keeps one, the thread
// registry hands out copies). Only the loop's constructor creates one.
#pragma once

#include <functional>
#include <memory>

#include "base/critical_section.h"
#include "base/time_delta.h"
#include "base/weak_callback.h"

namespace pbase {

class MessageLoop;

class MessageLoopProxy : public SupportWeakCallback {
 public:
  ~MessageLoopProxy() override;

  virtual bool PostTask(std::function<void()> task);
  // A delay of 0 posts as an immediate task.
  virtual bool PostDelayedTask(std::function<void()> task, TimeDelta delay);
  virtual bool PostNonNestableTask(std::function<void()> task);
  virtual bool PostNonNestableDelayedTask(std::function<void()> task, TimeDelta delay);
  // True on the thread whose loop this proxy targets, while that loop lives.
  virtual bool BelongsToCurrentThread();

 private:
  friend class MessageLoop;

  static std::shared_ptr<MessageLoopProxy> Create(MessageLoop* loop);
  explicit MessageLoopProxy(MessageLoop* loop);

  // Called by the loop's destructor: posts fail from here on.
  virtual void WillDestroyCurrentMessageLoop();
  // Called when the last shared reference goes.
  virtual void OnDestruct();

  CriticalSection lock_;
  MessageLoop* target_;
};

}  // namespace pbase
