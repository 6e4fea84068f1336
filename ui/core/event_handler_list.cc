/*
 * Stores callbacks in order and runs them until one returns false.
 */
#include "ui/core/event_handler_list.h"

#include <utility>

namespace ui {

void EventHandlerList::Add(EventCallback callback) {
  if (callback)
    callbacks_.push_back(std::move(callback));
}

bool EventHandlerList::Invoke(EventArgs* args) const {
  // A callback must not Add to this list: growth would invalidate the running loop.
  for (const EventCallback& callback : callbacks_) {
    if (!callback(args))
      return false;
  }
  return true;
}

}  // namespace ui
