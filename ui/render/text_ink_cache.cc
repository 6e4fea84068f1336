/*
 * Keeps entries in a list, most recently used first, beside an index from key to list position,
 * and tracks their total cost so that Insert can drop from the tail until the limit holds. Find
 * also reorders the list, so a lookup changes state.
 */
#include "ui/render/text_ink_cache.h"

namespace ui {

size_t TextInkCache::CostOf(const std::string& key, const TextInk& ink) {
  // The key is held twice (list and index); a node of each and the vector.
  constexpr size_t kOverhead = 128;
  return 2 * key.size() + ink.pixels.size() * sizeof(uint32_t) + kOverhead;
}

const TextInk* TextInkCache::Find(const std::string& key) {
  auto found = index_.find(key);
  if (found == index_.end())
    return nullptr;
  // Splicing relinks the node without moving it, so the iterator in index_ and the returned
  // pointer stay valid.
  entries_.splice(entries_.begin(), entries_, found->second);
  return &found->second->second;
}

void TextInkCache::Insert(std::string key, TextInk ink) {
  auto found = index_.find(key);
  if (found != index_.end())
    Drop(found->second);
  const size_t cost = CostOf(key, ink);
  // The old entry is already gone here, so an oversized ink leaves the key absent instead of
  // stale.
  if (cost > byte_limit_)
    return;
  entries_.emplace_front(std::move(key), std::move(ink));
  index_.emplace(entries_.front().first, entries_.begin());
  bytes_ += cost;
  while (bytes_ > byte_limit_ && !entries_.empty())
    Drop(std::prev(entries_.end()));
}

void TextInkCache::Clear() {
  index_.clear();
  entries_.clear();
  bytes_ = 0;
}

void TextInkCache::Drop(List::iterator entry) {
  // The cost and the index lookup both need the entry's key, so the list node goes last.
  bytes_ -= CostOf(entry->first, entry->second);
  index_.erase(entry->first);
  entries_.erase(entry);
}

}  // namespace ui
