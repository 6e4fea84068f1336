// The cutting of a piece's resampling into slices that fit a paint's time,
// and the rate that turns a paint's time into work: plain arithmetic.
#include <stdint.h>

#include <algorithm>
#include <vector>

#include "gtest/gtest.h"
#include "ui/render/geometry.h"
#include "ui/render/resample_slices.h"

namespace {

using ui::PieceScale;
using ui::Rect;
using ui::SliceProgress;

// Pieces that grow, shrink a little and shrink a lot, one axis or both,
// including a single source row or column read by every output pixel.
const PieceScale kScales[] = {
    {40, 30, 100, 75},    // grown to 250 %
    {100, 75, 80, 60},    // shrunk to 80 %
    {2000, 1500, 60, 9},  // a large picture shrunk to a strip
    {1, 900, 50, 3},      // one column, rows shrunk 300 times
    {900, 1, 7, 40},      // one row, shrunk across and grown down
};

// Whatever the work each slice may take, the slices of an area cover every
// pixel of it once and nothing else; the parts reported done are exactly the
// pixels covered so far; no slice takes more than it was given; and a slice
// is only as small as the work forces it to be (one more row, or column,
// would not have fitted).
TEST(ResampleSlices, SlicesCoverTheAreaOnceWithinTheirWork) {
  for (const PieceScale& scale : kScales) {
    const Rect areas[] = {Rect(0, 0, scale.dest_width, scale.dest_height),
                          Rect(scale.dest_width / 3, scale.dest_height / 4, scale.dest_width,
                               scale.dest_height / 4 + 2)};
    for (const Rect& area : areas) {
      const int64_t one_row = ui::SliceWork(scale, Rect(area.left, area.top, area.right,
                                                         area.top + 1));
      // Rows inside the area read more of the source than those at its edges.
      int64_t one_pixel = 0;
      for (int32_t y = area.top; y < area.bottom; ++y) {
        one_pixel = std::max(one_pixel,
                             ui::SliceWork(scale, Rect(area.left, y, area.left + 1, y + 1)));
      }
      for (const int64_t work : {one_pixel, one_row / 3 + one_pixel, one_row, one_row * 5 / 2}) {
        SCOPED_TRACE(testing::Message() << scale.source_width << "x" << scale.source_height
                                        << " to " << scale.dest_width << "x"
                                        << scale.dest_height << ", area top " << area.top
                                        << ", work " << work);
        std::vector<int> covered(static_cast<size_t>(scale.dest_width) * scale.dest_height);
        SliceProgress done = ui::SliceStart(area);
        int slices = 0;
        while (!ui::SlicesComplete(area, done) && slices < 100000) {
          const Rect slice = ui::NextSlice(scale, area, done, work);
          ASSERT_FALSE(slice.IsEmpty()) << "at row " << done.row << " column " << done.column;
          ++slices;
          EXPECT_LE(ui::SliceWork(scale, slice), work);
          ASSERT_EQ(slice, slice.Intersect(area));
          // Not cut smaller than the work asks.
          if (slice.Width() == area.Width() && slice.bottom < area.bottom) {
            EXPECT_GT(ui::SliceWork(scale, Rect(slice.left, slice.top, slice.right,
                                                slice.bottom + 1)),
                      work);
          } else if (slice.Width() < area.Width() && slice.right < area.right) {
            EXPECT_GT(ui::SliceWork(scale, Rect(slice.left, slice.top, slice.right + 1,
                                                slice.bottom)),
                      work);
          }
          for (int y = slice.top; y < slice.bottom; ++y) {
            for (int x = slice.left; x < slice.right; ++x)
              ++covered[static_cast<size_t>(y) * scale.dest_width + x];
          }
          done = ui::AfterSlice(area, done, slice);
          const ui::SlicesDone parts = ui::DoneParts(area, done);
          for (int y = 0; y < scale.dest_height; ++y) {
            for (int x = 0; x < scale.dest_width; ++x) {
              const bool in_parts = parts.rows.Contains(ui::Point{x, y}) ||
                                    parts.columns.Contains(ui::Point{x, y});
              ASSERT_EQ(in_parts ? 1 : 0, covered[static_cast<size_t>(y) * scale.dest_width + x])
                  << "pixel " << x << "," << y << " after slice " << slices;
            }
          }
        }
        EXPECT_TRUE(ui::SlicesComplete(area, done));
        EXPECT_TRUE(ui::NextSlice(scale, area, done, work).IsEmpty());
      }
    }
  }
}

// Work grows with every row and column a slice adds (what the search for the
// largest slice relies on), and shrinking costs the source pixels read: one
// output row of a picture shrunk 30 times reads some 60 source rows across.
TEST(ResampleSlices, WorkGrowsWithTheSliceAndWithTheSourceItReads) {
  for (const PieceScale& scale : kScales) {
    int64_t previous = 0;
    for (int32_t rows = 1; rows <= scale.dest_height; ++rows) {
      const int64_t work = ui::SliceWork(scale, Rect(0, 0, scale.dest_width, rows));
      EXPECT_GT(work, previous) << scale.source_width << " rows " << rows;
      previous = work;
    }
    previous = 0;
    for (int32_t columns = 1; columns <= scale.dest_width; ++columns) {
      const int64_t work = ui::SliceWork(scale, Rect(0, 0, columns, 1));
      EXPECT_GT(work, previous) << scale.source_width << " columns " << columns;
      previous = work;
    }
  }
  const int64_t shrunk = ui::SliceWork({3000, 3000, 100, 100}, Rect(0, 0, 100, 1));
  EXPECT_GE(shrunk, 60 * 3000);
  EXPECT_LT(shrunk, 4 * 60 * 3000);
  const int64_t same_size = ui::SliceWork({100, 100, 100, 100}, Rect(0, 0, 100, 1));
  EXPECT_LT(same_size, 10 * 100);
}

// No slice when the area is done, when not even one pixel's work fits, or
// for a piece without a size; a row begun is finished column by column
// before whole rows are taken again.
TEST(ResampleSlices, NoSliceWhenNothingFitsAndABegunRowIsFinishedFirst) {
  const PieceScale scale{2000, 1500, 60, 9};
  const Rect area(0, 0, 60, 9);
  const int64_t one_pixel = ui::SliceWork(scale, Rect(0, 0, 1, 1));
  EXPECT_TRUE(ui::NextSlice(scale, area, ui::SliceStart(area), one_pixel - 1).IsEmpty());
  EXPECT_TRUE(ui::NextSlice(scale, area, ui::SliceStart(area), 0).IsEmpty());
  EXPECT_TRUE(ui::NextSlice(scale, area, SliceProgress{9, 0}, one_pixel * 1000).IsEmpty());
  EXPECT_TRUE(ui::NextSlice(PieceScale{0, 10, 10, 10}, area, ui::SliceStart(area), 1 << 30)
                  .IsEmpty());
  const Rect rest_of_row = ui::NextSlice(scale, area, SliceProgress{2, 17}, int64_t{1} << 40);
  EXPECT_EQ(Rect(17, 2, 60, 3), rest_of_row);
  EXPECT_EQ((SliceProgress{3, 0}).row, ui::AfterSlice(area, SliceProgress{2, 17}, rest_of_row).row);
  EXPECT_EQ(Rect(0, 3, 60, 9), ui::NextSlice(scale, area, SliceProgress{3, 0}, int64_t{1} << 40));
}

// The rate moves half of the way to a slower slice and a quarter of the way
// to a faster one, ignores slices too short for the clock, and stays within
// its bounds; the work a time allows follows from it.
TEST(ResampleSlices, TheRateFollowsTimedSlicesWithinItsBounds) {
  struct Case {
    const char* what;
    double rate;
    int64_t work;
    int64_t micros;
    double expected;
  } cases[] = {
      {"slower: half of the way", 0.01, 1000000, 30000, 0.02},
      {"faster: a quarter of the way", 0.03, 1000000, 10000, 0.025},
      {"too short to tell", 0.01, 1000, 999, 0.01},
      {"no work", 0.01, 0, 50000, 0.01},
      {"held below the slowest", 1.0, 1000, 1000000, 5.0},
      {"held above the fastest", 0.0012, 100000000, 1000, 0.001},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(c.expected, ui::UpdatedRate(c.rate, c.work, c.micros, 0.001, 5.0)) << c.what;
  EXPECT_EQ(3000000, ui::WorkWithin(30000, 0.01));
  EXPECT_EQ(0, ui::WorkWithin(0, 0.01));
  EXPECT_EQ(0, ui::WorkWithin(-5, 0.01));
}

}  // namespace
