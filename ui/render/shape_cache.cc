/*
 * Keeps shaped lines in a list ordered by last use, with an index into its nodes; Insert evicts
 * from the back once the byte limit is passed.
 */
#include "ui/render/shape_cache.h"

namespace ui {

size_t ShapeCache::CostOf(const std::string& key, const ShapedLine& line) {
  // The key is held twice (list and index); a node of each and the vector.
  constexpr size_t kOverhead = 128;
  return 2 * key.size() + line.glyphs.size() * sizeof(ShapedGlyph) + kOverhead;
}

const ShapedLine* ShapeCache::Find(const std::string& key) {
  auto found = index_.find(key);
  if (found == index_.end())
    return nullptr;
  // Splicing relinks the node without copying, so the iterator in the index stays valid.
  entries_.splice(entries_.begin(), entries_, found->second);
  return &found->second->second;
}

void ShapeCache::Insert(std::string key, ShapedLine line) {
  auto found = index_.find(key);
  if (found != index_.end())
    Drop(found->second);
  // Measured before the moves below empty both arguments.
  const size_t cost = CostOf(key, line);
  if (cost > byte_limit_)
    return;
  entries_.emplace_front(std::move(key), std::move(line));
  index_.emplace(entries_.front().first, entries_.begin());
  bytes_ += cost;
  while (bytes_ > byte_limit_ && !entries_.empty())
    Drop(std::prev(entries_.end()));
}

void ShapeCache::Clear() {
  index_.clear();
  entries_.clear();
  bytes_ = 0;
}

void ShapeCache::Drop(List::iterator entry) {
  // Recomputed, so a kept entry must never change size.
  bytes_ -= CostOf(entry->first, entry->second);
  // The index goes first, as the key passed lives in the list node.
  index_.erase(entry->first);
  entries_.erase(entry);
}

}  // namespace ui
