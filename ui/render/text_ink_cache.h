// The ink of texts drawn through GDI (gdi_text.h), kept so that a repaint of
// an unchanged window lays out and draws no text again: the premultiplied
// pixels a text left in its scratch are blended once more. Entries are keyed
// by everything the ink depends on (the font as GDI selected it, the text,
// its colour, flags, rectangle and the part of it that was drawn: the caller
// builds the key) and bounded in bytes; the least recently used go first.
// Plain data; the one instance lives on the UI thread.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ui {

// A text's ink over the part of the target it was drawn in: `width` x
// `height` premultiplied 0xAARRGGBB pixels, rows top-down; `any` is false
// when no pixel took ink (nothing is blended then).
struct TextInk {
  int32_t width = 0;
  int32_t height = 0;
  bool any = false;
  std::vector<uint32_t> pixels;
};

class TextInkCache {
 public:
  explicit TextInkCache(size_t byte_limit) : byte_limit_(byte_limit) {}
  TextInkCache(const TextInkCache&) = delete;
  TextInkCache& operator=(const TextInkCache&) = delete;

  // The ink kept under `key`, now the most recently used; null when none.
  // The pointer holds until the next Insert or Clear.
  const TextInk* Find(const std::string& key);

  // Keeps `ink` under `key` (replacing what was there), then drops the
  // least recently used entries until the bytes fit the limit. An entry
  // larger than the whole limit is not kept.
  void Insert(std::string key, TextInk ink);

  void Clear();

  size_t bytes() const { return bytes_; }
  size_t size() const { return entries_.size(); }

  // What an entry costs: its key, its pixels and the bookkeeping around them.
  static size_t CostOf(const std::string& key, const TextInk& ink);

 private:
  using Entry = std::pair<std::string, TextInk>;
  using List = std::list<Entry>;

  void Drop(List::iterator entry);

  const size_t byte_limit_;
  size_t bytes_ = 0;
  List entries_;  // most recently used first
  std::unordered_map<std::string, List::iterator> index_;
};

}  // namespace ui
