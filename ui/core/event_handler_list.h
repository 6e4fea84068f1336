// The callbacks a control runs for one event type, in the order they were
// attached. Controls keep one list per event type; the list never holds an
// empty callback.
//
// A plain value owned by its control; thread 0 only, like the controls.
#pragma once

#include <functional>
#include <vector>

namespace ui {

struct EventArgs;

using EventCallback = std::function<bool(EventArgs*)>;

class EventHandlerList {
 public:
  // Empty callbacks are not added.
  void Add(EventCallback callback);
  bool empty() const { return callbacks_.empty(); }
  size_t size() const { return callbacks_.size(); }

  // Runs the callbacks in order with the same arguments; the first one that
  // returns false stops the walk and makes the result false. True for an
  // empty list.
  bool Invoke(EventArgs* args) const;

 private:
  std::vector<EventCallback> callbacks_;
};

}  // namespace ui
