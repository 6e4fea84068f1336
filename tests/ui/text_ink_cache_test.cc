// The kept ink of texts as plain data: hits refresh an entry, the bytes stay
// within the limit by dropping the least recently used, a replaced key
// counts once, and an entry larger than the whole limit is not kept.
#include "ui/render/text_ink_cache.h"

#include <string>

#include "gtest/gtest.h"

namespace {

ui::TextInk InkOf(int32_t width, int32_t height, uint32_t pixel) {
  ui::TextInk ink;
  ink.width = width;
  ink.height = height;
  ink.any = pixel != 0;
  ink.pixels.assign(static_cast<size_t>(width) * height, pixel);
  return ink;
}

TEST(TextInkCache, KeepsTheMostRecentlyUsedWithinItsBytes) {
  const size_t one = ui::TextInkCache::CostOf("a", InkOf(16, 8, 0));
  // Room for three entries and the index's buckets, not for four.
  const size_t limit = 3 * one + one / 2;
  ui::TextInkCache cache(limit);
  cache.Insert("a", InkOf(16, 8, 1));
  cache.Insert("b", InkOf(16, 8, 2));
  cache.Insert("c", InkOf(16, 8, 3));
  ASSERT_EQ(3u, cache.size());
  ASSERT_NE(nullptr, cache.Find("a"));  // "a" is now the most recent; "b" the least

  cache.Insert("d", InkOf(8, 16, 4));
  EXPECT_EQ(nullptr, cache.Find("b")) << "the least recently used goes first";
  for (const char* key : {"a", "c", "d"})
    EXPECT_NE(nullptr, cache.Find(key)) << key;
  EXPECT_LE(cache.bytes(), limit);
  const ui::TextInk* d = cache.Find("d");
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(8, d->width);
  EXPECT_EQ(16, d->height);
  EXPECT_EQ(4u, d->pixels.back());

  const size_t three = cache.bytes();
  cache.Insert("d", InkOf(16, 8, 5));
  EXPECT_EQ(3u, cache.size()) << "a key kept again replaces its entry";
  EXPECT_EQ(5u, cache.Find("d")->pixels.front());
  EXPECT_EQ(three, cache.bytes());

  cache.Insert("huge", InkOf(1000, 1000, 6));
  EXPECT_EQ(nullptr, cache.Find("huge")) << "larger than the whole limit";
  EXPECT_EQ(3u, cache.size()) << "and it dropped nothing for it";

  // Two smaller entries make room for one larger, dropping the oldest two.
  cache.Insert("e", InkOf(16, 16, 7));
  EXPECT_EQ(nullptr, cache.Find("a"));
  EXPECT_EQ(nullptr, cache.Find("c"));
  EXPECT_NE(nullptr, cache.Find("d"));
  EXPECT_NE(nullptr, cache.Find("e"));
  EXPECT_LE(cache.bytes(), limit);

  cache.Clear();
  EXPECT_EQ(0u, cache.size());
  EXPECT_EQ(0u, cache.bytes());
  EXPECT_EQ(nullptr, cache.Find("d"));
}

}  // namespace
