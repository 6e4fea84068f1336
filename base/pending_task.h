// One closure queued on a message loop, with when and how it may run.
//
// Owned by the queue that holds it; destroying it destroys the closure unrun.
#pragma once

#include <stdint.h>

#include <functional>

namespace pbase {

struct PendingTask {
  PendingTask() = default;
  PendingTask(std::function<void()> task, int64_t run_time, bool nestable)
      : delayed_run_time(run_time), nestable(nestable), closure(std::move(task)) {}

  // Loop-clock microseconds; 0 = as soon as possible.
  int64_t delayed_run_time = 0;
  // Given by the loop when the task enters its delayed queue; breaks ties
  // between equal run times in favour of the earlier arrival.
  int sequence_num = 0;
  // False: never run inside a nested run of the loop.
  bool nestable = true;
  std::function<void()> closure;
};

// Orders a max-heap so that its top is the task due first.
struct PendingTaskLater {
  bool operator()(const PendingTask& a, const PendingTask& b) const {
    if (a.delayed_run_time != b.delayed_run_time)
      return a.delayed_run_time > b.delayed_run_time;
    // Sequence numbers wrap after 2^32 delayed tasks; compare by difference.
    uint32_t difference =
        static_cast<uint32_t>(a.sequence_num) - static_cast<uint32_t>(b.sequence_num);
    return static_cast<int32_t>(difference) > 0;
  }
};

}  // namespace pbase
