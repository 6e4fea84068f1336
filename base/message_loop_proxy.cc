#include "base/message_loop_proxy.h"

#include "base/message_loop.h"

namespace pbase {

std::shared_ptr<MessageLoopProxy> MessageLoopProxy::Create(MessageLoop* loop) {
  return std::shared_ptr<MessageLoopProxy>(new MessageLoopProxy(loop),
                                           [](MessageLoopProxy* proxy) { proxy->OnDestruct(); });
}

MessageLoopProxy::MessageLoopProxy(MessageLoop* loop) : target_(loop) {}

MessageLoopProxy::~MessageLoopProxy() = default;

bool MessageLoopProxy::PostTask(std::function<void()> task) {
  AutoLock hold(lock_);
  return target_ && target_->PostTask(std::move(task));
}

bool MessageLoopProxy::PostDelayedTask(std::function<void()> task, TimeDelta delay) {
  AutoLock hold(lock_);
  if (!target_)
    return false;
  if (delay.ToMicroseconds() == 0)
    return target_->PostTask(std::move(task));
  return target_->PostDelayedTask(std::move(task), delay);
}

bool MessageLoopProxy::PostNonNestableTask(std::function<void()> task) {
  AutoLock hold(lock_);
  return target_ && target_->PostNonNestableTask(std::move(task));
}

bool MessageLoopProxy::PostNonNestableDelayedTask(std::function<void()> task, TimeDelta delay) {
  AutoLock hold(lock_);
  if (!target_)
    return false;
  if (delay.ToMicroseconds() == 0)
    return target_->PostNonNestableTask(std::move(task));
  return target_->PostNonNestableDelayedTask(std::move(task), delay);
}

bool MessageLoopProxy::BelongsToCurrentThread() {
  AutoLock hold(lock_);
  return target_ && target_ == MessageLoop::current();
}

void MessageLoopProxy::WillDestroyCurrentMessageLoop() {
  AutoLock hold(lock_);
  target_ = nullptr;
}

void MessageLoopProxy::OnDestruct() {
  // The loop keeps a reference for its whole life and detaches before it lets
  // go, so the last reference can only go once no loop is targeted: nothing is
  // left that would have to be released on the loop's thread.
  delete this;
}

}  // namespace pbase
