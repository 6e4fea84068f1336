// A list of callbacks waiting for one event, each removable through the
// closure handed out when it was added.
//
// The browser handler keeps the tasks that need a browser before it exists
// here (loading a URL, showing the developer tools) and runs them once the
// browser has been created. Callbacks run in the order they were added, so
// two URLs loaded before the browser exists end with the later one shown.
//
// Owned by its user; thread 0 only (adding, removing, taking). A remover holds
// only the list's weak flag, so calling it after the list is gone does
// nothing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "base/weak_callback.h"

namespace pux_comp {

// Removes one stored callback; nothing when the callback or its list is gone.
using UnregisterCallback = std::function<void()>;

template <typename Callback>
class UnregistedCallbackList : public virtual pbase::SupportWeakCallback {
 public:
  UnregistedCallbackList() = default;
  UnregistedCallbackList(const UnregistedCallbackList&) = delete;
  UnregistedCallbackList& operator=(const UnregistedCallbackList&) = delete;

  // Stores a shared copy of `callback` under an id no stored entry uses and
  // returns the remover of that entry.
  UnregisterCallback AddCallback(const Callback& callback) {
    uint32_t id = next_id_++;
    while (Find(id) != entries_.end())
      id = next_id_++;
    entries_.emplace_back(id, std::make_shared<Callback>(callback));
    return ToWeakCallback([this, id] { Remove(id); });
  }

  // Hands out every stored callback, oldest first, and empties the list, so
  // that callbacks added while the caller runs them wait for the next time.
  std::vector<std::shared_ptr<Callback>> TakeAll() {
    std::vector<std::shared_ptr<Callback>> taken;
    taken.reserve(entries_.size());
    for (auto& entry : entries_)
      taken.push_back(std::move(entry.second));
    entries_.clear();
    return taken;
  }

  void Clear() { entries_.clear(); }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

 private:
  using Entry = std::pair<uint32_t, std::shared_ptr<Callback>>;

  typename std::vector<Entry>::iterator Find(uint32_t id) {
    return std::find_if(entries_.begin(), entries_.end(),
                        [id](const Entry& entry) { return entry.first == id; });
  }

  void Remove(uint32_t id) {
    auto it = Find(id);
    if (it != entries_.end())
      entries_.erase(it);
  }

  // In adding order; a handful of entries at most, so a vector beats a map.
  std::vector<Entry> entries_;
  uint32_t next_id_ = 0;
};

}  // namespace pux_comp
