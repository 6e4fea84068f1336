// The bytes the text caches count against their bound are the bytes the
// heap holds for them. The measure is the C runtime heap's own: its busy
// blocks walked with HeapWalk before a cache is filled and while it holds
// its fill, data and block headers both. Keys are laid out and built as
// the shaper's and the drawer's (a font's description and file header,
// the figures, the text), values as they keep them; each cache is filled
// three times over its bound, so it has dropped entries too.
#include <windows.h>

#include <malloc.h>
#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "ui/render/shape_cache.h"
#include "ui/render/text_ink_cache.h"

namespace {

// The bytes of the C runtime heap's busy blocks, headers included.
size_t HeapInUse() {
  HANDLE heap = reinterpret_cast<HANDLE>(_get_heap_handle());
  size_t used = 0;
  if (!::HeapLock(heap))
    return 0;
  PROCESS_HEAP_ENTRY entry = {};
  while (::HeapWalk(heap, &entry)) {
    if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
      used += entry.cbData + entry.cbOverhead;
  }
  ::HeapUnlock(heap);
  return used;
}

// A key as the caches' keys are built, piece after piece: a font's
// description (92 bytes) and its file's header (54), `figures` bytes of
// sizes, flags and runs, then `letters` UTF-16 letters; unique by `n`.
std::string KeyLike(size_t n, size_t figures, size_t letters) {
  std::string key;
  char piece[92] = {};
  memcpy(piece, &n, sizeof(n));
  key.append(piece, 92);
  key.append(piece, 54);
  key.append(piece, figures);
  const std::wstring text(letters, L'x');
  key.append(reinterpret_cast<const char*>(text.data()), letters * sizeof(wchar_t));
  return key;
}

constexpr size_t kBound = 1u << 20;

::testing::AssertionResult CountsTheHeap(size_t counted, size_t held) {
  // The heap may round a block less than the count assumes (Wine's blocks
  // take a smaller header); it may not hold more than is counted.
  const double ratio = static_cast<double>(held) / static_cast<double>(counted);
  if (held <= counted + counted / 50 && ratio >= 0.85)
    return ::testing::AssertionSuccess() << "heap/counted " << ratio;
  return ::testing::AssertionFailure() << "counted " << counted << " bytes, the heap holds "
                                       << held << " (heap/counted " << ratio << ")";
}

TEST(CacheHeapBytes, ShapedLinesCountWhatTheHeapHolds) {
  for (size_t letters : {3u, 6u, 14u, 30u, 60u}) {
    const size_t before = HeapInUse();
    ui::ShapeCache cache(kBound);
    const size_t fill =
        3 * kBound / (ui::ShapeCache::CostOf(KeyLike(0, 40, letters),
                                             std::make_shared<const ui::ShapedLine>()) +
                      letters * sizeof(ui::ShapedGlyph));
    for (size_t n = 0; n < fill; ++n) {
      ui::ShapedLine shaped;
      shaped.glyphs.resize(letters);
      shaped.advances.resize(letters);
      // The shaper keeps its line as it hands it out, made shared.
      cache.Insert(KeyLike(n, 40, letters),
                   std::make_shared<const ui::ShapedLine>(std::move(shaped)));
    }
    const size_t held = HeapInUse() - before;
    ASSERT_LE(cache.bytes(), kBound);
    ASSERT_LT(cache.size(), fill) << "the fill went past the bound";
    EXPECT_TRUE(CountsTheHeap(cache.bytes(), held)) << letters << " letters";
  }
}

TEST(CacheHeapBytes, TextInkCountsWhatTheHeapHolds) {
  struct Case {
    size_t letters;
    int32_t width;
    int32_t height;
  };
  const Case cases[] = {{3, 20, 14}, {8, 56, 16}, {30, 210, 16}, {12, 300, 60}};
  for (const Case& c : cases) {
    const size_t before = HeapInUse();
    ui::TextInkCache cache(kBound);
    const size_t pixels = static_cast<size_t>(c.width) * c.height;
    const size_t fill = 3 * kBound / (pixels * sizeof(uint32_t));
    for (size_t n = 0; n < fill; ++n) {
      ui::TextInk ink;
      ink.width = c.width;
      ink.height = c.height;
      ink.any = true;
      ink.pixels.assign(pixels, 0x80FFFFFFu);
      cache.Insert(KeyLike(n, 36, c.letters), std::move(ink));
    }
    const size_t held = HeapInUse() - before;
    ASSERT_LE(cache.bytes(), kBound);
    ASSERT_LT(cache.size(), fill) << "the fill went past the bound";
    EXPECT_TRUE(CountsTheHeap(cache.bytes(), held))
        << c.width << "x" << c.height << " pixels, " << c.letters << " letters";
  }
}

}  // namespace
