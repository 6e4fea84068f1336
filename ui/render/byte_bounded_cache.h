// A cache of values under string keys, bounded in bytes: what the text path
// keeps between paints (shaped lines, drawn ink). Each entry costs its key
// (held by the list and the index), the bookkeeping around it and the bytes
// its value holds, `PayloadBytes(value)`, found beside the value's type.
// Finding an entry makes it the most recently used; past the bound the
// least recently used go first. Plain data, not thread-safe: each instance
// lives on the UI thread.
#pragma once

#include <stddef.h>

#include <iterator>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

namespace ui {

template <typename Value>
class ByteBoundedCache {
 public:
  explicit ByteBoundedCache(size_t byte_limit) : byte_limit_(byte_limit) {}
  ByteBoundedCache(const ByteBoundedCache&) = delete;
  ByteBoundedCache& operator=(const ByteBoundedCache&) = delete;

  // The value kept under `key`, now the most recently used; null when none.
  // The pointer holds until the next Insert or Clear.
  const Value* Find(const std::string& key) {
    auto found = index_.find(key);
    if (found == index_.end())
      return nullptr;
    entries_.splice(entries_.begin(), entries_, found->second);
    return &found->second->second;
  }

  // Keeps `value` under `key` (replacing what was there), then drops the
  // least recently used entries until the bytes fit the limit. An entry
  // larger than the whole limit is not kept.
  void Insert(std::string key, Value value) {
    auto found = index_.find(key);
    if (found != index_.end())
      Drop(found->second);
    const size_t cost = CostOf(key, value);
    if (cost > byte_limit_)
      return;
    entries_.emplace_front(std::move(key), std::move(value));
    index_.emplace(entries_.front().first, entries_.begin());
    bytes_ += cost;
    while (bytes_ > byte_limit_ && !entries_.empty())
      Drop(std::prev(entries_.end()));
  }

  void Clear() {
    index_.clear();
    entries_.clear();
    bytes_ = 0;
  }

  size_t bytes() const { return bytes_; }
  size_t size() const { return entries_.size(); }

  // What an entry costs: its key twice, a node of the list and of the
  // index, and its value's bytes.
  static size_t CostOf(const std::string& key, const Value& value) {
    constexpr size_t kOverhead = 128;
    return 2 * key.size() + PayloadBytes(value) + kOverhead;
  }

 private:
  using Entry = std::pair<std::string, Value>;
  using List = std::list<Entry>;

  void Drop(typename List::iterator entry) {
    bytes_ -= CostOf(entry->first, entry->second);
    index_.erase(entry->first);
    entries_.erase(entry);
  }

  const size_t byte_limit_;
  size_t bytes_ = 0;
  List entries_;  // most recently used first
  std::unordered_map<std::string, typename List::iterator> index_;
};

}  // namespace ui
