// The shaper's cache as plain data: hits refresh an entry, the bytes stay
// within the limit by dropping the least recently used, a replaced key
// counts once, an entry larger than the whole limit is not kept, and a line
// dropped stays whole for whoever still holds it.
#include "ui/render/shape_cache.h"

#include <memory>
#include <string>

#include "gtest/gtest.h"

namespace {

ui::KeptShapedLine LineOf(size_t glyphs, int32_t width) {
  ui::ShapedLine line;
  line.glyphs.resize(glyphs);
  line.width = width;
  return std::make_shared<const ui::ShapedLine>(std::move(line));
}

TEST(ShapeCache, KeepsTheMostRecentlyUsedWithinItsBytes) {
  const size_t one = ui::ShapeCache::CostOf("a", LineOf(10, 0));
  // Room for three entries and the index's buckets, not for four.
  const size_t limit = 3 * one + one / 2;
  ui::ShapeCache cache(limit);
  // The line kept under "b" is held too, as the shaper hands out the line
  // it keeps, by a drawing that goes on while more lines come.
  const ui::KeptShapedLine held = LineOf(10, 2);
  cache.Insert("a", LineOf(10, 1));
  cache.Insert("b", held);
  cache.Insert("c", LineOf(10, 3));
  ASSERT_EQ(3u, cache.size());
  ASSERT_NE(nullptr, cache.Find("a"));  // "a" is now the most recent; "b" the least

  cache.Insert("d", LineOf(10, 4));
  EXPECT_EQ(nullptr, cache.Find("b")) << "the least recently used goes first";
  for (const char* key : {"a", "c", "d"})
    EXPECT_NE(nullptr, cache.Find(key)) << key;
  EXPECT_LE(cache.bytes(), limit);
  EXPECT_EQ(4, (*cache.Find("d"))->width);
  EXPECT_EQ(2, held->width) << "the line held outlives its entry";
  EXPECT_EQ(10u, held->glyphs.size());

  const size_t three = cache.bytes();
  cache.Insert("d", LineOf(10, 5));
  EXPECT_EQ(3u, cache.size()) << "a key kept again replaces its entry";
  EXPECT_EQ(5, (*cache.Find("d"))->width);
  EXPECT_EQ(three, cache.bytes());

  cache.Insert("huge", LineOf(100000, 6));
  EXPECT_EQ(nullptr, cache.Find("huge")) << "larger than the whole limit";
  EXPECT_EQ(3u, cache.size()) << "and it dropped nothing for it";

  cache.Clear();
  EXPECT_EQ(0u, cache.size());
  EXPECT_EQ(0u, cache.bytes());
  EXPECT_EQ(nullptr, cache.Find("a"));
}

TEST(ShapeCache, KeysDifferingInAnyByteAreDifferentEntries) {
  ui::ShapeCache cache(1 << 20);
  const std::string with_nul("a\0b", 3);
  cache.Insert(with_nul, LineOf(1, 1));
  cache.Insert("a", LineOf(1, 2));
  cache.Insert(std::string("a\0c", 3), LineOf(1, 3));
  EXPECT_EQ(1, (*cache.Find(with_nul))->width);
  EXPECT_EQ(2, (*cache.Find("a"))->width);
  EXPECT_EQ(3, (*cache.Find(std::string("a\0c", 3)))->width);
}

}  // namespace
