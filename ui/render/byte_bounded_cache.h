// A cache of values under string keys, bounded in bytes: what the text path
// keeps between paints (shaped lines, drawn ink). The bytes counted are
// what the heap gives for it: each entry's node in the list and in the
// index, its key's characters (held by both), and the blocks its value
// holds, `PayloadBytes(value)`, found beside the value's type; and the
// index's bucket array. Every block is counted as the heap hands it out
// (HeapBlockBytes), so the bound holds for the memory the process uses.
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

// What the heap takes for an allocation of `bytes`: the block rounded up
// to the heap's granularity with the block's header (16 and 16 bytes in a
// 64-bit process's heap). Nothing for nothing.
constexpr size_t HeapBlockBytes(size_t bytes) {
  constexpr size_t kGranularity = 2 * sizeof(void*);
  constexpr size_t kHeader = 2 * sizeof(void*);
  return bytes == 0 ? 0 : (bytes + kGranularity - 1) / kGranularity * kGranularity + kHeader;
}

// The heap a vector's elements take: its capacity, not its size.
template <typename Vector>
size_t VectorHeapBytes(const Vector& vector) {
  return HeapBlockBytes(vector.capacity() * sizeof(typename Vector::value_type));
}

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
    // The key's spare room would be held as long as the entry (and the
    // cost counts none).
    key.shrink_to_fit();
    entries_.emplace_front(std::move(key), std::move(value));
    index_.emplace(entries_.front().first, entries_.begin());
    entry_bytes_ += cost;
    while (bytes() > byte_limit_ && !entries_.empty())
      Drop(std::prev(entries_.end()));
  }

  // Drops every entry and gives the index's buckets back too.
  void Clear() {
    index_ = Index();
    entries_.clear();
    entry_bytes_ = 0;
  }

  // The heap the cache holds: its entries and the index's buckets.
  size_t bytes() const { return entry_bytes_ + BucketBytes(); }
  size_t size() const { return entries_.size(); }

 private:
  using Entry = std::pair<std::string, Value>;
  using List = std::list<Entry>;
  using Index = std::unordered_map<std::string, typename List::iterator>;

 public:
  // The heap an entry of `key` and `value` takes: a list node around it
  // (two links and the entry), an index node (a link, the key's copy, the
  // list position and the key's hash, which the index keeps beside string
  // keys), the characters of both keys (each exactly as long as the key,
  // unless short enough to sit inside the string itself), and the value's
  // blocks.
  static size_t CostOf(const std::string& key, const Value& value) {
    constexpr size_t kListNode = 2 * sizeof(void*) + sizeof(Entry);
    constexpr size_t kIndexNode =
        sizeof(void*) + sizeof(typename Index::value_type) + sizeof(size_t);
    const size_t characters =
        key.size() > std::string().capacity() ? HeapBlockBytes(key.size() + 1) : 0;
    return HeapBlockBytes(kListNode) + HeapBlockBytes(kIndexNode) + 2 * characters +
           PayloadBytes(value);
  }

 private:
  // The index's bucket array: a pointer per bucket, held on the heap once
  // there is more than the one the index keeps inside itself.
  size_t BucketBytes() const {
    const size_t buckets = index_.bucket_count();
    return buckets > 1 ? HeapBlockBytes(buckets * sizeof(void*)) : 0;
  }

  void Drop(typename List::iterator entry) {
    entry_bytes_ -= CostOf(entry->first, entry->second);
    index_.erase(entry->first);
    entries_.erase(entry);
  }

  const size_t byte_limit_;
  size_t entry_bytes_ = 0;
  List entries_;  // most recently used first
  Index index_;
};

}  // namespace ui
