// The lines HarfBuzz has shaped, kept so that a text is shaped once for its
// font: measuring, wrapping and drawing the same line in the same font find
// the glyphs shaped the first time, and a repaint of an unchanged window
// shapes nothing. Entries are keyed by everything the shape depends on (the
// font as GDI selected it, the spacing, the runs and the text: the caller
// builds the key) and bounded in bytes; the least recently used go first.
// Plain data; the shaper's one instance lives on the UI thread.
#pragma once

#include <stddef.h>

#include <list>
#include <string>
#include <unordered_map>
#include <utility>

#include "ui/render/shaped_line.h"

namespace ui {

class ShapeCache {
 public:
  explicit ShapeCache(size_t byte_limit) : byte_limit_(byte_limit) {}
  ShapeCache(const ShapeCache&) = delete;
  ShapeCache& operator=(const ShapeCache&) = delete;

  // The line kept under `key`, now the most recently used; null when none.
  // The pointer holds until the next Insert or Clear.
  const ShapedLine* Find(const std::string& key);

  // Keeps `line` under `key` (replacing what was there), then drops the
  // least recently used entries until the bytes fit the limit. An entry
  // larger than the whole limit is not kept.
  void Insert(std::string key, ShapedLine line);

  void Clear();

  size_t bytes() const { return bytes_; }
  size_t size() const { return entries_.size(); }

  // What an entry costs: its key, its glyphs and the bookkeeping around them.
  static size_t CostOf(const std::string& key, const ShapedLine& line);

 private:
  using Entry = std::pair<std::string, ShapedLine>;
  using List = std::list<Entry>;

  void Drop(List::iterator entry);

  const size_t byte_limit_;
  size_t bytes_ = 0;
  List entries_;  // most recently used first
  std::unordered_map<std::string, List::iterator> index_;
};

}  // namespace ui
