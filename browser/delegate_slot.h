// Where the browser handler keeps its delegate (the browser control) so that
// the runtime's threads and thread 0 can share it safely.
//
// Thread 0 sets and clears the delegate; runtime threads either put a question
// to it directly (Call) or take a snapshot of it to post a notification to
// thread 0 (Snapshot, whose weak flag decides there whether the delegate
// still lives). Clearing or replacing the delegate waits until every direct
// call on the old one has returned, so a control being destroyed on thread 0
// is never entered from a runtime thread. A direct call must therefore never
// wait for thread 0.
//
// The weak flag is taken on thread 0 when the delegate is set: making a flag
// is not safe on a foreign thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "base/weak_callback.h"

namespace pux_comp {

template <typename Delegate>
class DelegateSlot {
 public:
  struct Snapshot {
    Delegate* delegate = nullptr;
    std::weak_ptr<pbase::WeakFlag> flag;
    explicit operator bool() const { return delegate != nullptr; }
  };

  DelegateSlot() = default;
  DelegateSlot(const DelegateSlot&) = delete;
  DelegateSlot& operator=(const DelegateSlot&) = delete;

  // Thread 0. Takes `delegate`'s weak flag, swaps it in and then waits for the
  // direct calls still running on the previous delegate.
  void Set(Delegate* delegate) {
    std::weak_ptr<pbase::WeakFlag> flag;
    if (delegate)
      flag = delegate->GetWeakFlag();
    std::unique_lock<std::mutex> lock(mutex_);
    if (delegate_ && !delegate)
      detached_ = true;
    if (delegate)
      detached_ = false;
    delegate_ = delegate;
    flag_ = std::move(flag);
    const uint64_t old_generation = generation_++;
    calls_done_.wait(lock, [&] { return calls_.upper_bound(old_generation) == calls_.begin(); });
  }

  // Any thread: the delegate and its weak flag as they are now.
  Snapshot Get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return Snapshot{delegate_, flag_};
  }

  bool HasDelegate() const { return Get().delegate != nullptr; }

  // True once a delegate was set and then cleared: its control is gone.
  bool Detached() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return detached_;
  }

  // Any thread: calls `question(delegate)` and returns its answer while a
  // delegate is set, else returns `fallback`. The delegate cannot be cleared
  // until the call has returned.
  template <typename Result, typename Question>
  Result Call(Result fallback, Question&& question) {
    Delegate* delegate = nullptr;
    uint64_t generation = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!delegate_)
        return fallback;
      delegate = delegate_;
      generation = generation_;
      ++calls_[generation];
    }
    struct Leave {
      DelegateSlot* slot;
      uint64_t generation;
      ~Leave() { slot->EndCall(generation); }
    } leave{this, generation};
    return question(delegate);
  }

  // Call for a question without an answer; true when a delegate was asked.
  template <typename Question>
  bool Run(Question&& question) {
    return Call(false, [&](Delegate* delegate) {
      question(delegate);
      return true;
    });
  }

 private:
  void EndCall(uint64_t generation) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = calls_.find(generation);
    if (--it->second == 0)
      calls_.erase(it);
    calls_done_.notify_all();
  }

  mutable std::mutex mutex_;
  std::condition_variable calls_done_;
  Delegate* delegate_ = nullptr;
  std::weak_ptr<pbase::WeakFlag> flag_;
  bool detached_ = false;
  // Direct calls running, by the generation of the delegate they entered; a
  // new generation begins with every Set.
  std::map<uint64_t, int> calls_;
  uint64_t generation_ = 0;
};

}  // namespace pux_comp
