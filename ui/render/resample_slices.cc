#include "ui/render/resample_slices.h"

#include <math.h>

#include <algorithm>

namespace ui {

namespace {

// The source pixels output pixel `i` of an axis reads, as smooth_resample.cc
// picks them (before clamping to the source): a triangle as wide as the
// larger of one pixel and the ratio of the lengths, on each side.
void TapRange(int32_t source_length, int32_t dest_length, int32_t i, int64_t* low, int64_t* high) {
  const double ratio = static_cast<double>(source_length) / dest_length;
  const double radius = std::max(1.0, ratio);
  const double centre = (i + 0.5) * ratio - 0.5;
  *low = static_cast<int64_t>(floor(centre - radius)) + 1;
  *high = static_cast<int64_t>(ceil(centre + radius)) - 1;
}

// The taps of one output pixel of an axis, away from its ends.
double TapsPerPixel(int32_t source_length, int32_t dest_length) {
  int64_t low = 0, high = 0;
  TapRange(source_length, dest_length, dest_length / 2, &low, &high);
  return static_cast<double>(std::max<int64_t>(1, high - low + 1));
}

// The source rows (or columns) output pixels [from, to) read, ends counted
// once.
double SourceSpan(int32_t source_length, int32_t dest_length, int32_t from, int32_t to) {
  int64_t first = 0, unused = 0, last = 0;
  TapRange(source_length, dest_length, from, &first, &unused);
  TapRange(source_length, dest_length, to - 1, &unused, &last);
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, source_length - 1);
  return static_cast<double>(std::max<int64_t>(1, last - first + 1));
}

bool Valid(const PieceScale& s) {
  return s.source_width > 0 && s.source_height > 0 && s.dest_width > 0 && s.dest_height > 0;
}

// Largest n in [1, most] with fits(n), or 0 when fits(1) is false; `fits`
// holds for every n below one it holds for.
template <typename Fits>
int32_t LargestFitting(int32_t most, const Fits& fits) {
  if (most < 1 || !fits(1))
    return 0;
  int32_t low = 1, high = most;
  while (low < high) {
    const int32_t middle = low + (high - low + 1) / 2;
    if (fits(middle))
      low = middle;
    else
      high = middle - 1;
  }
  return low;
}

}  // namespace

int64_t SliceWork(const PieceScale& scale, const Rect& window) {
  if (!Valid(scale) || window.IsEmpty())
    return 0;
  const double width = window.Width();
  const double height = window.Height();
  const double taps_x = TapsPerPixel(scale.source_width, scale.dest_width);
  const double taps_y = TapsPerPixel(scale.source_height, scale.dest_height);
  const double rows_read =
      SourceSpan(scale.source_height, scale.dest_height, window.top, window.bottom);
  // Across every source row the window reads, then down every output pixel,
  // then the weights of its columns and rows and the bytes it writes.
  const double work = rows_read * width * taps_x + width * height * taps_y + width * taps_x +
                      height * taps_y + width * height;
  // A skin's sizes are bounded far below this; the cap only keeps the sum
  // from overflowing.
  return static_cast<int64_t>(std::min(work, 4.0e18));
}

SliceProgress SliceStart(const Rect& area) {
  return SliceProgress{area.top, area.left};
}

bool SlicesComplete(const Rect& area, const SliceProgress& done) {
  return area.IsEmpty() || done.row >= area.bottom;
}

Rect NextSlice(const PieceScale& scale, const Rect& area, const SliceProgress& done, int64_t work) {
  if (!Valid(scale) || SlicesComplete(area, done) || work <= 0)
    return Rect();
  if (done.column <= area.left) {
    const int32_t rows = LargestFitting(area.bottom - done.row, [&](int32_t n) {
      return SliceWork(scale, Rect(area.left, done.row, area.right, done.row + n)) <= work;
    });
    if (rows > 0)
      return Rect(area.left, done.row, area.right, done.row + rows);
  }
  const int32_t from = std::max(done.column, area.left);
  const int32_t columns = LargestFitting(area.right - from, [&](int32_t n) {
    return SliceWork(scale, Rect(from, done.row, from + n, done.row + 1)) <= work;
  });
  if (columns == 0)
    return Rect();
  return Rect(from, done.row, from + columns, done.row + 1);
}

SliceProgress AfterSlice(const Rect& area, const SliceProgress& done, const Rect& slice) {
  if (slice.IsEmpty())
    return done;
  if (slice.left <= area.left && slice.right >= area.right)
    return SliceProgress{slice.bottom, area.left};
  if (slice.right >= area.right)
    return SliceProgress{done.row + 1, area.left};
  return SliceProgress{done.row, slice.right};
}

SlicesDone DoneParts(const Rect& area, const SliceProgress& done) {
  SlicesDone parts;
  if (area.IsEmpty())
    return parts;
  const int32_t row = std::min(done.row, area.bottom);
  if (row > area.top)
    parts.rows = Rect(area.left, area.top, area.right, row);
  if (row < area.bottom && done.column > area.left)
    parts.columns = Rect(area.left, row, std::min(done.column, area.right), row + 1);
  return parts;
}

int64_t WorkWithin(int64_t micros, double micros_per_tap) {
  if (micros <= 0 || micros_per_tap <= 0)
    return 0;
  return static_cast<int64_t>(std::min(static_cast<double>(micros) / micros_per_tap, 4.0e18));
}

double UpdatedRate(double micros_per_tap,
                   int64_t work,
                   int64_t micros,
                   double fastest,
                   double slowest) {
  // Below a millisecond the clock's steps and a single page fault weigh as
  // much as the work.
  if (work <= 0 || micros < 1000)
    return micros_per_tap;
  const double measured = static_cast<double>(micros) / static_cast<double>(work);
  const double next = measured > micros_per_tap ? (micros_per_tap + measured) / 2
                                                : micros_per_tap + (measured - micros_per_tap) / 4;
  return std::min(std::max(next, fastest), slowest);
}

}  // namespace ui
